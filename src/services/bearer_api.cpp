#include "services/bearer_api.h"

#include "logging.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"

BearerApi::BearerApi(DomainService &domainService, AuthTokenService &authTokenService, const ClassLog &log)
    : m_domainService(domainService)
    , m_authTokenService(authTokenService)
    , m_log(log)
{
}

HttpHeaders BearerApi::headers(const AuthToken &token, const QByteArray &contentType)
{
    return {
        {QByteArrayLiteral("Content-Type"), contentType},
        {QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + token.accessToken.toUtf8()},
    };
}

QCoro::Task<HttpReply> BearerApi::get(QString path, QByteArray contentType, CallKind kind)
{
    co_return co_await send(QByteArrayLiteral("GET"), std::move(path), std::move(contentType), {}, kind);
}

QCoro::Task<HttpReply> BearerApi::post(QString path, QByteArray contentType, QByteArray body, CallKind kind)
{
    co_return co_await send(QByteArrayLiteral("POST"), std::move(path), std::move(contentType), std::move(body), kind);
}

QCoro::Task<HttpReply> BearerApi::send(QByteArray method, QString path, QByteArray contentType, QByteArray body,
                                       CallKind kind)
{
    const QString url = (co_await m_domainService.getDomain()) + path;
    m_log.info(QStringLiteral("req: ") + url);
    // Read just before the call, so a token saved a moment ago is used.
    const AuthToken token = co_await m_authTokenService.getAuthToken();
    const HttpHeaders callHeaders = headers(token, contentType);
    if (method == "GET")
        co_return co_await HttpClient::get(url, callHeaders, kind);
    co_return co_await HttpClient::post(url, callHeaders, body, kind);
}
