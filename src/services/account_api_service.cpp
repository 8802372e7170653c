#include "services/account_api_service.h"

#include "locator.h"

AccountApiService::AccountApiService()
    : m_domainService(locate<DomainService>())
    , m_authTokenService(locate<AuthTokenService>())
{
    log.init(QStringLiteral("AccountApiService"), QStringLiteral("initLog(): Ready to Log!"));
}
