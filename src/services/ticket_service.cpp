#include "services/ticket_service.h"

TicketService::TicketService()
{
    log.init(QStringLiteral("TicketService"), QStringLiteral("initLog(): Ready to Log!"));
}
