/*
 * Looks up the attached stack through one static key and, when there is none, hands the navigation
 * to a timer that tries it again. The navigating methods share one retry counter, which returns to
 * zero once a stack is found. Asking for the current route does not retry.
 */
#include "services/navigation_service.h"

#include "route_names.h"

#include <QTimer>

NavigationService::NavigationService()
{
    log.init(QStringLiteral("NavigationService"), QStringLiteral("initLog(): Ready to Log!"));
}

NavigatorKey &NavigationService::navigatorKey()
{
    static NavigatorKey key;
    return key;
}

// After five misses the counter stays at 5, and further calls schedule nothing until one of them
// finds a stack.
NavigatorState *NavigationService::stackOrRetry(std::function<void()> retry)
{
    NavigatorState *state = navigatorKey().currentState();
    if (state) {
        m_retryCount = 0;
        return state;
    }
    log.info(QStringLiteral("Error: NavigatorState is null"));
    if (m_retryCount < kMaxRetries) {
        ++m_retryCount;
        QTimer::singleShot(kRetryDelayMs, &m_timerContext, std::move(retry));
    }
    return nullptr;
}

void NavigationService::navigateToNamedRoute(const QString &name, const QVariant &argument)
{
    log.info(QStringLiteral("NavigationService@navigateToUrl: ") + name);
    // Name and argument are captured by value, because the references are gone when the timer
    // fires.
    if (auto *state = stackOrRetry([this, name, argument] { navigateToNamedRoute(name, argument); }))
        state->pushNamed(name, argument);
}

void NavigationService::navigateToNamedRouteAndRemoveAllPreviousRoutes()
{
    log.info(QStringLiteral("NavigationService@navigateToUrl: /"));
    // The retry is a plain push of "/".
    if (auto *state = stackOrRetry([this] { navigateToNamedRoute(RouteNames::checkIn); }))
        state->pushNamedAndRemoveAll(RouteNames::checkIn);
}

void NavigationService::navigateBack()
{
    log.info(QStringLiteral("NavigationService@navigateBack()"));
    auto *state = stackOrRetry([this] { navigateBack(); });
    if (!state)
        return;
    // With nothing to pop, going back ends at the check-in route.
    if (state->canPop())
        state->pop();
    else
        state->pushNamedAndRemoveAll(RouteNames::checkIn);
}

std::optional<QString> NavigationService::getCurrentRoute()
{
    log.info(QStringLiteral("NavigationService@getCurrentRoute()"));
    if (auto *state = navigatorKey().currentState())
        return state->currentRouteName();
    return std::nullopt;
}
