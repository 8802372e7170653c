#include "services/guest_service.h"

GuestService::GuestService()
{
    log.init(QStringLiteral("GuestService"), QStringLiteral("initLog(): Ready to Log!"));
}
