#include "services/offline_list_sync.h"

#include "entities/failure.h"
#include "locator.h"
#include "services/check_in_queue.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "services/offline_guest_list.h"
#include "services/service_reachability.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QtConcurrent>

namespace {

struct StoreResult
{
    std::optional<OfflineEvent> event;
    QString failure;
};

} // namespace

OfflineListSync::OfflineListSync(QString listPath, CheckInQueue &queue)
    : m_listPath(std::move(listPath))
    , m_queue(queue)
{
    log.init(QStringLiteral("OfflineListSync"), QStringLiteral("initLog()"));
}

QCoro::Task<OfflineListSync::Outcome> OfflineListSync::refresh(QString owner)
{
    Outcome outcome;
    EventService &eventService = locate<EventService>();
    GuestService &guestService = locate<GuestService>();
    QList<Event> current;
    try {
        const QList<Event> events = co_await eventService.getEvents();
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
    outcome.complete = true;
    for (const Event &event : current) {
        currentIds.append(*event.id);
        OfflineEvent wanted;
        wanted.id = *event.id;
        wanted.name = event.displayName.value_or(QStringLiteral("Event ohne Namen"));
        wanted.endDate = event.endDate.value_or(0);
        wanted.fetchedAt = QDateTime::currentMSecsSinceEpoch();
        QByteArray answer;
        try {
            answer = co_await guestService.searchAnswer(wanted.id, QString());
        } catch (...) {
            outcome.complete = false;
            outcome.failure = failureDisplayText(std::current_exception());
            outcome.unreachable = ServiceReachability::isUnreachableFailure(std::current_exception());
            log.info(QStringLiteral("refresh(): ") + wanted.name + QStringLiteral(" not read: ") + outcome.failure);
            if (outcome.unreachable)
                break;
            continue;
        }
        // The changes still waiting stay on top of the fresh state.
        const QList<QueuedCheckIn> waiting = m_queue.waiting(owner);
        const QString path = m_listPath;
        // The worker's function is made apart from the co_await: g++ 12
        // destroys a capturing lambda written inside a co_await expression
        // twice, which releases the shared texts and bytes it copied (owner,
        // answer) under this frame's feet.
        const auto store = [path, owner, wanted, answer, waiting] {
            StoreResult result;
            try {
                result.event = OfflineGuestList::storeSearchAnswer(path, owner, wanted, answer, waiting);
            } catch (...) {
                result.failure = failureDisplayText(std::current_exception());
            }
            return result;
        };
        QFuture<StoreResult> storing = QtConcurrent::run(store);
        const StoreResult stored = co_await storing;
        if (!stored.event) {
            outcome.complete = false;
            outcome.failure = stored.failure;
            log.info(QStringLiteral("refresh(): ") + wanted.name + QStringLiteral(" not stored: ") + stored.failure);
            continue;
        }
        log.info(QStringLiteral("refresh(): %1: %2 of %3 registrations")
                     .arg(stored.event->name)
                     .arg(stored.event->kept)
                     .arg(stored.event->total));
        outcome.events.append(*stored.event);
    }
    if (outcome.complete) {
        OfflineGuestList list(m_listPath);
        list.keepOnlyEvents(currentIds);
    }
    co_return outcome;
}
