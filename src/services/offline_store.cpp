#include "services/offline_store.h"

#include "platform/local_database.h"

OfflineStore::OfflineStore(QString listPath, QString queuePath)
    : m_listPath(std::move(listPath))
    , m_queuePath(std::move(queuePath))
    , m_queue(m_queuePath)
    , m_list(m_listPath)
{
    // One thread that never ends: the connections belong to it.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

OfflineStore::~OfflineStore()
{
    // The connections close on the thread that opened them.
    m_pool.start([this] {
        m_queue.close();
        m_list.close();
    });
    m_pool.waitForDone();
}

QCoro::Task<AdmissionWrite> OfflineStore::admit(QueuedCheckIn entry)
{
    const auto write = [entry](CheckInQueue &queue, OfflineGuestList &) { return writeAdmission(queue, entry); };
    co_return co_await run(write);
}

QCoro::Task<> OfflineStore::applyToList(QueuedCheckIn entry)
{
    const auto apply = [entry](CheckInQueue &, OfflineGuestList &list) {
        try {
            list.applyChange(entry.visitorId, entry.change, entry.createdAt);
        } catch (const Failure &failure) {
            qWarning("OfflineStore: the list lags behind the queue until it is applied again: %s",
                     qPrintable(failure.displayText()));
        }
    };
    co_await run(apply);
}

QCoro::Task<OfflineStore::QueueView> OfflineStore::view(QString owner)
{
    const auto read = [owner](CheckInQueue &queue, OfflineGuestList &) { return readView(queue, owner); };
    co_return co_await run(read);
}

AdmissionWrite OfflineStore::writeAdmission(CheckInQueue &queue, QueuedCheckIn entry)
{
    AdmissionWrite written;
    written.entry = entry;
    try {
        queue.add(written.entry);
        written.outcome = AdmissionWrite::Outcome::Stored;
    } catch (const StorageFailure &failure) {
        written.reason = failure.displayText();
        written.diskFull = failure.kind() == StorageFailure::Kind::Full;
        // A failed sync may or may not have left the row on disk; a full
        // disk kept the commit from being written at all.
        if (!failure.atCommit() || written.diskFull)
            return written;
        written.outcome = AdmissionWrite::Outcome::Uncertain;
        // What the disk holds is read anew by the next use.
        queue.close();
    } catch (const Failure &failure) {
        written.reason = failure.displayText();
    }
    return written;
}

OfflineStore::QueueView OfflineStore::readView(CheckInQueue &queue, const QString &owner)
{
    QueueView view;
    try {
        view.waiting = queue.waiting(owner);
        view.conflicts = queue.conflicts(owner);
    } catch (const Failure &failure) {
        view.readable = false;
        // Shown in a sentence of its own: without "Exception: ".
        view.failure = failure.message().value_or(failure.displayText());
        view.waiting.clear();
        view.conflicts.clear();
        // Tried again at the next read.
        queue.close();
    }
    return view;
}
