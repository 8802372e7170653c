/*
 * Provides the shared fonts and the contrast calculations behind readable text colours. install()
 * registers the resources, loads the font files and stores the family names in three globals, from
 * which the font functions build each QFont. Until then the globals hold default names, and a
 * QFont made earlier keeps the name it was given. The colour functions depend on no such state and
 * build on contrastRatio().
 */
#include "modules/app_theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QResource>

#include <algorithm>
#include <cmath>

namespace {
QString g_base = QStringLiteral("Roboto Condensed");
QString g_slab = QStringLiteral("Roboto Slab");
QString g_icons = QStringLiteral("Material Icons");

// WCAG 2 relative luminance of an sRGB colour.
qreal relativeLuminance(const QColor &colour)
{
    // Undoes the sRGB curve: dark values are scaled linearly, the others follow a power curve.
    const auto channel = [](qreal value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

QString loadFont(const QString &resource, const QString &fallback)
{
    // The font database reads the font straight from the resource's bytes
    // in the binary (fonts are stored uncompressed): no copy of the file on
    // the heap, and only the pages that are drawn from are read in.
    const QResource file(resource);
    const QByteArray bytes = file.compressionAlgorithm() == QResource::NoCompression
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(file.data()), qsizetype(file.size()))
        : file.uncompressedData();
    // A negative id means the data could not be loaded as a font; the caller then gets the
    // fallback name.
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return families.isEmpty() ? fallback : families.first();
}
} // namespace

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void initVantoraResources()
{
    Q_INIT_RESOURCE(vantora);
}

namespace AppTheme {

QString baseFontFamily() { return g_base; }
QString slabFontFamily() { return g_slab; }
QString iconFontFamily() { return g_icons; }

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal first = relativeLuminance(a);
    const qreal second = relativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// On kGreen white reaches only about 2.2:1 and kInk about 8.5:1, so the ink is chosen. White wins
// as soon as it is readable, even where the ink would have more contrast.
QColor textOn(const QColor &background)
{
    const QColor white(Qt::white);
    const QColor ink = color(kInk);
    if (contrastRatio(white, background) >= kReadableContrast)
        return white;
    return contrastRatio(ink, background) > contrastRatio(white, background) ? ink : white;
}

// The limit of 40 steps ends the loop on dark backgrounds, where darkening brings no contrast.
// Each step divides the brightness by 1.04, so at the limit about a fifth of it is left.
QColor readableOn(const QColor &colour, const QColor &background)
{
    QColor shade = colour;
    // Darker in small steps, so that the hue stays recognisable.
    for (int step = 0; step < 40 && contrastRatio(shade, background) < kReadableContrast; ++step)
        shade = shade.darker(104);
    return shade;
}

void setTextColour(QLabel *label, QRgb rgba)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(rgba));
    label->setPalette(palette);
}

QFont baseFont(int pixelSize, QFont::Weight weight)
{
    QFont font(g_base);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont slabFont(int pixelSize, QFont::Weight weight)
{
    QFont font(g_slab);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont iconFont(int pixelSize)
{
    QFont font(g_icons);
    font.setPixelSize(pixelSize);
    // Icons are single glyphs: no hinting tricks, no kerning.
    font.setKerning(false);
    // Keeps Qt from taking a glyph that is missing in the icon font from some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString thinScrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 4px 2px 4px 0; }"
        "QScrollBar::handle:vertical { background: #C9CFCC; border-radius: 3px; min-height: 40px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
}

void initResources()
{
    initVantoraResources();
}

void install(QApplication &app)
{
    // Must come first: the ":/fonts" paths below resolve only once the resources are registered.
    initResources();
    // The current name doubles as the fallback, so a font that fails to load leaves it unchanged.
    g_base = loadFont(QStringLiteral(":/fonts/RobotoCondensed-Regular.ttf"), g_base);
    // Loaded only to make the bold weight available; the family name stays the one from the
    // regular file.
    loadFont(QStringLiteral(":/fonts/RobotoCondensed-Bold.ttf"), g_base);
    g_slab = loadFont(QStringLiteral(":/fonts/RobotoSlab-Regular.otf"), g_slab);
    loadFont(QStringLiteral(":/fonts/RobotoSlab-Bold.otf"), g_slab);
    g_icons = loadFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"), g_icons);

    QFont base(g_base);
    base.setPointSizeF(11);
    app.setFont(base);
}

} // namespace AppTheme
