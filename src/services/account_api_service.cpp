#include "services/account_api_service.h"

#include "locator.h"

#include <QUrl>

AccountApiService::AccountApiService()
    : m_domainService(locate<DomainService>())
    , m_authTokenService(locate<AuthTokenService>())
{
    log.init(QStringLiteral("AccountApiService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<HttpReply> AccountApiService::getCurrentAccount()
{
    co_return co_await m_api.get(QStringLiteral("proxy/userDetails"), QByteArrayLiteral("application/json"));
}

QCoro::Task<HttpReply> AccountApiService::getAccounts()
{
    co_return co_await m_api.get(QStringLiteral("auth/accounts"), QByteArrayLiteral("application/json"));
}

QCoro::Task<HttpReply> AccountApiService::setAccount(QString id)
{
    // The id comes from the server; encoded as one path segment, so that a
    // "/", "?" or "#" in it cannot point the call elsewhere.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(id));
    co_return co_await m_api.get(QStringLiteral("auth/select/") + segment,
                                 QByteArrayLiteral("application/x-www-form-urlencoded"));
}
