/*
 * Draws a turning arc from one looping phase between 0 and 1. The animation stores each value in
 * m_phase and asks for a repaint, and paintEvent() works out the arc from that phase alone.
 * Showing the widget starts the animation and hiding it stops it, so a hidden indicator causes no
 * repaints.
 */
#include "modules/circular_progress_indicator.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

CircularProgressIndicator::CircularProgressIndicator(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("CircularProgressIndicator"));
    setFixedSize(sizeHint());
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1400);
    // -1 loops until stop() is called.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        update();
    });
}

void CircularProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // 4.5 px at the usual 48 px; a smaller indicator keeps the proportion.
    const qreal stroke = std::max(2.5, width() * 4.5 / 48.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // The arc grows during the first half of a turn and shrinks in the
    // second, while the whole ring keeps turning.
    const qreal swing = 0.5 - 0.5 * std::cos(m_phase * 2.0 * M_PI);
    // The span is 20 degrees at phase 0, 145 at 0.25 (swing 0.5) and 270 at 0.5, then falls back
    // the same way.
    const qreal spanDegrees = 20.0 + 250.0 * swing;
    const qreal startDegrees = -m_phase * 720.0 - (m_phase > 0.5 ? (250.0 * (1.0 - swing)) : 0.0);
    QPen pen(m_color, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // drawArc() counts in sixteenths of a degree, counter-clockwise when positive; the minus makes
    // 20 degrees -320, drawn clockwise.
    painter.drawArc(ring, int(startDegrees * 16), int(-spanDegrees * 16));
}

void CircularProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void CircularProgressIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}
