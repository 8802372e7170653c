#include "services/event_service.h"

EventService::EventService()
{
    log.init(QStringLiteral("EventService"), QStringLiteral("initLog(): Ready to Log!"));
}
