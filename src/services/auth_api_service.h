#pragma once

#include "logging.h"
#include "platform/http_client.h"
#include "services/domain_service.h"

#include <QByteArray>
#include <QCoroTask>

// The OAuth password-grant token request.
class AuthApiService
{
public:
    AuthApiService();

    // Completes with the server's reply for any status; a transport problem
    // fails with ConnectionFailure or TransportFailure.
    QCoro::Task<HttpReply> sendManagerPwAuthRequest(QString username, QString password, QString tfaCode);

    // The token endpoint's path below the base URL: "auth/oauth/token".
    static QString tokenPath();

    // The OAuth refresh grant at `domain`, with the same client
    // authentication; completes with the reply for any status.
    QCoro::Task<HttpReply> sendRefreshTokenRequest(QString domain, QString refreshToken);

    // "Basic " + Base64 of the built-in client credentials "id:secret".
    static QByteArray clientAuthorization();

private:
    static HttpHeaders tokenRequestHeaders();

    DomainService m_domainService;
    ClassLog log;
};
