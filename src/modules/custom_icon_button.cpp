/*
 * Paints a white, raised pill with an icon and a label centred as one group. The shadow lies
 * inside the widget's own rectangle, so both size hints add room for it and paintEvent() takes
 * that room off again to find the body. Layers go from back to front: shadow, body, hover or press
 * tint, icon, text, focus ring.
 */
#include "modules/custom_icon_button.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/material_icon.h"

#include <QPainter>

namespace {
constexpr int kShadow = 4;
constexpr int kIconSize = 24;
constexpr int kGap = 8;
} // namespace

CustomIconButton::CustomIconButton(const QString &text, const QString &icon, std::function<void()> onPressed,
                                   const QColor &color, QWidget *parent)
    : PillButton(text, std::move(onPressed), parent)
    , m_iconName(icon)
    , m_color(color)
{
}

QSize CustomIconButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // A text 100 px wide asks for 100 + 24 + 8 + 48 + 8 = 188 px, the last 8 being the shadow's
    // room on both sides.
    return {textWidth + kIconSize + kGap + 48 + 2 * kShadow, AppTheme::kTouchTarget + 2 * kShadow};
}

QSize CustomIconButton::minimumSizeHint() const
{
    return {AppTheme::kTouchTarget + 2 * kShadow, AppTheme::kTouchTarget + 2 * kShadow};
}

void CustomIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Raised: a soft shadow under the white body, painted here rather than
    // with a graphics effect, so it also draws inside fading pages.
    const QRectF body = QRectF(rect()).adjusted(kShadow, kShadow - 1, -kShadow, -kShadow - 1);
    const qreal radius = body.height() / 2.0;
    painter.setPen(Qt::NoPen);
    // Fewer shadow layers while pressed make the body look lower.
    const int depth = isDown() ? 2 : kShadow;
    // The layers shrink from the outside in and overlap, so the shadow is darkest next to the
    // body. The largest reaches 2 + 1.5 = 3.5 px below it, within the 5 px left there.
    for (int i = depth; i > 0; --i) {
        painter.setBrush(QColor(0, 0, 0, 12));
        painter.drawRoundedRect(body.adjusted(-i / 2.0, -i / 2.0 + 1, i / 2.0, i / 2.0 + 1.5), radius + i / 2.0,
                                radius + i / 2.0);
    }
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(body, radius, radius);
    if (isDown() || isHovered()) {
        QColor tint = m_color;
        tint.setAlpha(isDown() ? 40 : 18);
        painter.setBrush(tint);
        painter.drawRoundedRect(body, radius, radius);
    }

    const QString label = text();
    const int textWidth = fontMetrics().horizontalAdvance(label);
    // With a body of 180 by 48 px the limit is 156; a 100 px text needs 132, so the group starts
    // 66 px left of the centre.
    const int contentWidth = qMin(int(body.width() - radius), kIconSize + kGap + textWidth);
    const qreal left = body.center().x() - contentWidth / 2.0;
    const QRectF iconRect(left, body.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
    painter.setFont(AppTheme::iconFont(kIconSize));
    // The panel's colour, dark enough to read on the white body.
    painter.setPen(AppTheme::readableOn(m_color));
    painter.drawText(iconRect, Qt::AlignCenter, MaterialIcon::glyph(m_iconName));

    // The icon font was set on the painter; the widths above were measured with the widget's own
    // font, so that one must be back before the text is drawn.
    painter.setFont(font());
    // A little slack: advances are rounded, eliding must not bite.
    const QRectF textRect(iconRect.right() + kGap, body.top(), contentWidth - kIconSize - kGap + 4, body.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(label, Qt::ElideRight, int(textRect.width())));
    if (hasFocus())
        KeyboardFocus::paintRing(painter, body.adjusted(-3, -3, 3, 3), radius + 3);
}
