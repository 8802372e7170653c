#pragma once

#include "entities/queued_check_in.h"
#include "logging.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <optional>

class AgencySelection;
class OfflineStore;
class CheckInService;

// Sends the door's queue of offline check-ins to the server, oldest first,
// one at a time. An entry is marked sent only after the server's 2xx
// answer. An entry that went out before without an answer (or when the app
// died) is confirmed by reading the registration first: only persons the
// server does not have in the wanted state yet are sent, so nothing goes
// twice. Only the service's own refusal (ServiceRefusalFailure) is a
// conflict; any other failure (no connection, a 5xx, 408, 429, a redirect, a
// page that is not the service's, an unreadable answer) stops the run and
// leaves that entry and the rest waiting, to be tried again after a pause
// that grows with each failed run (RetryPause). While a Retry-After the
// server sent has not passed, a run sends nothing, whoever starts it.
//
// The server takes a check-in only under the agency of its event, so a run
// first reads which agency is selected and sends only that agency's
// entries; entries without an agency become its own. A switch during the
// run stops it before the next entry.
class QueueSender
{
public:
    struct Outcome
    {
        int sent = 0;
        // The entries the server stored, in the queue's order, with the name
        // badge path of each answer ("" for none).
        QList<QPair<QueuedCheckIn, QString>> stored;
        QList<QueuedCheckIn> conflicts;
        // The run stopped at an entry whose call got no answer of the
        // service (or the sign-in expired); that entry and the rest wait.
        bool stopped = false;
        QString stopReason;
        // When the run should be tried again; none after a run that did not
        // stop, or that stopped at an expired sign-in (the next sign-in
        // sends the queue).
        std::optional<std::chrono::milliseconds> retryIn;
    };

    // The queue is read and written on the store's thread.
    QueueSender(OfflineStore &store, AgencySelection &agencies);

    // Fails only when the queue's file cannot be written.
    QCoro::Task<Outcome> sendWaiting(QString owner);

private:
    enum class Step { Sent, Conflict, Stop };
    struct Sent
    {
        Step step = Step::Stop;
        // Why it was refused or stopped.
        QString message;
        // A stop that a later try may get past, and the answer's Retry-After.
        bool retry = false;
        QByteArray retryAfter;
        // Sent: the answer's name badge path.
        QString labelPath;
    };
    QCoro::Task<Sent> send(QueuedCheckIn entry);
    // A failure that got no verdict of the service.
    static Sent stopAfter(std::exception_ptr failure, const QString &message);
    void stop(Outcome &outcome, const Sent &sent);

    OfflineStore &m_store;
    AgencySelection &m_agencies;
    // Runs that stopped one after another for a retry.
    int m_failedRuns = 0;
    // Set when the server asked for a pause: no call before it ends.
    std::optional<QDeadlineTimer> m_notBefore;
    ClassLog log;
};
