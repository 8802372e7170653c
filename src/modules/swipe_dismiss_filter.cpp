/*
 * Turns vertical drags on one widget into an offset and a dismissal. A press stores the start,
 * each move updates the offset and runs `moved`, and the release runs either `swiped` or, after
 * resetting the offset, `moved` once more. Global positions are used because the owner shifts the
 * widget during the drag, which would distort local ones.
 */
#include "modules/swipe_dismiss_filter.h"

#include <QMouseEvent>
#include <QWidget>

SwipeDismissFilter::SwipeDismissFilter(QWidget *target, Directions directions, int distance, Hooks hooks,
                                       QObject *parent)
    : QObject(parent)
    , m_target(target)
    , m_directions(directions)
    , m_distance(distance)
    , m_hooks(std::move(hooks))
{
    target->installEventFilter(this);
}

bool SwipeDismissFilter::farEnough(qreal moved) const
{
    // With a distance of 80, a drag of -100 fails for Down but passes for UpOrDown.
    return m_directions == Directions::Down ? moved >= m_distance : qAbs(moved) >= m_distance;
}

bool SwipeDismissFilter::eventFilter(QObject *watched, QEvent *event)
{
    // An unset `active` counts as yes; `moved` and `swiped` are called unchecked, so both must be
    // set.
    if (watched != m_target || (m_hooks.active && !m_hooks.active()))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        m_pressY = static_cast<QMouseEvent *>(event)->globalPosition().y();
        return true;
    case QEvent::MouseMove:
        if (!m_pressed)
            break;
        m_offset = static_cast<QMouseEvent *>(event)->globalPosition().y() - m_pressY;
        m_hooks.moved();
        return true;
    case QEvent::MouseButtonRelease: {
        if (!m_pressed)
            break;
        m_pressed = false;
        if (farEnough(static_cast<QMouseEvent *>(event)->globalPosition().y() - m_pressY)) {
            m_hooks.swiped();
        } else {
            m_offset = 0.0;
            m_hooks.moved();
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
