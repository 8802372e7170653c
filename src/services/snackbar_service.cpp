#include "services/snackbar_service.h"

#include "entities/failure.h"
#include "modules/navigation_stack.h"
#include "modules/notice_route.h"
#include "services/navigation_service.h"


SnackbarEvents &SnackbarEvents::instance()
{
    static auto *events = new SnackbarEvents;
    return *events;
}

SnackbarService::SnackbarService()
{
    log.init(QStringLiteral("SnackbarService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<> SnackbarService::showSnackBar(QString message, bool isError)
{
    NavigatorState *state = NavigationService::navigatorKey().currentState();
    if (!state)
        throw Failure(QStringLiteral("Kein Navigationsstapel für die Meldung: ") + message);
    Q_EMIT SnackbarEvents::instance().noticeShown(message, isError);

    auto *stack = dynamic_cast<NavigationStack *>(state);
    if (!stack)
        co_return; // a stand-in navigator without a window: nothing to draw on
    Route *notice = stack->push(std::make_unique<NoticeRoute>(message, isError));
    // Completes when the notice has left the stack, however it left.
    co_await RouteRemoved(notice);
}
