#pragma once

#include "logging.h"
#include "platform/http_client.h"
#include "services/auth_token_service.h"
#include "services/bearer_api.h"
#include "services/domain_service.h"

#include <QByteArray>
#include <QCoroTask>

// The three account calls of the server, each with the stored bearer token.
// Each completes with the reply for any status; a transport problem fails
// with ConnectionFailure or TransportFailure.
class AccountApiService
{
public:
    AccountApiService();

    // GET "proxy/userDetails"
    QCoro::Task<HttpReply> getCurrentAccount();
    // GET "auth/accounts"
    QCoro::Task<HttpReply> getAccounts();
    // GET "auth/select/" + id
    QCoro::Task<HttpReply> setAccount(QString id);

private:
    DomainService &m_domainService;
    AuthTokenService &m_authTokenService;
    ClassLog log;
    BearerApi m_api{m_domainService, m_authTokenService, log};
};
