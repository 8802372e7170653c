#pragma once

#include "entities/offline_registration.h"
#include "logging.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class EventService;
class GuestService;

// Fetches the door's local guest list: the account's current events, and
// for each the registrations that the guest search answers for an empty
// name. Reading and storing an answer runs on a worker thread.
class OfflineListSync
{
public:
    struct Outcome
    {
        // Every current event was stored.
        bool complete = false;
        QList<OfflineEvent> events;
        // Why not, in German, when not.
        QString failure;
        // The failure meant that the service could not be reached.
        bool unreachable = false;
    };

    // The queue's waiting entries are put on top of each stored event.
    OfflineListSync(QString listPath, QString queuePath);

    // Events no longer current leave the list; a list of another owner is
    // replaced. Without `personal`, only registration, event and status of
    // each registration are stored.
    QCoro::Task<Outcome> refresh(QString owner, bool personal);
    // A refresh under way stores nothing more; for a door that is retired
    // while a task may still resume on it.
    void stop() { m_stopped = true; }

private:
    struct EventOutcome
    {
        std::optional<OfflineEvent> event;
        QString failure;
        bool unreachable = false;
    };
    // One event's registrations, read and stored on a worker thread.
    QCoro::Task<EventOutcome> fetchEvent(QString owner, OfflineEvent wanted);

    QString m_listPath;
    QString m_queuePath;
    bool m_stopped = false;
    ClassLog log;
};
