#pragma once

#include "entities/guest_info.h"
#include "entities/offline_registration.h"
#include "entities/queued_check_in.h"
#include "entities/selected_agency.h"
#include "logging.h"
#include "services/check_in_queue.h"

#include "engine/door/door_ports.h"

#include <QCoroTask>
#include <functional>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class AgencySelection;
class OfflineGuestList;
class OfflineStore;
class OfflineListSync;
class QTimer;
class QueueSender;
struct ScanResult;

// The door's local guest list and offline mode. While somebody is signed in
// it keeps the local list (after sign-in, every 5 minutes while the service
// answers, and on demand), which tells the door each registration's event
// and status. While "Offline-Betrieb" is "Bei Verbindungsausfall" the list
// also holds names and escorts, and the door admits from it while the
// service cannot be reached, keeps the
// admissions in the durable queue and sends them, in order, once the service
// answers again (any call, or the probe every 10 s), and after a run that
// got no verdict, again after the sender's pause. Refusals of queued
// entries are the shift's conflicts.
//
// The list is deleted at logout, at an account switch and when a sign-in
// of another account replaces it. Queue entries are never dropped: they wait
// for the next sign-in of the account that made them, with the agency that
// was selected when they were made.
class OfflineDoor : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 5 * 60 * 1000;
    static constexpr int kProbeIntervalMs = 10 * 1000;

    OfflineDoor();
    ~OfflineDoor() override;

    // Somebody is signed in: the list is kept.
    bool keepsList() const { return !m_owner.isEmpty(); }
    // The mode is on and somebody is signed in: the door admits offline.
    bool isActive() const;
    // Whose list and queue entries these are ("origin|email"); empty while
    // nobody is signed in.
    const QString &owner() const { return m_owner; }
    // The last call found no service.
    static bool isServiceUnreachable();

    // The local list.
    QList<OfflineEvent> events();
    // When the list was fetched (its oldest event); none without a list.
    std::optional<QDateTime> listStand();
    // The events whose registrations did not fit into the one page the
    // search answers: the list lacks some of their guests.
    QList<OfflineEvent> incompleteEvents();
    bool isRefreshing() const { return m_refreshing; }
    // A fetch of the list has ended since the sign-in, stored or not.
    bool hasTriedList() const { return m_listTried; }
    // Why the last refresh did not complete; empty when it did.
    const QString &refreshFailure() const { return m_refreshFailure; }
    // Fetches the list now ("Offline-Liste aktualisieren"); a refresh under
    // way is not started twice.
    QCoro::Task<> refreshList();

    // The registration a ticket names: the path segment after "/checkin/"
    // of its address, as the service's own guest page uses it. Empty when
    // the text has none.
    static QString registrationIdOfTicket(const QString &ticketText);
    std::optional<OfflineRegistration> registration(const QString &visitorId);
    // A registration the list lacks (new since the list was fetched): the
    // guest search of each current event, by the guest's name as the server
    // answered it. Kept in the list when found; `done` gets it, or none.
    QCoro::Task<> findRegistration(QString visitorId, GuestInfo info,
                                   std::function<void(std::optional<OfflineRegistration>)> done);

    // Whether this door admits guests of that event without a question: the
    // events chosen in the settings, or, where none is chosen, the events
    // that are running. A choice none of whose events is current any more
    // counts as none.
    bool admitsEvent(const QString &eventId);
    // Whether the door's events are its own choice rather than the running
    // events.
    bool hasChosenEvents();

    // Writes an offline check-in/out, planned like an online one, to the
    // queue and the local list on the store's thread before anything is
    // shown; `done` gets what became of it (nothing is admitted when the
    // queue does not hold it).
    void admit(const ScanResult &planned, std::function<void(AdmissionWrite)> done);

    // The entries of the signed-in account waiting for the selected agency
    // (all of them while it is not known), as the queue was last read.
    int waitingCount();
    // The entries of the signed-in account that the server does not have
    // yet, oldest first, with those whose write had an unknown outcome.
    QList<QueuedCheckIn> waitingEntries() const;
    // The queue's file could not be read at its last read: what waits is
    // unknown. Its failure's text.
    bool isQueueUnreadable() const;
    const QString &queueFailure() const;
    // Reads the queue anew (counts, conflicts, the outcome of an uncertain
    // write), then signals queueChanged.
    QCoro::Task<> reloadQueue();
    // The agency selected on the server, as last read (before each run of
    // the queue and each switch); none until read.
    std::optional<SelectedAgency> agency() const;
    // What waits for the account's other agencies: sent once that agency is
    // selected again.
    QList<CheckInQueue::AgencyBacklog> waitingElsewhere();
    // The refusals of queued entries in this shift, oldest first; kept with
    // the queue, so that they are listed after a restart too.
    const QList<QueuedCheckIn> &conflicts() const { return m_conflicts; }
    // Sends the waiting entries of the signed-in account now.
    QCoro::Task<> sendQueue();

    // Before a switch to another account (agency) is asked of the server:
    // entries without an agency are kept for the one still selected (which
    // is read for that; fails when it cannot be), and nothing more of the
    // queue goes out until the selection is read again.
    QCoro::Task<> accountSwitchStarting();
    // Another account of the same sign-in: its list is fetched anew, and
    // what waits for its agency is sent.
    void accountSwitched();
    // The server did not switch: what waits goes on (a run reads the
    // selection first).
    void accountSwitchFailed();

    // Stops the timers and listens to nothing any more: the registry of a
    // test dropped this instance, which must not act beside the next one.
    void retire();

    // Tests: shorter intervals (0 restores them).
    static void setIntervalsForTests(int refreshMs, int probeMs);
    // Tests and benchmarks: the window's reader of the list, and a
    // connection of the calling thread to the queue (the door's own runs on
    // its store thread).
    OfflineGuestList &guestList() { return *m_list; }
    CheckInQueue &queue() { return *m_queue; }
    OfflineStore &store() { return *m_store; }

