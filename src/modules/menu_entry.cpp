/*
 * Paints a whole menu row by hand on top of QAbstractButton, which supplies the press, the click
 * and the title text. Height and painting are worked out separately but from the same pieces:
 * heightForWidth() and paintEvent() both use the same fonts, textWidth() and wrappedLines(), and
 * must go on doing so, or text would be cut off or sit off centre. Setters that alter the look ask
 * for a repaint; the note can also change the height, so setNote() tells the layout when one
 * appears or disappears.
 */
#include "modules/menu_entry.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/material_icon.h"

#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int kHeight = 76;
constexpr int kSidePadding = 20;
constexpr int kEntryVerticalPadding = 14;
constexpr int kEntryIconSize = 26;
constexpr int kTitleSize = 19;
constexpr int kSubtitleSize = 15;
constexpr int kNoteGap = 4;
constexpr int kNoteMaxLines = 2;

// Measuring and painting both take the font from here, so the lines break at the same places in
// each.
QFont noteFont()
{
    return AppTheme::baseFont(kSubtitleSize, QFont::Medium);
}

// `text` broken into lines of `width` pixels, at most `maxLines`; the last
// one takes the rest, cut with an ellipsis.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words where it can, and inside a word that is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set first: it decides how much text the line takes, and the next
        // createLine() starts where this one ends.
        line.setLineWidth(width);
        // With maxLines at 2 this is reached on the second line. It takes all the text from there
        // on, simplified() turns line breaks into blanks, and elidedText() leaves it unchanged if
        // it fits.
        if (lines.size() == maxLines - 1) {
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}
} // namespace

MenuEntry::MenuEntry(const QString &title, const QString &subtitle, const QString &iconName,
                     const QColor &titleColor, const QColor &iconColor, QWidget *parent)
    : QAbstractButton(parent)
    , m_subtitle(subtitle)
    , m_iconName(iconName)
    , m_titleColor(titleColor)
    , m_iconColor(iconColor)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a tap must not take the keyboard focus from anything.
    KeyboardFocus::makeReachable(this);
    // Fixed in height means the layout does not stretch or squeeze the row; it gets what
    // sizeHint() and heightForWidth() report.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MenuEntry::setSubtitle(const QString &subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    // A repaint is enough, as the subtitle takes one line and is cut to fit, so the height stays
    // the same.
    update();
}

void MenuEntry::setNote(const QString &note, const QColor &color)
{
    if (note == m_note && color == m_noteColor)
        return;
    const bool grows = note.isEmpty() != m_note.isEmpty();
    m_note = note;
    m_noteColor = color;
    if (grows)
        updateGeometry();
    update();
}

void MenuEntry::setLineAbove(bool on)
{
    m_lineAbove = on;
    update();
}

QSize MenuEntry::sizeHint() const
{
    // 320 is a nominal width. The height is taken for the real width where there is one, because a
    // narrower row may wrap its note onto a second line.
    return {320, heightForWidth(width() > 0 ? width() : 320)};
}

int MenuEntry::textWidth(int width) const
{
    // Side padding, icon, a gap of 12 and the other side padding come off: a width of 320 leaves
    // 320 - 20 - 26 - 12 - 20 = 242 for text.
    return width - kSidePadding - kEntryIconSize - 12 - kSidePadding;
}

int MenuEntry::noteHeight(int width) const
{
    const qsizetype lines = wrappedLines(m_note, noteFont(), textWidth(width), kNoteMaxLines).size();
    return lines == 0 ? 0 : kNoteGap + int(lines) * QFontMetrics(noteFont()).height();
}

int MenuEntry::heightForWidth(int width) const
{
    if (m_note.isEmpty())
        return kHeight;
    const int titleHeight = QFontMetrics(AppTheme::slabFont(kTitleSize, QFont::Bold)).height();
    const int subtitleHeight = QFontMetrics(AppTheme::baseFont(kSubtitleSize)).height();
    // The 2 is the gap between title and subtitle, as in paintEvent(). With a title 25 high, a
    // subtitle of 20 and two note lines of 20, this is 28 + 25 + 2 + 20 + 44 = 119. A short note
    // may still fit into the minimum of 76.
    return std::max(kHeight, 2 * kEntryVerticalPadding + titleHeight + 2 + subtitleHeight + noteHeight(width));
}

void MenuEntry::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuEntry::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MenuEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = Qt::white;
    // Being pressed wins over hovering, so a click shows even though the pointer is on the row.
    if (isDown())
        background = AppTheme::color(AppTheme::kDivider);
    else if (m_hovered)
        background = AppTheme::color(AppTheme::kBackground);
    painter.fillRect(rect(), background);

    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::color(AppTheme::kDivider));
    if (m_lineAbove)
        painter.fillRect(QRect(0, 0, width(), 1), AppTheme::color(AppTheme::kDivider));

    const QRect iconRect(width() - kSidePadding - kEntryIconSize, (height() - kEntryIconSize) / 2, kEntryIconSize,
                         kEntryIconSize);
    painter.setFont(AppTheme::iconFont(kEntryIconSize));
    painter.setPen(m_iconColor);
    painter.drawText(iconRect, Qt::AlignCenter, MaterialIcon::glyph(m_iconName));

    // The local variable hides the method of the same name, hence the this->.
    const int textWidth = this->textWidth(width());
    const QFont titleFont = AppTheme::slabFont(kTitleSize, QFont::Bold);
    const QFont subtitleFont = AppTheme::baseFont(kSubtitleSize);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int subtitleHeight = QFontMetrics(subtitleFont).height();
    const QStringList noteLines = wrappedLines(m_note, noteFont(), textWidth, kNoteMaxLines);
    const int noteLineHeight = QFontMetrics(noteFont()).height();
    const int noteBlock = noteLines.isEmpty() ? 0 : kNoteGap + int(noteLines.size()) * noteLineHeight;
    // Centres title, subtitle and note as one block. Without a note, a height of 76 with a title
    // of 25 and a subtitle of 20 gives (76 - 25 - 2 - 20) / 2 = 14.
    const int top = (height() - titleHeight - 2 - subtitleHeight - noteBlock) / 2;

    painter.setFont(titleFont);
    painter.setPen(m_titleColor);
    painter.drawText(QRect(kSidePadding, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(AppTheme::color(AppTheme::kGrey));
    painter.drawText(QRect(kSidePadding, top + titleHeight + 2, textWidth, subtitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(subtitleFont).elidedText(m_subtitle, Qt::ElideRight, textWidth));

    painter.setFont(noteFont());
    painter.setPen(m_noteColor);
    int lineTop = top + titleHeight + 2 + subtitleHeight + kNoteGap;
    for (const QString &line : noteLines) {
        painter.drawText(QRect(kSidePadding, lineTop, textWidth, noteLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        lineTop += noteLineHeight;
    }
    // Painted last so that neither background nor text covers the ring; the inset of 2 keeps it
    // off the row's edge and the divider lines.
    if (hasFocus())
        KeyboardFocus::paintRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
}
