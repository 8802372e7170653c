#include "services/account_service.h"

#include "locator.h"

AccountService::AccountService()
    : m_accountApiService(locate<AccountApiService>())
    , m_snackbarService(locate<SnackbarService>())
{
    log.init(QStringLiteral("AccountService"), QStringLiteral("initLog(): Ready to Log!"));
}
