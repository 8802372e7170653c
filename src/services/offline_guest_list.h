#pragma once

#include "entities/offline_registration.h"
#include "entities/queued_check_in.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LocalDatabase;

// The door's local copy of the registrations of the account's current
// events, in an SQLite file of its own (owner-only, write-ahead log). It
// tells the door each registration's event and status in every mode; with
// the offline mode on it also holds names and escorts, for admission.
// Offline check-ins and check-outs change it at once, so that a second scan
// of the same ticket is refused. A power cut may take its last changes; the
// queue keeps them on disk, and applyWaiting() puts them back at the start.
//
// Each instance is used by one thread (its connection belongs to the thread
// that opened it). The window only reads, one row by its key, and waits for
// no lock: readers of a write-ahead log are not held by a writer. The
// changes run on the door's store thread (OfflineStore); storing a
// downloaded event runs on a worker thread through storeSearchAnswer() with
// a connection of its own.
class OfflineGuestList
{
public:
    // How long the window's reads wait for a lock (a checkpoint or a
    // recovery, never a writer's transaction).
    static constexpr int kWindowBusyTimeoutMs = 10;

    explicit OfflineGuestList(QString path = defaultPath(), int busyTimeoutMs = 5000);
    ~OfflineGuestList();

    static QString defaultPath();
    const QString &path() const { return m_path; }

    // Whose list it is ("origin|email"); empty when there is none.
    QString owner();
    std::optional<OfflineRegistration> registration(const QString &visitorId);
    // The events kept, by their end date.
    QList<OfflineEvent> events();
    bool isEmpty();

    // The change of an offline check-in/out, written before it is shown.
    void applyChange(const QString &visitorId, const CheckInOutList &change, qint64 atMs);
    // The queue's waiting entries on top of the list again (after a power
    // cut took the list's last changes; applying one twice changes nothing).
    void applyWaiting(const QList<QueuedCheckIn> &waiting);
    // Events other than these (no longer current, or no longer listed) go,
    // with their registrations.
    void keepOnlyEvents(const QStringList &eventIds);
    // One registration found since the list was fetched, kept in it (with
    // names and escorts only where its event keeps them).
    void keepRegistration(const OfflineRegistration &registration);
    // Keeps only registration, event and status of every row (the offline
    // mode was turned off); rows so kept admit nobody offline.
    void forgetPersonalData();
    // Closes and deletes the file (logout, account switch).
    void deleteAll();
    // Closes the connection; the next use opens it again.
    void close();

    // Worker thread: reads one event's search answer and stores it in place
    // of that event's registrations, then applies the changes waiting in the
    // queue at `queuePath` on top, all in one write. The queue is read inside
    // that write, so an admission made meanwhile is either read there or
    // applies its change after it. A list of another owner is cleared first.
    // Fails on an unreadable answer or queue; nothing changes then.
    static OfflineEvent storeSearchAnswer(const QString &path, const QString &queuePath, const QString &owner,
                                          OfflineEvent event, const QByteArray &answer);

private:
    LocalDatabase &db();
    static void createTables(LocalDatabase &database);
    static void applyChange(LocalDatabase &database, const QString &visitorId, const CheckInOutList &change,
                            qint64 atMs);
    static void insertRegistration(LocalDatabase &database, const OfflineRegistration &registration, bool personal);

    QString m_path;
    int m_busyTimeoutMs;
    std::unique_ptr<LocalDatabase> m_db;
};
