#include "modules/menu_entry.h"

#include "modules/app_theme.h"
#include "modules/material_icon.h"

#include <QPainter>

namespace {
constexpr int kHeight = 76;
constexpr int kSidePadding = 20;
constexpr int kIconSize = 26;
constexpr int kTitleSize = 19;
constexpr int kSubtitleSize = 15;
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
    // A tap must not take the keyboard focus from anything.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MenuEntry::setLineAbove(bool on)
{
    m_lineAbove = on;
    update();
}

QSize MenuEntry::sizeHint() const
{
    return {320, kHeight};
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
    if (isDown())
        background = AppTheme::color(AppTheme::kDivider);
    else if (m_hovered)
        background = AppTheme::color(AppTheme::kBackground);
    painter.fillRect(rect(), background);

    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::color(AppTheme::kDivider));
    if (m_lineAbove)
        painter.fillRect(QRect(0, 0, width(), 1), AppTheme::color(AppTheme::kDivider));

    const QRect iconRect(width() - kSidePadding - kIconSize, (height() - kIconSize) / 2, kIconSize, kIconSize);
    painter.setFont(AppTheme::iconFont(kIconSize));
    painter.setPen(m_iconColor);
    painter.drawText(iconRect, Qt::AlignCenter, MaterialIcon::glyph(m_iconName));

    const int textWidth = iconRect.left() - 12 - kSidePadding;
    const QFont titleFont = AppTheme::slabFont(kTitleSize, QFont::Bold);
    const QFont subtitleFont = AppTheme::baseFont(kSubtitleSize);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int subtitleHeight = QFontMetrics(subtitleFont).height();
    const int top = (height() - titleHeight - 2 - subtitleHeight) / 2;

    painter.setFont(titleFont);
    painter.setPen(m_titleColor);
    painter.drawText(QRect(kSidePadding, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(AppTheme::color(AppTheme::kGrey));
    painter.drawText(QRect(kSidePadding, top + titleHeight + 2, textWidth, subtitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(subtitleFont).elidedText(m_subtitle, Qt::ElideRight, textWidth));
}
