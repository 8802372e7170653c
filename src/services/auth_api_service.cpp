/*
 * Builds the two form-encoded POST requests to the OAuth token endpoint, one for the password
 * grant and one for the refresh grant, and hands the reply back without judging its status. Both
 * carry the same client authentication. The password request asks the domain service for the base
 * URL, while the refresh request goes to the one its caller passes in.
 */
#include "services/auth_api_service.h"

#include "app_config.h"

AuthApiService::AuthApiService()
{
    log.init(QStringLiteral("AuthApiService"), QStringLiteral("initLog(): Ready to Log!"));
}

QByteArray AuthApiService::clientAuthorization()
{
    const QString credentials = QString::fromUtf8(AppConfig::oauthClientId) + QLatin1Char(':')
        + QString::fromUtf8(AppConfig::oauthClientSecret);
    // With the id "app" and the secret "pw" the joined text is "app:pw" and the header value
    // "Basic YXBwOnB3".
    return QByteArrayLiteral("Basic ") + credentials.toUtf8().toBase64();
}

QString AuthApiService::tokenPath()
{
    return QStringLiteral("auth/oauth/token");
}

// The strings are taken by value because a reference could dangle once the coroutine has suspended
// and its caller has moved on.
QCoro::Task<HttpReply> AuthApiService::sendManagerPwAuthRequest(QString username, QString password, QString tfaCode)
{
    const QString domain = co_await m_domainService.getDomain();
    // The client credentials, the password and the tokens never go to the log.
    log.info(QStringLiteral("CurrentDomain: ") + domain);

    const HttpHeaders headers = tokenRequestHeaders();
    // The server reads the fields in this order; tfaCode goes out even when empty.
    const QByteArray body = HttpClient::formBody({
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
        {QStringLiteral("scope"), QStringLiteral("app")},
        {QStringLiteral("grant_type"), QStringLiteral("password")},
        {QStringLiteral("tfaCode"), tfaCode},
    });
    // Base URL and path are joined as they stand, so the domain has to end with a slash.
    co_return co_await HttpClient::post(domain + tokenPath(), headers, body, CallKind::Other);
}

QCoro::Task<HttpReply> AuthApiService::sendRefreshTokenRequest(QString domain, QString refreshToken)
{
    log.info(QStringLiteral("sendRefreshTokenRequest(): ") + domain);
    const QByteArray body = HttpClient::formBody({
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), refreshToken},
    });
    co_return co_await HttpClient::post(domain + QStringLiteral("auth/oauth/token"), tokenRequestHeaders(), body,
                                        CallKind::Other);
}

HttpHeaders AuthApiService::tokenRequestHeaders()
{
    return {
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")},
        {QByteArrayLiteral("authorization"), clientAuthorization()},
    };
}
