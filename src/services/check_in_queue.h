#pragma once

#include "entities/queued_check_in.h"
#include "entities/selected_agency.h"

#include <QList>
#include <QString>

#include <memory>

class LocalDatabase;
class QSqlQuery;

// The durable queue of the check-ins and check-outs the door made offline,
// in an SQLite file of its own (owner-only, write-ahead log, every commit on
// disk), apart from the guest list: a logout deletes the list, but entries
// still waiting stay for the next sign-in of the same account. Entries are
// never removed while they wait. A confirmed entry keeps no name; the
// server's refusals (conflicts) keep theirs until the shift ends.
//
// Used by one thread at a time (its connection belongs to the thread that
// opened it): the door's store worker.
//
// Entries are kept per owner (server and e-mail) and agency: the server
// takes a check-in only under the agency of its event, so an entry waits
// until its agency is selected again. Entries without an agency (admitted
// while the door did not know it, or stored by a build before agencies were
// kept) belong to the agency the door reads next for their owner.
class CheckInQueue
{
public:
    // The waiting entries of one agency other than the selected one.
    struct AgencyBacklog
    {
        SelectedAgency agency;
        int count = 0;
    };

    explicit CheckInQueue(QString path = defaultPath());
    ~CheckInQueue();

    static QString defaultPath();
    const QString &path() const { return m_path; }

    // Written before its panel shows, as one transaction; `entry.seq` is
    // set.
    void add(QueuedCheckIn &entry);
    // The server's refusals of this owner's entries, oldest first.
    QList<QueuedCheckIn> conflicts(const QString &owner);
    // The end of this owner's shift: its confirmed entries and conflicts
    // go; what waits stays.
    void endShift(const QString &owner);
    // The entries of this owner still waiting, oldest first, of every
    // agency.
    QList<QueuedCheckIn> waiting(const QString &owner);
    int waitingCount(const QString &owner);
    // The same for one agency; entries without an agency count as its own.
    QList<QueuedCheckIn> waiting(const QString &owner, const QString &agencyId);
    int waitingCount(const QString &owner, const QString &agencyId);
    // What waits of this owner for other agencies, in the order they were
    // first admitted.
    QList<AgencyBacklog> waitingElsewhere(const QString &owner, const QString &agencyId);
    // Entries of this owner without an agency become this agency's.
    void claimUnassigned(const QString &owner, const SelectedAgency &agency);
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
    // Adds the agency columns to a file of a build before agencies were
    // kept; its rows stay, without an agency.
    void addAgencyColumns();
    QList<QueuedCheckIn> readEntries(QSqlQuery &query, const QString &owner, QueuedCheckIn::State state);
    static QList<CheckInOutGuest> personsFromJson(const QByteArray &json);

    QString m_path;
    std::unique_ptr<LocalDatabase> m_db;
};
