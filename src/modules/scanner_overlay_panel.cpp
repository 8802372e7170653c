#include "modules/scanner_overlay_panel.h"

#include "modules/accessibility.h"
#include "modules/app_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {
constexpr int kCornerRadius = 28;
}

ScannerOverlayPanel::ScannerOverlayPanel(const QColor &color, int fullHeight, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_shownHeight(fullHeight)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
    , m_animation(new QVariantAnimation(this))
{
    Accessibility::installInterfaces();
    setAttribute(Qt::WA_TranslucentBackground, false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The panel sizes the content itself (fitContent): the scroll area's own
    // sizing goes by the labels' guessed line widths and shows a scroll bar
    // where the content fits.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bar while the panel slides; see setCurrentHeight.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setStyleSheet(AppTheme::thinScrollBarStyle());
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_contentLayout->setContentsMargins(28, 26, 28, 22);
    m_contentLayout->setSpacing(6);
    m_scroll->setWidget(m_content);
    // setWidget() turns the fill on; the panel's colour is to show through.
    m_content->setAutoFillBackground(false);
    m_content->installEventFilter(this);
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

void ScannerOverlayPanel::announce()
{
    Accessibility::announce(this, announcement());
}

void ScannerOverlayPanel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_scroll->setVisible(shown);
    // The content was filled while hidden: it gets its size as it shows,
    // now that the scroll area knows its own.
    if (shown)
        fitContent();
    m_animation->stop();
    m_animation->setStartValue(m_currentHeight);
    m_animation->setEndValue(targetHeight());
    m_animation->start();
}

void ScannerOverlayPanel::setShownHeight(int height)
{
    if (height == m_shownHeight)
        return;
    m_shownHeight = height;
    resizeShown();
}

void ScannerOverlayPanel::setHeightLimit(int limit)
{
    limit = std::max(0, limit);
    if (limit == m_heightLimit)
        return;
    m_heightLimit = limit;
    resizeShown();
}

void ScannerOverlayPanel::resizeShown()
{
    if (!m_shown) {
        placeInParent();
        return;
    }
    m_animation->stop();
    setCurrentHeight(shownHeight());
    fitContent();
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
    // Content taller than the panel scrolls once the panel is all there.
    const bool settledShown = m_shown && m_currentHeight == shownHeight();
    const Qt::ScrollBarPolicy policy = settledShown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (m_scroll->verticalScrollBarPolicy() != policy)
        m_scroll->setVerticalScrollBarPolicy(policy);
}

QRect ScannerOverlayPanel::area() const
{
    if (!m_area.isNull())
        return m_area;
    return parentWidget() ? parentWidget()->rect() : QRect();
}

void ScannerOverlayPanel::setArea(const QRect &area)
{
    if (area == m_area)
        return;
    m_area = area;
    resizeShown();
}

void ScannerOverlayPanel::setFillsArea(bool fills)
{
    if (fills == m_fillsArea)
        return;
    m_fillsArea = fills;
    resizeShown();
}

void ScannerOverlayPanel::setTextScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_textScale))
        return;
    m_textScale = scale;
    // Each text keeps its own size as designed, and grows from that. The
    // theme's fonts are sized in pixels.
    const auto base = "vantoraBasePixelSize";
    for (QWidget *text : m_content->findChildren<QWidget *>()) {
        QFont font = text->font();
        if (!text->property(base).isValid())
            text->setProperty(base, font.pixelSize());
        const int designed = text->property(base).toInt();
        if (designed <= 0)
            continue;
        font.setPixelSize(qRound(designed * scale));
        text->setFont(font);
    }
    fitContent();
}

void ScannerOverlayPanel::placeInParent()
{
    if (!parentWidget())
        return;
    const QRect place = area();
    setGeometry(place.left(), place.bottom() + 1 - m_currentHeight, place.width(), m_currentHeight);
    // The scroll area keeps the panel's full height while the panel slides,
    // so it shows a scroll bar only for content that exceeds the shown panel;
    // the panel's edge clips the rest.
    if (m_scroll->size() != QSize(width(), shownHeight())) {
        m_scroll->setGeometry(0, 0, width(), shownHeight());
        fitContent();
    }
    setVisible(m_currentHeight > 0);
}

bool ScannerOverlayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        fitContent();
    return QWidget::eventFilter(watched, event);
}

int ScannerOverlayPanel::contentHeightFor(int width) const
{
    return m_contentLayout->hasHeightForWidth() ? m_contentLayout->heightForWidth(width)
                                                : m_contentLayout->sizeHint().height();
}

void ScannerOverlayPanel::fitContent()
{
    const int viewportHeight = m_scroll->height();
    int width = m_scroll->width();
    int needed = contentHeightFor(width);
    if (needed > viewportHeight) {
        // Room for the scroll bar that is about to appear.
        width -= m_scroll->verticalScrollBar()->sizeHint().width();
        needed = contentHeightFor(width);
    }
    // At least the panel's height, so the buttons sit at its bottom.
    m_content->resize(width, std::max(needed, viewportHeight));
}

bool ScannerOverlayPanel::showsScrollBar() const
{
    return m_scroll->isVisible() && m_scroll->verticalScrollBar()->isVisible();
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
