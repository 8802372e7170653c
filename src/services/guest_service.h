#pragma once

#include "logging.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"

// Registered with its dependencies; the guest search operations arrive with the search screen.
class GuestService
{
public:
    GuestService();

private:
    DomainService m_domainService;
    AuthTokenService m_authTokenService;
    ClassLog log;
};
