#include "modules/door_focus_return.h"

#include "modules/navigation_stack.h"
#include "modules/notice_route.h"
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
    const QList<Route *> routes = stack->routes();
    for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
        if (qobject_cast<NoticeRoute *>(*it) || (*it)->hasLeft())
            continue;
        return *it == stack->routeHolding(m_screen);
    }
    return false;
}
