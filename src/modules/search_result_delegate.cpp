/*
 * Paints a result row directly with the painter, from the texts the model supplies under its
 * roles. Fonts are created once in the constructor, since paint() runs for each row being drawn.
 * The vertical position is worked out first from the font heights, then each line moves it down
 * for the next.
 */
#include "modules/search_result_delegate.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/search_result_model.h"
#include "modules/material_icon.h"

#include <QPainter>

namespace {
constexpr int kChevronSize = 24;
constexpr int kLineGap = 3;
} // namespace

SearchResultDelegate::SearchResultDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_titleFont(AppTheme::slabFont(17, QFont::Bold))
    , m_detailFont(AppTheme::baseFont(15))
    , m_subtitleFont(AppTheme::baseFont(14))
    , m_chevronFont(AppTheme::iconFont(kChevronSize))
{
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A view may ask before the row has a width; 360 stands in then.
    return {option.rect.width() > 0 ? option.rect.width() : 360, kRowHeight};
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter belongs to the view, so its font and pen are put back by restore() at the end;
    // an early return in between would skip that.
    painter->save();
    const QRect row = option.rect;
    const bool pressed = option.state & QStyle::State_Selected;
    painter->fillRect(row, pressed ? AppTheme::color(AppTheme::kDivider) : AppTheme::color(AppTheme::kWhite));

    const int side = AppTheme::kPagePadding;
    const QRect chevron(row.right() - side - kChevronSize, row.top(), kChevronSize, row.height());
    // 12 px stay free before the chevron. In a row 360 wide the text gets 323 px less twice the
    // page padding.
    const int textWidth = chevron.left() - 12 - (row.left() + side);

    // Every row has the same height; its lines sit in the middle of it, two
    // or three of them.
    const QString detailText = index.data(SearchResultModel::DetailRole).toString();
    const QFontMetrics titleMetrics(m_titleFont);
    const QFontMetrics detailMetrics(m_detailFont);
    const QFontMetrics subtitleMetrics(m_subtitleFont);
    // With line heights of 20, 18 and 17, two lines make 40 and start 24 px down; the detail line
    // raises that to 61 and the start to 13.
    int blockHeight = titleMetrics.height() + kLineGap + subtitleMetrics.height();
    if (!detailText.isEmpty())
        blockHeight += detailMetrics.height() + kLineGap;
    int top = row.top() + (row.height() - blockHeight) / 2;

    // drawText() takes the text as it stands: no markup is ever rendered.
    const QString title = titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth);
    painter->setFont(m_titleFont);
    painter->setPen(AppTheme::color(AppTheme::kDarkGrey));
    const QRect titleRect(row.left() + side, top, textWidth, titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the extra 1.
    top = titleRect.bottom() + 1 + kLineGap;

    if (!detailText.isEmpty()) {
        const QString detail = detailMetrics.elidedText(detailText, Qt::ElideRight, textWidth);
        painter->setFont(m_detailFont);
        painter->setPen(AppTheme::color(AppTheme::kGrey));
        const QRect detailRect(titleRect.left(), top, textWidth, detailMetrics.height());
        painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, detail);
        top = detailRect.bottom() + 1 + kLineGap;
    }

    const QString subtitle =
        subtitleMetrics.elidedText(index.data(SearchResultModel::SubtitleRole).toString(), Qt::ElideRight, textWidth);
    painter->setFont(m_subtitleFont);
    painter->setPen(AppTheme::color(AppTheme::kGrey));
    const QRect subtitleRect(titleRect.left(), top, textWidth, subtitleMetrics.height());
    painter->drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, subtitle);

    painter->setFont(m_chevronFont);
    painter->setPen(AppTheme::color(AppTheme::kPaleGrey));
    painter->drawText(chevron, Qt::AlignCenter, MaterialIcon::glyph(QStringLiteral("chevron_right")));

    painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), AppTheme::color(AppTheme::kDivider));
    // Painted last, so that the divider does not cover the ring.
    if (option.state & QStyle::State_HasFocus)
        KeyboardFocus::paintRing(*painter, QRectF(row).adjusted(2, 1, -2, -1), 6);
    painter->restore();
}
