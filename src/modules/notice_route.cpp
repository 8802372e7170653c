/*
 * Draws a notice bar and moves it between a place just above the route's area and its resting
 * place near the top edge. The route gives a freshly built bar to its base class as the view, and
 * applyProgress then places that bar from the progress and the distance a swipe has dragged it.
 * The stay timer, started by didEnter, and a completed swipe both end in dismissRequested, which
 * NavigationStack answers by removing the route.
 */
#include "modules/notice_route.h"

#include "modules/app_theme.h"
#include "modules/swipe_dismiss_filter.h"
#include "modules/wrapping_label.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 12;
constexpr int kNoticeRadius = 12;
constexpr int kNoticeShadow = 6;
constexpr int kSwipeDistance = 24;

// The bar itself: a rounded, softly shadowed rectangle with the message.
class NoticeBar : public QWidget
{
public:
    NoticeBar(const QString &message, const QColor &background, const QColor &textColor)
        : m_background(background)
    {
        setObjectName(QStringLiteral("NoticeBar"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kNoticeShadow + 18, kNoticeShadow + 14, kNoticeShadow + 18, kNoticeShadow + 14);
        // Notices carry server messages too: plain text, wrapped however long.
        m_label = new WrappingLabel(message, this);
        m_label->setObjectName(QStringLiteral("noticeMessage"));
        m_label->setFont(AppTheme::baseFont(17, QFont::Medium));
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, textColor);
        m_label->setPalette(palette);
        // Presses on the text must fall through to the bar, since the bar is the widget handed to
        // the swipe filter.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_label);
    }

    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The card is drawn once per size: panels sliding beneath a notice
        // repaint it on every frame, and its shadow rings are costly to fill.
        const qreal ratio = devicePixelRatioF();
        // The pixmap depends on size and pixel ratio, so a change in either draws it anew. The
        // colour is fixed at construction and needs no check.
        if (m_card.isNull() || m_card.deviceIndependentSize() != QSizeF(size()) || m_card.devicePixelRatio() != ratio)
            m_card = drawCard(size(), ratio);
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_card);
    }

private:
    QPixmap drawCard(const QSize &size, qreal ratio) const
    {
        // The pixmap is sized in device pixels but painted in logical ones: a 300 x 80 bar at
        // ratio 2 gets 600 x 160 pixels. The ratio must be set before the painter is opened.
        QPixmap card(size * ratio);
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF face = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(kNoticeShadow, kNoticeShadow, -kNoticeShadow, -kNoticeShadow);
        // A soft shadow drawn in a few widening, fading rings.
        for (int i = kNoticeShadow; i > 0; --i) {
            // The rings overlap, so their faint black adds up: the outermost strip is covered
            // once, the area next to the face by up to six rings.
            painter.setBrush(QColor(0, 0, 0, 10));
            painter.drawRoundedRect(face.adjusted(-i, -i + 2, i, i + 2), kNoticeRadius + i, kNoticeRadius + i);
        }
        painter.setBrush(m_background);
        painter.drawRoundedRect(face, kNoticeRadius, kNoticeRadius);
        return card;
    }

    QColor m_background;
    QLabel *m_label;
    QPixmap m_card;
};

} // namespace

// The base class is built before m_isError is set, so the colours here are chosen from the
// parameter.
NoticeRoute::NoticeRoute(const QString &message, bool isError)
    : Route(Kind::Overlay,
            new NoticeBar(message, QColor::fromRgba(isError ? AppTheme::kRed : AppTheme::kLightGrey),
                          isError ? QColor(Qt::white) : QColor::fromRgba(AppTheme::kDarkGrey)))
    , m_message(message)
    , m_isError(isError)
    , m_stayTimer(new QTimer(this))
{
    m_stayTimer->setSingleShot(true);
    m_stayTimer->setInterval(kShowMs);
    connect(m_stayTimer, &QTimer::timeout, this, &Route::dismissRequested);
    m_swipe = new SwipeDismissFilter(view(), SwipeDismissFilter::Directions::UpOrDown, kSwipeDistance,
                                     {.active = [this] { return !hasLeft(); },
                                      .moved = [this] { applyProgress(progress()); },
                                      .swiped =
                                          [this] {
                                              // Without the stop, the timer could ask for the
                                              // dismissal a second time.
                                              m_stayTimer->stop();
                                              Q_EMIT dismissRequested();
                                          }},
                                     this);
}

QColor NoticeRoute::backgroundColor() const
{
    // Must make the same choice as the constructor, which gave the bar its colour.
    return QColor::fromRgba(m_isError ? AppTheme::kRed : AppTheme::kLightGrey);
}

void NoticeRoute::applyProgress(qreal progress)
{
    QWidget *bar = view();
    if (!bar)
        return;
    const QRect place = area();
    // The margin is measured to the visible face, not to the shadow around it. An area 400 wide
    // gives a bar of 388 at x = 6, whose face is 376 wide with 12 free on each side.
    const int width = qMax(0, place.width() - 2 * (kMargin - kNoticeShadow));
    const int height = bar->hasHeightForWidth() ? bar->heightForWidth(width) : bar->sizeHint().height();
    const int restingY = place.top() + kMargin - kNoticeShadow;
    const int hiddenY = place.top() - height;
    // Progress 0 puts the bar just above the area, 1 at rest. With the area's top at 0 and a
    // height of 80, progress 0.5 gives -80 + 86 * 0.5 = -37, and the swipe offset is added to
    // that.
    const int y = qRound(hiddenY + (restingY - hiddenY) * progress + m_swipe->offset());
    bar->setGeometry(place.left() + kMargin - kNoticeShadow, y, width, height);
}

void NoticeRoute::didEnter()
{
    // The stay time counts from here, so the slide in does not use any of it up.
    m_stayTimer->start();
}
