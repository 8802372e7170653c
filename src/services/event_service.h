#pragma once

#include "logging.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"

// Registered with its dependencies; the event list operations arrive with the guest search.
class EventService
{
public:
    EventService();

private:
    DomainService m_domainService;
    AuthTokenService m_authTokenService;
    ClassLog log;
};
