#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

// Icons drawn from the bundled Material Icons font, addressed by their usual
// names ("search", "qr_code", "more_horiz", ...).
namespace MaterialIcon {

// The glyph of a named icon; an empty text for a name the table lacks.
QString glyph(const QString &name);
bool has(const QString &name);

QPixmap pixmap(const QString &name, const QColor &color, int pixelSize, qreal devicePixelRatio = 1.0);
QIcon icon(const QString &name, const QColor &color, int pixelSize = 24);

// A label that shows one icon in the given colour and size. A screen reader
// hears a German word for it (spokenName), not the icon font's glyph.
// "Warnung" for "warning"; "Symbol" for an icon without a word of its own.
QString spokenName(const QString &name);
QLabel *label(const QString &name, const QColor &color, int pixelSize, QWidget *parent = nullptr);

} // namespace MaterialIcon
