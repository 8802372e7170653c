#include "services/check_in_service.h"

#include "locator.h"

CheckInService::CheckInService()
    : m_checkInApiService(locate<CheckInApiService>())
{
    log.init(QStringLiteral("CheckInService"), QStringLiteral("initLog(): Ready to Log!"));
}
