/*
 * Paints one row of the scan history and works out where its two buttons lie. paint() reads the
 * entry and the undo and reprint flags from the model's roles, draws time and name, then hands the
 * outcome line, the buttons and the print failure to helpers that share the painter. The button
 * rectangles are static functions of the row rectangle and the flags, so painting and hit testing
 * get the same geometry from the same arguments. sizeHint() and paint() both go by CanReprintRole,
 * which keeps the extra line and the taller row together.
 */
#include "modules/scan_history_delegate.h"

#include "entities/scan_history_entry.h"
#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "states/scan_history_model.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

struct OutcomeLook
{
    QString text;
    QRgb colour;
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new outcome here. A value outside the enum falls through to an empty text and colour 0.
OutcomeLook lookOf(ScanHistoryEntry::Outcome outcome)
{
    const QString word = ScanHistoryEntry::outcomeWord(outcome);
    switch (outcome) {
    case ScanHistoryEntry::Outcome::CheckedIn:
        return {word, AppTheme::kGreen};
    case ScanHistoryEntry::Outcome::CheckedOut:
        return {word, AppTheme::kOrange};
    case ScanHistoryEntry::Outcome::Refused:
    case ScanHistoryEntry::Outcome::Conflict:
        return {word, AppTheme::kRed};
    case ScanHistoryEntry::Outcome::NoConnection:
        return {word, AppTheme::kDarkGrey};
    case ScanHistoryEntry::Outcome::SignInExpired:
        return {word, AppTheme::kSlate};
    case ScanHistoryEntry::Outcome::CheckedInOffline:
    case ScanHistoryEntry::Outcome::CheckedOutOffline:
        return {word, AppTheme::kBlue};
    }
    // Refused and Conflict share one colour, as do the two offline outcomes; the word alone tells
    // them apart.
    return {};
}

constexpr int kRowSidePadding = 20;
constexpr int kTimeWidth = 64;

} // namespace

// The fonts are built once here and set by each drawing step before it measures or draws, since
// elision and the label's width depend on the font set at that moment.
ScanHistoryDelegate::ScanHistoryDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_timeFont(AppTheme::baseFont(17, QFont::Bold))
    , m_nameFont(AppTheme::slabFont(19))
    , m_detailFont(AppTheme::baseFont(15))
    , m_buttonFont(AppTheme::baseFont(15, QFont::Bold))
{
}

QSize ScanHistoryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A badge that did not print says why on a line of its own.
    const bool printFailed = index.data(ScanHistoryModel::CanReprintRole).toBool();
    // 80 for a plain row, 80 + 24 = 104 with the failure line. A change of CanReprintRole
    // therefore changes the height, and the view has to lay its rows out again.
    return {option.rect.width(), kRowHeight + (printFailed ? kPrintFailureLineHeight : 0)};
}

// Vertical positions count from the row's top and kRowHeight, not from the real height, so the
// failure line does not shift the buttons. Alone, the button covers 40 pixels from top + 20. With
// a reprint button the centre is 6 + 16 = 22, so it covers 32 pixels from top + 6.
QRect ScanHistoryDelegate::undoButtonRect(const QRect &row, bool canReprint)
{
    const int width = 120;
    // Beside "Erneut drucken" the two buttons stand one above the other.
    const int height = canReprint ? 32 : 40;
    const int centre = canReprint ? row.top() + 6 + height / 2 : row.top() + kRowHeight / 2;
    return {row.right() - kRowSidePadding - width, centre - height / 2, width, height};
}

// The counterpart of undoButtonRect(): with an undo button the centre is 80 - 6 - 16 = 58, so this
// one covers 32 pixels from top + 42. That leaves a gap of 4 below the undo button, which ends at
// top + 38, and it ends at top + 74, where the failure line starts.
QRect ScanHistoryDelegate::reprintButtonRect(const QRect &row, bool canUndo)
{
    const int width = 150;
    const int height = canUndo ? 32 : 40;
    const int centre = canUndo ? row.top() + kRowHeight - 6 - height / 2 : row.top() + kRowHeight / 2;
    return {row.right() - kRowSidePadding - width, centre - height / 2, width, height};
}

void ScanHistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto entry = index.data(ScanHistoryModel::EntryRole).value<ScanHistoryEntry>();
    const bool canUndo = index.data(ScanHistoryModel::CanUndoRole).toBool();
    const bool canReprint = index.data(ScanHistoryModel::CanReprintRole).toBool();
    const QRect row = option.rect;
    const bool pressed = option.state & QStyle::State_Sunken;

    // The helpers change pen, brush, font and render hint without putting them back; the restore()
    // at the end undoes it all before the view paints the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(row, pressed ? AppTheme::color(AppTheme::kDivider) : AppTheme::color(AppTheme::kWhite));

    const int top = row.top() + 12;
    painter->setFont(m_timeFont);
    painter->setPen(AppTheme::color(AppTheme::kDarkGrey));
    painter->drawText(QRect(row.left() + kRowSidePadding, top, kTimeWidth, 26), Qt::AlignLeft | Qt::AlignVCenter,
                      entry.time.toString(QStringLiteral("HH:mm")));

    const int textLeft = row.left() + kRowSidePadding + kTimeWidth;
    // The text ends 12 pixels before the leftmost button. In a row 480 wide starting at 0, right()
    // is 479: undo starts at 339 and gives 327, reprint is wider, starts at 309 and gives 297, so
    // the minimum is 297.
    int textRight = canUndo ? undoButtonRect(row, canReprint).left() - 12 : row.right() - kRowSidePadding;
    if (canReprint)
        textRight = std::min(textRight, reprintButtonRect(row, canUndo).left() - 12);

    painter->setFont(m_nameFont);
    painter->setPen(AppTheme::color(AppTheme::kDarkGrey));
    const QRect nameRect(textLeft, top, textRight - textLeft, 26);
    const QString name = entry.guestName.isEmpty() ? QStringLiteral("Unbekanntes Ticket") : entry.guestName;
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, nameRect.width()));

    paintOutcomeLine(painter, entry, textLeft, top + 31, textRight);
    if (canUndo)
        paintButton(painter, undoButtonRect(row, canReprint), QStringLiteral("Rückgängig"), AppTheme::kDarkGrey);
    if (canReprint) {
        paintButton(painter, reprintButtonRect(row, canUndo), QStringLiteral("Erneut drucken"), AppTheme::kRed);
        // This line starts below the buttons, at top + 74, so it may run to the row's right
        // padding instead of stopping at textRight.
        paintPrintFailure(painter, entry, QRect(textLeft, row.top() + kRowHeight - 6,
                                                row.right() - kRowSidePadding - textLeft, kPrintFailureLineHeight));
    }

    painter->setPen(AppTheme::color(AppTheme::kDivider));
    painter->drawLine(row.left() + kRowSidePadding, row.bottom(), row.right() - kRowSidePadding, row.bottom());
    // Drawn last so that neither the background nor the divider covers the ring; the inset keeps
    // it within this row's rectangle.
    if (option.state & QStyle::State_HasFocus)
        KeyboardFocus::paintRing(*painter, QRectF(row).adjusted(2, 1, -2, -1), 6);
    painter->restore();
}

// `right` is the limit paint() worked out from the buttons. The detail text gets what the label
// leaves of that width and is elided to it.
void ScanHistoryDelegate::paintOutcomeLine(QPainter *painter, const ScanHistoryEntry &entry, int left, int top,
                                           int right) const
{
    // Under the name: the outcome as a small coloured label, then what else
    // there is to know.
    const OutcomeLook look = lookOf(entry.outcome);
    painter->setFont(m_detailFont);
    // Measured with the font set just above; the extra 18 leaves 9 pixels on either side of the
    // word.
    const int chipWidth = painter->fontMetrics().horizontalAdvance(look.text) + 18;
    const QRect chip(left, top, chipWidth, 24);
    painter->setPen(Qt::NoPen);
    // An undone scan keeps its outcome word but loses the colour, and the detail below replaces
    // its message.
    painter->setBrush(entry.undone ? AppTheme::color(AppTheme::kPaleGrey) : AppTheme::color(look.colour));
    painter->drawRoundedRect(chip, 12, 12);
    painter->setPen(AppTheme::color(AppTheme::kWhite));
    painter->drawText(chip, Qt::AlignCenter, look.text);

    const QString detail = entry.undone ? QStringLiteral("rückgängig gemacht") : entry.message;
    if (detail.isEmpty())
        return;
    painter->setPen(AppTheme::color(AppTheme::kGrey));
    const QRect detailRect(chip.right() + 10, chip.top(), right - chip.right() - 10, chip.height());
    // simplified() turns line breaks and runs of spaces into single spaces, so a message of
    // several lines fits the single-line rectangle.
    painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(detail.simplified(), Qt::ElideRight, detailRect.width()));
}

void ScanHistoryDelegate::paintButton(QPainter *painter, const QRect &button, const QString &text, QRgb colour) const
{
    painter->setPen(QPen(AppTheme::color(colour), 1.5));
    painter->setBrush(Qt::NoBrush);
    // The outline is 1.5 wide and centred on its path; the inset of half that, 0.75, keeps the
    // stroke inside the rectangle used for hit testing. The text below is drawn with the same pen,
    // hence in the same colour.
    painter->drawRoundedRect(QRectF(button).adjusted(0.75, 0.75, -0.75, -0.75), 20, 20);
    painter->setFont(m_buttonFont);
    painter->drawText(button, Qt::AlignCenter, text);
}

void ScanHistoryDelegate::paintPrintFailure(QPainter *painter, const ScanHistoryEntry &entry, const QRect &line) const
{
    painter->setFont(m_detailFont);
    painter->setPen(AppTheme::color(AppTheme::kRed));
    const QString text = QStringLiteral("Druck fehlgeschlagen – ") + entry.printFailure;
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text.simplified(), Qt::ElideRight, line.width()));
}
