#pragma once

#include "logging.h"
#include "platform/http_client.h"
#include "services/domain_service.h"

#include <QCoroTask>

// The OAuth password-grant token request.
class AuthApiService
{
public:
    AuthApiService();

    QCoro::Task<HttpReply> sendManagerPwAuthRequest(QString username, QString password, QString tfaCode);

private:
    DomainService m_domainService;
    ClassLog log;
};
