/*
 * Copies the account's offered events into the door's local guest list, one event after the other.
 * refresh() reads the events and hands each to fetchEvent(), which downloads its search answer and
 * has a worker thread store it. Once every event is stored, refresh() removes those no longer
 * offered. m_stopped is checked ahead of each download and each write, so a stopped sync begins no
 * new one.
 */
#include "services/offline_list_sync.h"

#include "entities/failure.h"
#include "locator.h"
#include "platform/memory_policy.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "services/offline_guest_list.h"
#include "services/service_reachability.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QtConcurrent>

OfflineListSync::OfflineListSync(QString listPath, QString queuePath)
    : m_listPath(std::move(listPath))
    , m_queuePath(std::move(queuePath))
{
    log.init(QStringLiteral("OfflineListSync"), QStringLiteral("initLog()"));
}

// The parameters are taken by value because the coroutine outlives the arguments of its call. A
// failure to read the events returns before anything is written, so the list on disk stays as it
// was.
QCoro::Task<OfflineListSync::Outcome> OfflineListSync::refresh(QString owner, bool personal)
{
    Outcome outcome;
    EventService &eventService = locate<EventService>();
    QList<Event> current;
    try {
        const QList<Event> events = co_await eventService.getEvents();
        // One time for the whole loop, so that every event is judged against the same moment.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const Event &event : events) {
            if (event.id && event.isOffered(now))
                current.append(event);
        }
    } catch (...) {
        outcome.failure = failureDisplayText(std::current_exception());
        outcome.unreachable = ServiceReachability::isUnreachableFailure(std::current_exception());
        log.info(QStringLiteral("refresh(): events not read: ") + outcome.failure);
        co_return outcome;
    }

    QStringList currentIds;
    // Holds until an event fails. With no current event it stays true, and the removal below then
    // runs with an empty list of ids, which clears every stored event.
    outcome.complete = true;
    for (const Event &event : current) {
        currentIds.append(*event.id);
        OfflineEvent wanted;
        wanted.id = *event.id;
        wanted.name = event.displayName.value_or(QStringLiteral("Event ohne Namen"));
        // An event that does not use its dates runs all the time.
        const bool dated = event.useDate.value_or(false);
        // Without useDate both dates become 0 even where the event carries some: a startDate of
        // 1000 with useDate unset is stored as 0.
        wanted.startDate = dated ? event.startDate.value_or(0) : 0;
        wanted.endDate = dated ? event.endDate.value_or(0) : 0;
        wanted.personal = personal;
        if (m_stopped)
            break;
        const EventOutcome fetched = co_await fetchEvent(owner, wanted);
        if (fetched.event) {
            outcome.events.append(*fetched.event);
            continue;
        }
        outcome.complete = false;
        outcome.failure = fetched.failure;
        outcome.unreachable = fetched.unreachable;
        // The remaining events need the same service, so they are not tried. After any other
        // failure the loop goes on, and the outcome keeps the text of the last event that failed.
        if (outcome.unreachable)
            break;
    }
    if (outcome.complete && !m_stopped) {
        // A write: off the window's thread, on a connection of its own.
        QFuture<QString> pruning = QtConcurrent::run([path = m_listPath, currentIds] {
            try {
                // Opened inside the task, since a list's connection belongs to the thread that
                // opened it. The task captures copies only and does not touch this object.
                OfflineGuestList list(path);
                list.keepOnlyEvents(currentIds);
                return QString();
            } catch (const Failure &failure) {
                return failure.displayText();
            }
        });
        // A failed removal is logged and leaves the outcome complete: the current events are
        // stored, and the next complete refresh tries the removal again.
        if (const QString failure = co_await pruning; !failure.isEmpty())
            log.info(QStringLiteral("refresh(): events no longer current not removed: ") + failure);
    }
    co_return outcome;
}

QCoro::Task<OfflineListSync::EventOutcome> OfflineListSync::fetchEvent(QString owner, OfflineEvent wanted)
{
    EventOutcome outcome;
    // Taken before the request, so the stored time is never later than the answer it belongs to.
    wanted.fetchedAt = QDateTime::currentMSecsSinceEpoch();
    QByteArray answer;
    try {
        answer = co_await locate<GuestService>().searchAnswer(wanted.id, QString());
    } catch (...) {
        outcome.failure = failureDisplayText(std::current_exception());
        outcome.unreachable = ServiceReachability::isUnreachableFailure(std::current_exception());
    }
    if (!outcome.failure.isEmpty()) {
        log.info(QStringLiteral("refresh(): ") + wanted.name + QStringLiteral(" not read: ") + outcome.failure);
        co_return outcome;
    }
    // stop() may have been called during the download; the answer is then dropped before a worker
    // gets it. A storing task that has already started runs to its end.
    if (m_stopped) {
        outcome.failure = QStringLiteral("beendet");
        co_return outcome;
    }
    const QString path = m_listPath;
    const QString queuePath = m_queuePath;
    // The answer moves to the worker, which also frees it.
    QFuture<EventOutcome> storing = QtConcurrent::run([path, queuePath, owner, wanted, answer = std::move(answer)] {
        EventOutcome stored;
        try {
            stored.event = OfflineGuestList::storeSearchAnswer(path, queuePath, owner, wanted, answer);
        } catch (...) {
            stored.failure = failureDisplayText(std::current_exception());
        }
        return stored;
    });
    // Replaces the whole outcome. A storing failure leaves unreachable false, so refresh() goes on
    // with the next event.
    outcome = co_await storing;
    // The answer and its registrations are gone with the worker's task.
    if (outcome.event && outcome.event->total >= MemoryPolicy::kLargeList)
        MemoryPolicy::releaseFreedMemory();
    if (outcome.event) {
        log.info(QStringLiteral("refresh(): %1: %2 of %3 registrations")
                     .arg(outcome.event->name)
                     .arg(outcome.event->kept)
                     .arg(outcome.event->total));
    } else {
        log.info(QStringLiteral("refresh(): ") + wanted.name + QStringLiteral(" not stored: ") + outcome.failure);
    }
    co_return outcome;
}
