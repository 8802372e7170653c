/*
 * Gives a line edit the keyboard focus when its screen is shown or uncovered. `screenShown` asks
 * for the focus and subscribes once to the navigation stack, whose changes are then compared with
 * the last known covered state.
 */
#include "modules/door_focus_return.h"

#include "modules/navigation_stack.h"
#include "modules/route.h"

#include <QLineEdit>
#include <QTimer>

DoorFocusReturn::DoorFocusReturn(QWidget *screen, QLineEdit *field, std::function<bool()> mayTakeKeys)
    : QObject(screen)
    , m_screen(screen)
    , m_field(field)
    , m_mayTakeKeys(std::move(mayTakeKeys))
{
}

void DoorFocusReturn::screenShown()
{
    NavigationStack *stack = NavigationStack::current();
    if (stack && !m_stackWatched) {
        // Set only once a stack was found; without one, the next `screenShown` tries again.
        m_stackWatched = true;
        connect(stack, &NavigationStack::routesChanged, this, [this] {
            const bool wasCovered = m_covered;
            m_covered = !isOnTop();
            if (wasCovered && !m_covered)
                takeKeys();
        });
    }
    takeKeys();
}

void DoorFocusReturn::takeKeys()
{
    // Deferred to the event loop, so the conditions are tested after the current change has
    // finished. With `m_field` as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_field, [this] {
        if (!m_screen->isVisible() || !m_mayTakeKeys() || !isOnTop())
            return;
        m_field->setFocus(Qt::OtherFocusReason);
    });
}

bool DoorFocusReturn::isOnTop() const
{
    // Notices come and go above everything; anything else covers the door.
    NavigationStack *stack = NavigationStack::current();
    if (!stack)
        return true;
    Route *top = stack->topRouteBelowNotices();
    // Without the test of `top`, two null pointers would compare equal and count as on top.
    return top && top == stack->routeHolding(m_screen);
}
