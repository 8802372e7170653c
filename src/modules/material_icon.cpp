/*
 * Turns icon names into characters of the icon font and draws them as pixmaps, cached icons or
 * labels. All the drawing goes through glyph(), which looks the name up in a single table; a name
 * that is not there gives an empty text, so the result is a blank picture or label of the usual
 * size and no error. icon() keeps what pixmap() draws in a cache that lasts as long as the
 * process, while label() shows the glyph as text and needs no pixmap. The cache has no lock, so
 * icon() belongs on the GUI thread.
 */
#include "modules/material_icon.h"

#include "modules/app_theme.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>

namespace MaterialIcon {

namespace {
// Built on the first call and shared from then on. Names must match exactly, including upper and
// lower case. A new icon needs just a line here, since has() and glyph() both read this table; if
// a name were listed twice, the later entry would win. The code points lie in Unicode's private
// use area, so they mean something only in the icon font.
const QHash<QString, char32_t> &codepoints()
{
    static const QHash<QString, char32_t> table = {
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("qr_code"), 0xef6b},
        {QStringLiteral("qr_code_scanner"), 0xf206},
        {QStringLiteral("more_horiz"), 0xe5d3},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("dns"), 0xe875},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("info_outline"), 0xe88f},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("person_add"), 0xe7fe},
        {QStringLiteral("person_remove"), 0xef66},
        {QStringLiteral("person"), 0xe7fd},
        {QStringLiteral("warning"), 0xe002},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("badge"), 0xea67},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("undo"), 0xe166},
        {QStringLiteral("photo_camera"), 0xe412},
        {QStringLiteral("cloud_off"), 0xe2c1},
        {QStringLiteral("cloud_upload"), 0xe2c3},
        {QStringLiteral("touch_app"), 0xe913},
        {QStringLiteral("print"), 0xe8ad},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("arrow_forward"), 0xe5c8},
        {QStringLiteral("arrow_drop_down"), 0xe5c5},
        {QStringLiteral("arrow_drop_up"), 0xe5c7},
        {QStringLiteral("expand_more"), 0xe5cf},
        {QStringLiteral("expand_less"), 0xe5ce},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("chevron_left"), 0xe5cb},
        {QStringLiteral("logout"), 0xe9ba},
        {QStringLiteral("login"), 0xea77},
        {QStringLiteral("language"), 0xe894},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("check_box"), 0xe834},
        {QStringLiteral("check_box_outline_blank"), 0xe835},
        {QStringLiteral("cancel"), 0xe5c9},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("error_outline"), 0xe001},
        {QStringLiteral("event"), 0xe878},
        {QStringLiteral("people"), 0xe7fb},
        {QStringLiteral("group"), 0xe7ef},
        {QStringLiteral("account_circle"), 0xe853},
        {QStringLiteral("account_box"), 0xe851},
        {QStringLiteral("business"), 0xe0af},
        {QStringLiteral("swap_horiz"), 0xe8d4},
        {QStringLiteral("sync"), 0xe627},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("home"), 0xe88a},
        {QStringLiteral("menu"), 0xe5d2},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("remove"), 0xe15b},
        {QStringLiteral("help"), 0xe887},
        {QStringLiteral("help_outline"), 0xe8fd},
        {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("public"), 0xe80b},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("lock_outline"), 0xe899},
        {QStringLiteral("email"), 0xe0be},
        {QStringLiteral("mail"), 0xe158},
        {QStringLiteral("phone"), 0xe0cd},
        {QStringLiteral("done"), 0xe876},
        {QStringLiteral("done_all"), 0xe877},
        {QStringLiteral("clear"), 0xe14c},
        {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("storage"), 0xe1db},
        {QStringLiteral("cloud"), 0xe2bd},
        {QStringLiteral("wifi_off"), 0xe648},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5},
        {QStringLiteral("keyboard"), 0xe312},
        {QStringLiteral("print_disabled"), 0xe9cf},
        {QStringLiteral("local_printshop"), 0xe555},
        {QStringLiteral("label"), 0xe892},
        {QStringLiteral("confirmation_number"), 0xe638},
        {QStringLiteral("how_to_reg"), 0xe174},
        {QStringLiteral("exit_to_app"), 0xe879},
        {QStringLiteral("switch_account"), 0xe9ed},
        {QStringLiteral("supervisor_account"), 0xe8d3},
        {QStringLiteral("manage_accounts"), 0xf02e},
        {QStringLiteral("admin_panel_settings"), 0xef3d},
        {QStringLiteral("assignment"), 0xe85d},
        {QStringLiteral("note"), 0xe06f},
        {QStringLiteral("comment"), 0xe0b9},
        {QStringLiteral("description"), 0xe873},
        {QStringLiteral("filter_list"), 0xe152},
        {QStringLiteral("sort"), 0xe164},
        {QStringLiteral("today"), 0xe8df},
        {QStringLiteral("schedule"), 0xe8b5},
        {QStringLiteral("calendar_today"), 0xe935},
        {QStringLiteral("edit_calendar"), 0xe742},
        {QStringLiteral("radio_button_checked"), 0xe837},
        {QStringLiteral("radio_button_unchecked"), 0xe836},
        {QStringLiteral("web"), 0xe051},
    };
    return table;
}
} // namespace

