#pragma once

#include <QColor>
#include <QString>

class QApplication;

// Colours that carry meaning across the screens, and the fonts.
namespace AppTheme {

inline constexpr QRgb kGreen = 0xFF00C853;      // success, primary actions
inline constexpr QRgb kOrange = 0xFFFF9D00;     // a check-out success
inline constexpr QRgb kRed = 0xFFFF0039;        // errors, failures, check-out, logout
inline constexpr QRgb kGrey = 0xFF6D757A;       // secondary elements
inline constexpr QRgb kLightGrey = 0xFFBDBDBD;  // information notices, secondary buttons
inline constexpr QRgb kPaleGrey = 0xFFA1AAA6;   // unselected rows, minor titles
inline constexpr QRgb kDisabledGrey = 0xFFDFE2E3;

inline QColor color(QRgb rgba) { return QColor::fromRgba(rgba); }

// Family names after install().
QString baseFontFamily();  // Roboto Condensed
QString slabFontFamily();  // Roboto Slab
QString iconFontFamily();  // Material Icons

// Makes the bundled resources available and loads the fonts; sets the base
// font of the application.
void install(QApplication &app);
void initResources();

} // namespace AppTheme
