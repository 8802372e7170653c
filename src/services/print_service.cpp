#include "services/print_service.h"

#include "locator.h"

PrintService::PrintService()
    : m_authTokenService(locate<AuthTokenService>())
    , m_snackbarService(locate<SnackbarService>())
{
    log.init(QStringLiteral("PrintService"), QStringLiteral("initLog(): Ready to Log!"));
}
