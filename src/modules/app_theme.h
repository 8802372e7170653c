#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QLabel;

// Colours that carry meaning across the screens, and the fonts.
namespace AppTheme {

inline constexpr QRgb kGreen = 0xFF00C853;      // success, primary actions
inline constexpr QRgb kOrange = 0xFFFF9D00;     // a check-out success
inline constexpr QRgb kAmber = 0xFFB7791F;      // a ticket seen before, darker than the check-out orange
inline constexpr QRgb kSlate = 0xFF3E5C86; // an expired sign-in: staff act, not the guest
inline constexpr QRgb kBlue = 0xFF1565C0; // admitted offline, waiting to be sent
inline constexpr QRgb kRed = 0xFFFF0039;        // errors, failures, check-out, logout
inline constexpr QRgb kGrey = 0xFF6D757A;       // secondary elements
inline constexpr QRgb kLightGrey = 0xFFBDBDBD;  // information notices, secondary buttons
inline constexpr QRgb kPaleGrey = 0xFFA1AAA6;   // unselected rows, minor titles
inline constexpr QRgb kDisabledGrey = 0xFFDFE2E3;
inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kDarkGrey = 0xFF37474F;    // body text, outlines of neutral buttons
inline constexpr QRgb kBackground = 0xFFF4F6F5;  // behind the cards and lists of a screen
inline constexpr QRgb kDivider = 0xFFE3E7E5;
inline constexpr QRgb kScrim = 0x66000000;       // behind a bottom sheet
inline constexpr QRgb kInk = 0xFF101010;         // text on the light colours (green, orange, amber, red)

// The least contrast of text on its background (WCAG AA for normal text).
inline constexpr qreal kReadableContrast = 4.5;

// Sizes shared by the controls, so that every screen has the same rhythm.
inline constexpr int kTouchTarget = 52;   // height of buttons and fields
inline constexpr int kTitleBarHeight = 56;
inline constexpr int kNavbarHeight = 64;
inline constexpr int kPagePadding = 20;

inline QColor color(QRgb rgba) { return QColor::fromRgba(rgba); }
// The WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
qreal contrastRatio(const QColor &a, const QColor &b);
// The colour for text on `background`: white where white reads at 4.5:1,
// the dark ink otherwise (on green, orange, amber and red).
QColor textOn(const QColor &background);
// `colour`, darkened until it reads on `background` at 4.5:1; unchanged
// when it does already. For coloured text on white buttons.
QColor readableOn(const QColor &colour, const QColor &background = Qt::white);

// Gives `label`'s text the colour `rgba`.
void setTextColour(QLabel *label, QRgb rgba);

// Family names after install().
QString baseFontFamily();  // Roboto Condensed
QString slabFontFamily();  // Roboto Slab
QString iconFontFamily();  // Material Icons

// Fonts by pixel size, so that they look the same on every screen density.
QFont baseFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont slabFont(int pixelSize, QFont::Weight weight = QFont::Bold);
QFont iconFont(int pixelSize);
// A calm scroll bar for a style sheet: a thin rounded handle, no arrows.
QString thinScrollBarStyle();

// Makes the bundled resources available and loads the fonts; sets the base
// font of the application.
void install(QApplication &app);
void initResources();

} // namespace AppTheme
