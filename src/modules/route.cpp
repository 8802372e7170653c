#include "modules/route.h"

#include <QCoreApplication>
#include <QVariantAnimation>

#include <QWidget>

#include <utility>

Route::Route(Kind kind, QWidget *view)
    : m_kind(kind)
    , m_view(view)
{
}

Route::~Route()
{
    // Whoever waits for the route must never wait forever.
    markRemoved();
    delete m_view.data();
}

bool Route::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void Route::setArea(const QRect &area)
{
    m_area = area;
    applyProgress(m_progress);
}

void Route::enter(bool animated, std::function<void()> entered)
{
    auto done = [this, entered = std::move(entered)] {
        didEnter();
        if (entered)
            entered();
    };
    if (!animated) {
        setProgress(1.0);
        done();
        return;
    }
    setProgress(0.0);
    animateTo(1.0, enterDurationMs(), enterCurve(), std::move(done));
}

void Route::leave(std::function<void()> left)
{
    stopTakingInput();
    animateTo(0.0, leaveDurationMs(), leaveCurve(), std::move(left));
}

void Route::stopTakingInput()
{
    m_left = true;
    if (m_view) {
        // Disabled, the view swallows clicks instead of letting them through:
        // the second click of a double click must not land on whatever lies
        // beneath the button on the route below. It also gives up the keys.
        m_view->setEnabled(false);
    }
    if (!std::exchange(m_leavingSignalled, true))
        Q_EMIT leaving();
}

void Route::markRemoved()
{
    m_left = true;
    if (m_removedSignalled)
        return;
    m_removedSignalled = true;
    Q_EMIT removed();
}

void Route::applyProgress(qreal progress)
{
    Q_UNUSED(progress);
    if (m_view)
        m_view->setGeometry(m_area);
}

void Route::animateTo(qreal target, int durationMs, const QEasingCurve &curve, std::function<void()> done)
{
    if (m_animation) {
        // A transition cut short still counts as ended for whoever waits.
        QVariantAnimation *previous = m_animation;
        m_animation = nullptr;
        previous->stop();
        previous->deleteLater();
        if (auto cutShort = std::exchange(m_animationDone, {}))
            cutShort();
    }
    // Leaving from half-way takes only the rest of the time.
    const qreal distance = qAbs(target - m_progress);
    const int duration = qMax(1, int(durationMs * distance));
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_progress);
    animation->setEndValue(target);
    animation->setDuration(duration);
    animation->setEasingCurve(curve);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        setProgress(value.toReal());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, target] {
        setProgress(target);
        if (m_animation != animation)
            return;
        m_animation = nullptr;
        animation->deleteLater();
        if (auto finished = std::exchange(m_animationDone, {}))
            finished();
    });
    m_animation = animation;
    m_animationDone = std::move(done);
    animation->start();
}

void Route::setProgress(qreal progress)
{
    m_progress = progress;
    applyProgress(progress);
}
