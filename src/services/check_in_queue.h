#pragma once

#include "entities/queued_check_in.h"

#include <QList>
#include <QString>

#include <memory>

class LocalDatabase;

// The durable queue of the check-ins and check-outs the door made offline,
// in an SQLite file of its own (owner-only, write-ahead log, every commit on
// disk), apart from the guest list: a logout deletes the list, but entries
// still waiting stay for the next sign-in of the same account. Entries are
// never removed while they wait.
class CheckInQueue
{
public:
    explicit CheckInQueue(QString path = defaultPath());
    ~CheckInQueue();

    static QString defaultPath();
    const QString &path() const { return m_path; }

    // Written before its panel shows; `entry.seq` is set.
    void add(QueuedCheckIn &entry);
    // The entries of this owner still waiting, oldest first.
    QList<QueuedCheckIn> waiting(const QString &owner);
    int waitingCount(const QString &owner);
    // Counted before the request goes out, so that an answer lost (or a
    // crash) leads to a read of the registration before anything is sent
    // again.
    void markAttempted(qint64 seq);
    void markSent(qint64 seq);
    void markConflict(qint64 seq, const QString &message);
    // Deletes the file when no entry of anybody waits (logout).
    void deleteIfDone();
    // Closes the connection; the next use opens it again.
    void close();

private:
    LocalDatabase &db();
    static QList<CheckInOutGuest> personsFromJson(const QByteArray &json);

    QString m_path;
    std::unique_ptr<LocalDatabase> m_db;
};