Q_SIGNALS:
    // The mode or the sign-in changed.
    void activeChanged();
    void listChanged();
    void refreshingChanged();
    void queueChanged();
    void conflictFound(const QueuedCheckIn &entry);
    // A queued check-in the server stored, with its answer's name badge path.
    void admissionStored(const QueuedCheckIn &entry, const QString &labelPath);
    void reachabilityChanged(bool reachable);

private:
    void onAuthEvent(bool loggedIn);
    void onModeChanged();
    void onReachabilityChanged(bool reachable);
    void start();
    void stop();
    void deleteList();
    QCoro::Task<> dropList();
    // The end of this owner's shift in the queue: confirmed entries and
    // conflicts go; the file too when nothing waits.
    QCoro::Task<> endShift(QString owner);
    QCoro::Task<> admitStored(QueuedCheckIn entry, std::function<void(AdmissionWrite)> done);
    QCoro::Task<> applyWaitingToList();
    QCoro::Task<> forgetPersonalData();
    // The list changed: what was read of it is read anew.
    void forgetReads();
    void probe();
    void sendQueueAfterSwitch();
    static QString ownerOf(const QString &origin, const QString &email);

    std::unique_ptr<OfflineStore> m_store;
    std::unique_ptr<OfflineGuestList> m_list;
    std::unique_ptr<CheckInQueue> m_queue;
    std::unique_ptr<AgencySelection> m_agencies;
    std::unique_ptr<OfflineListSync> m_sync;
    std::unique_ptr<QueueSender> m_sender;
    QTimer *m_refreshTimer;
    QTimer *m_probeTimer;
    // The next try of a queue run that stopped without a verdict.
    QTimer *m_retryTimer;
    // Whose list and queue entries these are; empty while nobody is signed in.
    QString m_owner;
    bool m_refreshing = false;
    bool m_listTried = false;
    bool m_retired = false;
    // Drops of the list handed to the store's thread and not yet done.
    int m_listDrops = 0;
    bool m_sending = false;
    // A switch came while a run was under way: the next agency's run
    // follows it.
    bool m_sendAfterRun = false;
    QString m_refreshFailure;
    QList<QueuedCheckIn> m_conflicts;
    // The queue as last read on the store's thread.
    bool m_queueReadable = true;
    QString m_queueFailure;
    QList<QueuedCheckIn> m_waiting;
    // Admissions whose commit failed at the disk's sync: counted as
    // admitted until the queue, read anew, tells whether it holds them.
    QList<QueuedCheckIn> m_uncertain;
    // The last registration read: one scan asks for it several times.
    // Dropped at every change of the list.
    std::optional<std::pair<QString, std::optional<OfflineRegistration>>> m_lastRead;
    // The list's events: every scan asks which the door admits. Dropped
    // with the last read.
    std::optional<QList<OfflineEvent>> m_events;
    ClassLog log;
};
