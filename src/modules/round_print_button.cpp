/*
 * Paints a round button of fixed size in layers: white disc with ring, tint, icon, focus ring. The
 * enter and leave handlers store the hover flag and request a repaint, and paintEvent() reads it
 * together with the pressed and focus states.
 */
#include "modules/round_print_button.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/material_icon.h"

#include <QPainter>

namespace {
constexpr int kPrintIconSize = 22;
} // namespace

RoundPrintButton::RoundPrintButton(QWidget *parent)
    : QAbstractButton(parent)
{
    KeyboardFocus::makeReachable(this);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(kDiameter, kDiameter);
    setToolTip(QStringLiteral("Drucken"));
}

QSize RoundPrintButton::sizeHint() const
{
    return {kDiameter, kDiameter};
}

void RoundPrintButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey = AppTheme::color(AppTheme::kGrey);
    // The inset leaves 41 of 44 pixels; the pen is centred on that edge and reaches 0.6 outwards,
    // so the ring is not clipped.
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(grey, 1.2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(ring);
    if (isDown() || m_hovered) {
        QColor tint = grey;
        // Pressed wins over hovered, with alpha 45 against 20.
        tint.setAlpha(isDown() ? 45 : 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(ring);
    }
    painter.setFont(AppTheme::iconFont(kPrintIconSize));
    painter.setPen(grey);
    painter.drawText(rect(), Qt::AlignCenter, MaterialIcon::glyph(QStringLiteral("print")));
    // Half the width, 22, as radius makes the focus ring a circle.
    if (hasFocus())
        KeyboardFocus::paintRing(painter, QRectF(rect()), width() / 2.0);
}

void RoundPrintButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RoundPrintButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
