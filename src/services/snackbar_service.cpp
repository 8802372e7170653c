#include "services/snackbar_service.h"

#include "entities/failure.h"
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
    if (!NavigationService::navigatorKey().currentState())
        throw Failure(QStringLiteral("Kein Navigationsstapel für die Meldung: ") + message);
    Q_EMIT SnackbarEvents::instance().noticeShown(message, isError);
    co_return;
}
