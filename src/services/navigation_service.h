#pragma once

#include "logging.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// What the navigation service needs of the live navigation stack.
class NavigatorState
{
public:
    virtual ~NavigatorState() = default;

    // Pushes the named route with its argument (an invalid QVariant when
    // there is none).
    virtual void pushNamed(const QString &name, const QVariant &argument) = 0;
    // Pushes the named route and removes every other one.
    virtual void pushNamedAndRemoveAll(const QString &name) = 0;
    virtual bool canPop() const = 0;
    // Removes the top route, whatever its kind (page, sheet, notice).
    virtual void pop() = 0;
    virtual std::optional<QString> currentRouteName() const = 0;
    // Draws a notice above the screens and calls `removed` (later, from the
    // event loop) once it has left. Returns false where there is nothing to
    // draw on, as for a stand-in without a window.
    virtual bool showNotice(const QString &message, bool isError, std::function<void()> removed)
    {
        Q_UNUSED(message);
        Q_UNUSED(isError);
        Q_UNUSED(removed);
        return false;
    }
};

// The one process-wide handle of the navigation stack. The stack attaches
// itself while it exists; the router removes it while it checks the login
// status, and then nobody finds a stack.
class NavigatorKey
{
public:
    NavigatorState *currentState() const { return m_state; }
    void attach(NavigatorState *state) { m_state = state; }
    void detach(NavigatorState *state)
    {
        if (m_state == state)
            m_state = nullptr;
    }

private:
    NavigatorState *m_state = nullptr;
};

// Navigation by route name for screens and services. A navigation that finds
// no stack is retried every 200 ms, at most five times in all until one
// finds the stack again.
class NavigationService
{
public:
    static constexpr int kMaxRetries = 5;
    static constexpr int kRetryDelayMs = 200;

    NavigationService();

    static NavigatorKey &navigatorKey();

    void navigateToNamedRoute(const QString &name, const QVariant &argument = {});
    void navigateToNamedRouteAndRemoveAllPreviousRoutes();
    void navigateBack();
    std::optional<QString> getCurrentRoute();

    int retryCount() const { return m_retryCount; }

private:
    // The stack, or nothing after scheduling a retry of `retry`.
    NavigatorState *stackOrRetry(std::function<void()> retry);

    ClassLog log;
    int m_retryCount = 0;
    // Owns the pending retry timers, so that none outlives the service.
    QObject m_timerContext;
};
