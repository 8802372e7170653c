#pragma once

#include "logging.h"
#include "services/domain_service.h"

// TODO: operations of this service.
class TicketService
{
public:
    TicketService();

private:
    DomainService m_domainService;
    ClassLog log;
};
