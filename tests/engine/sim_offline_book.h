#pragma once

#include "engine/door/door_ports.h"
#include "sim_event_server.h"

#include <QHash>
#include <QList>
#include <QSet>

// The door's local list and durable queue in the simulation. The list is a
// copy of the server's truth taken at each refresh, with this door's queued
// admissions on top; the queue is sent by the scheduler.
class SimOfflineBook final : public DoorOfflineBook
{
public:
    explicit SimOfflineBook(SimEventServer &server);

    bool active = false;
    // The door heard "no service" since the network went down.
    bool unreachableSeen = false;
    // The next admission finds the disk full.
    bool diskFull = false;
    QSet<QString> excludedEvents;
    // Called at each admission; clears `fresh` when the server may still
    // change the registration on its own (a call the door no longer waits for).
    std::function<void(const QString &visitorId, bool &fresh)> checkAdmission;

    void refresh();
    QList<QueuedCheckIn> &queue() { return m_queue; }
    // Whether the entry was admitted on a list that showed the server's
    // truth of its registration (a conflict of such an entry is a fault).
    bool wasFresh(qint64 seq) const { return m_fresh.contains(seq); }

    bool isActive() override { return active; }
    bool isServiceKnownUnreachable() override { return !m_server.isNetworkUp() && unreachableSeen; }
    // The simulation's tickets are all of its one service.
    bool isServiceTicket(const QString &ticket) override { return ticket.startsWith(QStringLiteral("https://sim.test/")); }
    std::optional<OfflineRegistration> registration(const QString &visitorId) override;
    bool hasList() override { return !m_list.isEmpty(); }
    // The simulated list holds every registration of the server: none is
    // found that it lacks.
    void findRegistration(const QString &, const GuestInfo &,
                          std::function<void(std::optional<OfflineRegistration>)> done) override
    {
        done(std::nullopt);
    }
    bool admitsEvent(const QString &eventId) override { return !excludedEvents.contains(eventId); }
    void admit(const ScanResult &planned, std::function<void(AdmissionWrite)> done) override;
    QList<QueuedCheckIn> waiting() override;
    // The waiting entries of one registration.
    QList<QueuedCheckIn> waitingFor(const QString &visitorId);

private:
    QueuedCheckIn store(const ScanResult &planned);

    SimEventServer &m_server;
    QHash<QString, SimEventServer::Registration> m_list;
    QList<QueuedCheckIn> m_queue;
    QSet<qint64> m_fresh;
    qint64 m_nextSeq = 0;
};
