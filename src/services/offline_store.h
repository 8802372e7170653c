#pragma once

#include "engine/door/door_ports.h"
#include "entities/queued_check_in.h"
#include "services/check_in_queue.h"
#include "services/offline_guest_list.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

// The door's writes to its queue and local list, and every read of the
// queue, on one thread of their own, one job after the other: a locked file
// or a slow disk holds that thread, never the window. The thread keeps its
// own connections to both files.
//
// The queue decides an admission: its entry is one transaction in one file,
// and the panel shows once it is written. The list's change follows as the
// next job; until then, and should it fail, the door counts the queue's
// waiting entries on top of what the list says, and puts them back on top
// of the list at the next start and at every refresh (applying one twice
// changes nothing).
class OfflineStore
{
public:
    // What the queue holds of one owner, as the window shows it.
    struct QueueView
    {
        // False when the queue's file cannot be read: what waits is unknown.
        bool readable = true;
        QString failure;
        // Every agency's, oldest first.
        QList<QueuedCheckIn> waiting;
        QList<QueuedCheckIn> conflicts;
    };

    OfflineStore(QString listPath, QString queuePath);
    ~OfflineStore();
    OfflineStore(const OfflineStore &) = delete;
    OfflineStore &operator=(const OfflineStore &) = delete;

    const QString &listPath() const { return m_listPath; }
    const QString &queuePath() const { return m_queuePath; }

    // Writes the entry to the queue.
    QCoro::Task<AdmissionWrite> admit(QueuedCheckIn entry);
    // Then its change to the list; a failure is logged: the queue has it.
    QCoro::Task<> applyToList(QueuedCheckIn entry);
    // Reads the queue; an unreadable one is named, not thrown.
    QCoro::Task<QueueView> view(QString owner);

    // Runs `work(queue, list)` on the store's thread; what it returns (or
    // throws) reaches the awaiting task on its own thread.
    template<typename Work>
    auto run(const Work &work) -> QCoro::Task<std::invoke_result_t<const Work &, CheckInQueue &, OfflineGuestList &>>;

    // Blocks until every job handed to the store has run.
    void waitForDone() { m_pool.waitForDone(); }

    // The work of admit() and view(), on the calling thread.
    static AdmissionWrite writeAdmission(CheckInQueue &queue, QueuedCheckIn entry);
    static QueueView readView(CheckInQueue &queue, const QString &owner);

private:
    QString m_listPath;
    QString m_queuePath;
    // Only ever touched on the pool's one thread.
    CheckInQueue m_queue;
    OfflineGuestList m_list;
    QThreadPool m_pool;
};

namespace OfflineStoreDetail {

template<typename Kept> struct Done
{
    std::optional<Kept> value;
    std::exception_ptr error;
};

// Only the future is a parameter of the coroutine: the work (a closure with
// captures) stays out of coroutine frames and co_await expressions.
template<typename Result, typename Kept> QCoro::Task<Result> awaitDone(QFuture<Done<Kept>> future)
{
    Done<Kept> done = co_await future;
    if (done.error)
        std::rethrow_exception(done.error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*done.value);
}

} // namespace OfflineStoreDetail

// The work is taken by reference and copied here. Callers name it before
// the co_await: GCC 12 destroys a temporary closure inside a co_await
// expression twice, which one holding a copied string does not survive.
template<typename Work>
auto OfflineStore::run(const Work &work)
    -> QCoro::Task<std::invoke_result_t<const Work &, CheckInQueue &, OfflineGuestList &>>
{
    using Result = std::invoke_result_t<const Work &, CheckInQueue &, OfflineGuestList &>;
    using Kept = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    using Done = OfflineStoreDetail::Done<Kept>;
    QFuture<Done> future = QtConcurrent::run(&m_pool, [this, work]() {
        Done done;
        try {
            if constexpr (std::is_void_v<Result>) {
                work(m_queue, m_list);
                done.value.emplace();
            } else {
                done.value.emplace(work(m_queue, m_list));
            }
        } catch (...) {
            done.error = std::current_exception();
        }
        return done;
    });
    return OfflineStoreDetail::awaitDone<Result, Kept>(std::move(future));
}
