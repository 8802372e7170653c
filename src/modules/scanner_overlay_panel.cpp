#include "modules/scanner_overlay_panel.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kCornerRadius = 28;
}

ScannerOverlayPanel::ScannerOverlayPanel(const QColor &color, int shownHeight, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_shownHeight(shownHeight)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
    , m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_contentLayout->setContentsMargins(28, 26, 28, 22);
    m_contentLayout->setSpacing(6);
    m_scroll->setWidget(m_content);
    // setWidget() turns the fill on; the panel's colour is to show through.
    m_content->setAutoFillBackground(false);
    m_scroll->hide();

    m_animation->setDuration(kHeightAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setCurrentHeight(value.toInt()); });
    setCurrentHeight(0);
}

void ScannerOverlayPanel::setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void ScannerOverlayPanel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_scroll->setVisible(shown);
    m_animation->stop();
    m_animation->setStartValue(m_currentHeight);
    m_animation->setEndValue(targetHeight());
    m_animation->start();
}

void ScannerOverlayPanel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ScannerOverlayPanel::setCurrentHeight(int height)
{
    m_currentHeight = height;
    placeInParent();
}

void ScannerOverlayPanel::placeInParent()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    setGeometry(0, host->height() - m_currentHeight, host->width(), m_currentHeight);
    // The content keeps the panel's full height; the scroll area shows what fits.
    m_scroll->setGeometry(0, 0, width(), m_currentHeight);
    setVisible(m_currentHeight > 0);
}

void ScannerOverlayPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Only the top corners are rounded: the rectangle runs on below the edge.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width(), height() + kCornerRadius), kCornerRadius, kCornerRadius);
    painter.setBrush(m_color);
    painter.drawPath(shape);
}
