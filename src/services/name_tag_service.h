#pragma once

#include "logging.h"
#include "services/domain_service.h"

// TODO: operations of this service.
class NameTagService
{
public:
    NameTagService();

private:
    DomainService m_domainService;
    ClassLog log;
};
