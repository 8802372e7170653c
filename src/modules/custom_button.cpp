/*
 * Paints a pill-shaped button whose label colour is corrected when it would be hard to read on the
 * fill. The colours and the availability flag are plain state that paintEvent() reads through
 * shownTextColor(), so each setter ends in a repaint. Availability is separate from Qt's enabled
 * state, which is why it is announced to assistive technology by hand.
 */
#include "modules/custom_button.h"

#include "modules/accessibility.h"
#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"

#include <QAccessible>

#include <QPainter>

CustomButton::CustomButton(const QString &text, std::function<void()> onPressed, const QColor &color,
                           const QColor &textColor, bool borderless, QWidget *parent)
    : PillButton(text, std::move(onPressed), parent)
    , m_color(color)
    , m_textColor(textColor)
    , m_borderless(borderless)
{
    Accessibility::installInterfaces();
}

void CustomButton::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void CustomButton::setAvailable(bool available)
{
    // Only a real change goes on, so the same state is not announced twice.
    if (m_available == available)
        return;
    m_available = available;
    update();
    QAccessible::State changed;
    // This marks which flag changed, not its new value, so it is true in both directions.
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QColor CustomButton::shownTextColor() const
{
    // An unavailable button keeps its given text colour, however weak the contrast.
    if (!m_available || AppTheme::contrastRatio(m_textColor, m_color) >= AppTheme::kReadableContrast)
        return m_textColor;
    // A light label on a light fill takes the fill's text colour; a
    // coloured label on white keeps its hue, darker.
    return m_textColor.lightnessF() > m_color.lightnessF() ? AppTheme::textOn(m_color)
                                                           : AppTheme::readableOn(m_textColor, m_color);
}

QSize CustomButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {textWidth + 48, AppTheme::kTouchTarget};
}

QSize CustomButton::minimumSizeHint() const
{
    // Narrower than most labels need: paintEvent() shortens the text instead of forcing the width.
    return {AppTheme::kTouchTarget, AppTheme::kTouchTarget};
}

void CustomButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 1.5 px outline falls outside its path, so the inset keeps it within the widget.
    const qreal inset = m_borderless ? 0.0 : 0.75;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = shape.height() / 2.0;

    const QColor label = shownTextColor();
    painter.setPen(m_borderless ? QPen(Qt::NoPen) : QPen(label, 1.5));
    painter.setBrush(m_color);
    painter.drawRoundedRect(shape, radius, radius);

    // Hover and press darken the fill a little, whatever its colour.
    if (isDown() || isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, isDown() ? 36 : 14));
        painter.drawRoundedRect(shape, radius, radius);
    }

    painter.setPen(label);
    painter.setFont(font());
    // A borderless button of 200 by 48 px has a radius of 24, which leaves 176 px for the text, 12
    // px clear at either end.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, int(shape.width() - radius));
    painter.drawText(shape, Qt::AlignCenter, shown);
    if (hasFocus())
        KeyboardFocus::paintRing(painter, QRectF(rect()), height() / 2.0);
}
