#include "services/offline_door_book.h"

#include "entities/failure.h"
#include "platform/async.h"
#include "services/check_in_queue.h"
#include "services/domain_service.h"
#include "services/offline_door.h"
#include "services/service_ticket_form.h"

OfflineDoorBook::OfflineDoorBook(OfflineDoor &offline)
    : m_offline(offline)
{
}

bool OfflineDoorBook::isActive()
{
    return m_offline.isActive();
}

bool OfflineDoorBook::isServiceKnownUnreachable()
{
    return OfflineDoor::isServiceUnreachable();
}

bool OfflineDoorBook::isServiceTicket(const QString &ticket)
{
    const QString server = DomainService::currentDomain();
    return ServiceTicketForm::matches(ticket, server, ServiceTicketForm::ticketHostsOf(server));
}

std::optional<OfflineRegistration> OfflineDoorBook::registration(const QString &visitorId)
{
    return m_offline.registration(visitorId);
}

bool OfflineDoorBook::hasList()
{
    // Until a fetch has stored every current event, a registration the
    // list lacks may simply not be stored yet.
    return m_offline.hasTriedList() && m_offline.refreshFailure().isEmpty() && !m_offline.events().isEmpty();
}

void OfflineDoorBook::findRegistration(const QString &visitorId, const GuestInfo &info,
                                       std::function<void(std::optional<OfflineRegistration>)> done)
{
    Async::startDetached(m_offline.findRegistration(visitorId, info, std::move(done)),
                         QStringLiteral("OfflineDoorBook@findRegistration"));
}

bool OfflineDoorBook::admitsEvent(const QString &eventId)
{
    return m_offline.admitsEvent(eventId);
}

QueuedCheckIn OfflineDoorBook::admit(const ScanResult &planned)
{
    return m_offline.admit(planned);
}

QList<QueuedCheckIn> OfflineDoorBook::waiting()
{
    if (m_offline.owner().isEmpty())
        return {};
    try {
        return m_offline.queue().waiting(m_offline.owner());
    } catch (const Failure &) {
        // An unreadable queue hides nothing here that the queue would send:
        // it cannot send either.
        return {};
    }
}
