#pragma once

#include "logging.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"

// TODO: operations of this service.
class AccountApiService
{
public:
    AccountApiService();

private:
    DomainService &m_domainService;
    AuthTokenService &m_authTokenService;
    ClassLog log;
};
