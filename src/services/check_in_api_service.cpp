#include "services/check_in_api_service.h"

CheckInApiService::CheckInApiService()
{
    log.init(QStringLiteral("CheckInApiService"), QStringLiteral("initLog(): Ready to Log!"));
}
