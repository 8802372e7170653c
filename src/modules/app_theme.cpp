/*
 * Registers the bundled fonts with Qt and hands out fonts and colours built from them. The three
 * family names are globals that start with the expected names; install() replaces them with the
 * names Qt reports for the loaded files. A font built before install() therefore uses the starting
 * name, and does not change its family afterwards.
 */
#include "modules/app_theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QResource>

namespace {
QString g_base = QStringLiteral("Roboto Condensed");
QString g_slab = QStringLiteral("Roboto Slab");
QString g_icons = QStringLiteral("Material Icons");

QString loadFont(const QString &resource, const QString &fallback)
{
    // The font database reads the font straight from the resource's bytes
    // in the binary (fonts are stored uncompressed): no copy of the file on
    // the heap, and only the pages that are drawn from are read in.
    const QResource file(resource);
    // fromRawData() does not copy, so the array is only a view of the resource's bytes; compressed
    // data has to be unpacked into an array of its own.
    const QByteArray bytes = file.compressionAlgorithm() == QResource::NoCompression
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(file.data()), qsizetype(file.size()))
        : file.uncompressedData();
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    // A file that cannot be loaded gives id -1 and so an empty list; the caller then keeps the
    // name it passed in.
    return families.isEmpty() ? fallback : families.first();
}
} // namespace

// Stands outside the namespace because Q_INIT_RESOURCE declares the resource's init function where
// it is used; inside AppTheme it would refer to a function that does not exist.
static void initVantoraResources()
{
    Q_INIT_RESOURCE(vantora);
}

namespace AppTheme {

QString baseFontFamily() { return g_base; }
QString slabFontFamily() { return g_slab; }
QString iconFontFamily() { return g_icons; }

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
    // Without merging, a glyph that the icon font lacks is not borrowed from another font.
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
    initResources();
    g_base = loadFont(QStringLiteral(":/fonts/RobotoCondensed-Regular.ttf"), g_base);
    // The returned name is dropped: this call only registers the bold face, and g_base stays the
    // family of the regular file.
    loadFont(QStringLiteral(":/fonts/RobotoCondensed-Bold.ttf"), g_base);
    g_slab = loadFont(QStringLiteral(":/fonts/RobotoSlab-Regular.otf"), g_slab);
    loadFont(QStringLiteral(":/fonts/RobotoSlab-Bold.otf"), g_slab);
    g_icons = loadFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"), g_icons);

    // Built only after the loads, so that it takes the family name they reported.
    QFont base(g_base);
    base.setPointSizeF(11);
    app.setFont(base);
}

} // namespace AppTheme