bool has(const QString &name)
{
    return codepoints().contains(name);
}

// Returns a text, not a code, so that callers can hand it straight to drawText() or a QLabel. Use
// has() to tell an unknown name apart beforehand.
QString glyph(const QString &name)
{
    const auto it = codepoints().constFind(name);
    if (it == codepoints().constEnd())
        return {};
    const char32_t cp = it.value();
    return QString::fromUcs4(&cp, 1);
}

QPixmap pixmap(const QString &name, const QColor &color, int pixelSize, qreal devicePixelRatio)
{
    // The buffer is sized in device pixels, while drawing is in logical ones: a size of 24 at a
    // ratio of 2 gives 48 by 48 pixels, and the 24 by 24 rectangle below still fills it. The ratio
    // has to be set before the painter opens, as the painter takes its scale from the pixmap.
    QPixmap pm(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, so it is cleared before the glyph goes on; the area
    // round the glyph stays see-through.
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(AppTheme::iconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(name));
    return pm;
}

QIcon icon(const QString &name, const QColor &color, int pixelSize)
{
    // Without an application object there is no screen to ask, so the ratio falls back to 1.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The same icon each time it is asked for: Qt caches what an icon draws
    // under the icon's own key, so a new icon per panel would fill that cache
    // with copies of the same few pictures.
    static QHash<QString, QIcon> made;
    // Everything that changes the picture is part of the key. "search" in opaque black at 24 and
    // ratio 1 gives "search|#ff000000|24|1". HexArgb keeps the alpha, so two colours that differ
    // in opacity alone do not share an icon, and a changed screen ratio leads to a fresh drawing.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name, color.name(QColor::HexArgb)).arg(pixelSize).arg(dpr);
    if (const auto found = made.constFind(key); found != made.constEnd())
        return found.value();
    // A handful of names and colours are in use; the bound is only a guard.
    if (made.size() >= 256)
        made.clear();
    // Icons handed out earlier survive the clear above, because QIcon shares its data by reference
    // count; they are just drawn anew when next asked for. insert() returns an iterator to the new
    // entry, which saves a second lookup.
    return made.insert(key, QIcon(pixmap(name, color, pixelSize, dpr))).value();
}

QString spokenName(const QString &name)
{
    static const QHash<QString, QString> words = {
        {QStringLiteral("warning"), QStringLiteral("Warnung")},
        {QStringLiteral("error_outline"), QStringLiteral("Fehler")},
        {QStringLiteral("cloud_off"), QStringLiteral("Keine Verbindung")},
        {QStringLiteral("comment"), QStringLiteral("Notiz")},
    };
    // The fallback also covers names missing from the glyph table, so a label's accessible name is
    // never empty.
    return words.value(name, QStringLiteral("Symbol"));
}

QLabel *label(const QString &name, const QColor &color, int pixelSize, QWidget *parent)
{
    auto *iconLabel = new QLabel(glyph(name), parent);
    iconLabel->setAccessibleName(spokenName(name));
    iconLabel->setFont(AppTheme::iconFont(pixelSize));
    // QLabel draws its text in the WindowText role, so changing that one colour in a copy of the
    // palette tints the glyph and leaves the other roles alone.
    QPalette palette = iconLabel->palette();
    palette.setColor(QPalette::WindowText, color);
    iconLabel->setPalette(palette);
    iconLabel->setAlignment(Qt::AlignCenter);
    // The fixed square keeps icons of the same size aligned, whatever the width of the single
    // glyph, and holds its place even for an unknown name.
    iconLabel->setFixedSize(pixelSize, pixelSize);
    // Mouse events pass through to the widget underneath, so an icon placed on a clickable row
    // does not block the click.
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    return iconLabel;
}

} // namespace MaterialIcon
