#pragma once

#include "logging.h"
#include "services/check_in_api_service.h"

// TODO: operations of this service.
class CheckInService
{
public:
    CheckInService();

private:
    CheckInApiService &m_checkInApiService;
    ClassLog log;
};
