#include "services/offline_door_book.h"

#include "platform/async.h"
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

void OfflineDoorBook::admit(const ScanResult &planned, std::function<void(AdmissionWrite)> done)
{
    m_offline.admit(planned, std::move(done));
}

QList<QueuedCheckIn> OfflineDoorBook::waiting()
{
    // As last read on the store's thread; an unreadable queue hides nothing
    // here that it would send: it cannot send either.
    return m_offline.waitingEntries();
}
