/*
 * Lets a door go on admitting while the service cannot be reached: a guest list on disk answers
 * lookups, admissions go into a queue on disk, and the queue is sent once the service answers.
 * Disk changes run as jobs of the store, while members here mirror the queue and cache the last
 * reads of the list. Timers, sign-in events, the offline mode and reachability start the
 * coroutines. The account may change while one of them is suspended, so they copy m_owner first
 * and compare it before touching the mirrored state. retire() ends an instance and closes its
 * files before another takes over.
 */
#include "services/offline_door.h"

#include "engine/door/scan_pipeline.h"

#include "entities/failure.h"
#include "entities/guest.h"
#include "entities/scan_result.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "services/account_api_service.h"
#include "services/agency_selection.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/check_in_api_service.h"
#include "services/check_in_queue.h"
#include "services/guest_service.h"
#include "services/offline_guest_list.h"
#include "services/offline_list_sync.h"
#include "services/offline_settings.h"
#include "services/offline_store.h"
#include "services/queue_sender.h"
#include "services/scan_outcome_text.h"
#include "services/service_reachability.h"

#include <QFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// The periods of the refresh and probe timers. The constructor reads them once, so a later change
// does not reach a door that is already built.
struct Intervals
{
    int refreshMs = OfflineDoor::kRefreshIntervalMs;
    int probeMs = OfflineDoor::kProbeIntervalMs;
};

// One set for the whole process, returned by reference so that setIntervalsForTests() changes what
// the next constructor reads.
Intervals &intervals()
{
    static Intervals values;
    return values;
}

} // namespace

// The store has to be initialised before the list, the queue, the sync and the sender: they take
// their paths from it or keep working through it. The agency selection must likewise exist before
// the sender.
OfflineDoor::OfflineDoor()
    : m_store(std::make_unique<OfflineStore>(OfflineGuestList::defaultPath(), CheckInQueue::defaultPath()))
    , m_list(std::make_unique<OfflineGuestList>(m_store->listPath(), OfflineGuestList::kWindowBusyTimeoutMs))
    , m_queue(std::make_unique<CheckInQueue>(m_store->queuePath()))
    , m_agencies(std::make_unique<AgencySelection>(locate<AccountApiService>()))
    , m_sync(std::make_unique<OfflineListSync>(m_store->listPath(), m_store->queuePath()))
    , m_sender(std::make_unique<QueueSender>(*m_store, *m_agencies))
    , m_refreshTimer(new QTimer(this))
    , m_probeTimer(new QTimer(this))
    , m_retryTimer(new QTimer(this))
{
    log.init(QStringLiteral("OfflineDoor"), QStringLiteral("initLog()"));
    m_refreshTimer->setInterval(intervals().refreshMs);
    m_probeTimer->setInterval(intervals().probeMs);
    // A tick is skipped while the service is gone; probe() does the asking then, at its own
    // interval.
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        if (keepsList() && !isServiceUnreachable())
            Async::startDetached(refreshList(), QStringLiteral("OfflineDoor@refresh"));
    });
    connect(m_probeTimer, &QTimer::timeout, this, &OfflineDoor::probe);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this,
            [this] { Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@retry")); });
    // Queued, so the handler runs from the event loop after the code that emitted the event has
    // returned, and reads the sign-in account as it stands then.
    connect(&AuthService::authStream(), &AuthEventStream::authEvent, this, &OfflineDoor::onAuthEvent,
            Qt::QueuedConnection);
    connect(&OfflineSettings::instance(), &OfflineSettings::modeChanged, this, &OfflineDoor::onModeChanged);
    connect(&ServiceReachability::instance(), &ServiceReachability::reachabilityChanged, this,
            &OfflineDoor::onReachabilityChanged);

    // Built for the check-in screen, so somebody is signed in.
    const SignInAccount account = locate<AuthTokenService>().signInAccount();
    // Empty when the sign-in lacks an origin or an e-mail address. start() is then not scheduled
    // here; a later sign-in event calls it.
    m_owner = ownerOf(account.origin, account.email);
    if (!m_owner.isEmpty())
        QTimer::singleShot(0, this, &OfflineDoor::start);
}

// Defaulted here, where the includes make the types behind the unique_ptr members complete, as
// their deletion requires.
OfflineDoor::~OfflineDoor() = default;

// The key that ties queue entries to an account. Trimming and lower-casing make " Ab " and "ab" at
// origin "o" the same owner, "o|ab". The rest of the class reads an empty key as nobody signed in.
QString OfflineDoor::ownerOf(const QString &origin, const QString &email)
{
    if (origin.isEmpty() || email.trimmed().isEmpty())
        return {};
    return origin + QLatin1Char('|') + email.trimmed().toLower();
}

// Whether guests may be admitted offline. When this is false for a known account, its waiting
// entries are still sent and a list without names may still be kept.
bool OfflineDoor::isActive() const
{
    return !m_owner.isEmpty() && OfflineSettings::instance().isAutomatic();
}

bool OfflineDoor::isServiceUnreachable()
{
    return !ServiceReachability::instance().isReachable();
}

void OfflineDoor::onAuthEvent(bool loggedIn)
{
    if (!loggedIn) {
        log.info(QStringLiteral("onAuthEvent(): logout: the list goes, waiting entries stay"));
        stop();
        // Copied before it is cleared: endShift() needs the owner of the shift that ends, while
        // coroutines still suspended must find m_owner changed.
        const QString owner = m_owner;
        m_owner.clear();
        m_listTried = false;
        deleteList();
        m_conflicts.clear();
        m_waiting.clear();
        m_uncertain.clear();
        m_queueReadable = true;
        m_queueFailure.clear();
        Async::startDetached(endShift(owner), QStringLiteral("OfflineDoor@endShift"));
        emit activeChanged();
        emit queueChanged();
        return;
    }
    const SignInAccount account = locate<AuthTokenService>().signInAccount();
    const QString owner = ownerOf(account.origin, account.email);
    // The same account signing in again keeps its list and the mirrored queue; only another owner
    // starts from nothing.
    if (owner != m_owner) {
        m_conflicts.clear();
        m_waiting.clear();
        m_uncertain.clear();
        deleteList();
        m_listTried = false;
    }
    m_owner = owner;
    emit activeChanged();
    emit queueChanged();
    start();
}

void OfflineDoor::onModeChanged()
{
    log.info(QStringLiteral("onModeChanged(): ") + OfflineSettings::modeText(OfflineSettings::instance().mode()));
    if (isActive()) {
        // Names and escorts are fetched for offline admission.
        start();
    } else {
        // Only the probe stops here. The refresh timer runs on, because the list is still kept up
        // to date in this mode.
        m_probeTimer->stop();
        // The list stays for the door's checks, without names.
        forgetReads();
        Async::startDetached(forgetPersonalData(), QStringLiteral("OfflineDoor@forgetPersonalData"));
    }
    emit activeChanged();
}

// May be called repeatedly, as sign-in and mode changes do: sendQueue() and refreshList() return
// at once when a run of theirs is under way, and starting a running timer only restarts its
// interval.
void OfflineDoor::start()
{
    if (m_owner.isEmpty())
        return;
    // Entries of this account left by a crash go out whatever the mode.
    Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
    Async::startDetached(reloadQueue(), QStringLiteral("OfflineDoor@reloadQueue"));
    Async::startDetached(applyWaitingToList(), QStringLiteral("OfflineDoor@applyWaiting"));
    m_refreshTimer->start();
    // The signal comes only with a change. If the service was gone before this call, nothing else
    // would start the probe.
    if (isActive() && isServiceUnreachable())
        m_probeTimer->start();
    Async::startDetached(refreshList(), QStringLiteral("OfflineDoor@refresh"));
}

// The retry timer is left alone: should it fire after a logout, sendQueue() finds no owner and
// returns. retire() stops it itself.
void OfflineDoor::stop()
{
    m_refreshTimer->stop();
    m_probeTimer->stop();
}

// Closes the window's connection first and leaves the removal of the file to the store's thread.
// Until dropList() has finished, m_listDrops keeps events() and registration() from opening the
// file again.
void OfflineDoor::deleteList()
{
    forgetReads();
    // A counter and not a flag, since deletions can overlap: with two under way it is 2, and after
    // the first has finished it is 1, so reads stay blocked until the second is done too.
    ++m_listDrops;
    m_list->close();
    Async::startDetached(dropList(), QStringLiteral("OfflineDoor@deleteList"));
    m_refreshFailure.clear();
    emit listChanged();
}

QCoro::Task<> OfflineDoor::dropList()
{
    // On the store's thread, whose connection closes first; a refresh waits
    // for it (refreshList()).
    const auto drop = [](CheckInQueue &, OfflineGuestList &list) { list.deleteAll(); };
    try {
        co_await m_store->run(drop);
    } catch (const Failure &failure) {
        log.info(QStringLiteral("dropList(): ") + failure.displayText());
    } catch (...) {
        log.info(QStringLiteral("dropList(): the list was not deleted"));
    }
    // Reached after a failed deletion as well, because both handlers above fall through to it.
    // Without that, one failure would leave the list unreadable for as long as this door exists.
    --m_listDrops;
    forgetReads();
    emit listChanged();
}

// Takes the owner by value, because callers clear or replace m_owner while this is suspended.
// Entries still waiting are not lost: the file goes only when deleteIfDone() finds the queue done.
QCoro::Task<> OfflineDoor::endShift(QString owner)
{
    if (owner.isEmpty())
        co_return;
    const auto end = [owner](CheckInQueue &queue, OfflineGuestList &) {
        queue.endShift(owner);
        queue.deleteIfDone();
    };
    try {
        co_await m_store->run(end);
    } catch (const Failure &failure) {
        log.info(QStringLiteral("endShift(): ") + failure.displayText());
    }
}

QCoro::Task<> OfflineDoor::applyWaitingToList()
{
    const QString owner = m_owner;
    // After a power cut took the list's last changes, or a change that
    // could not be written after its queue entry.
    const auto apply = [owner](CheckInQueue &queue, OfflineGuestList &list) {
        // Without a list file there is nothing to bring up to date; the queue alone holds the
        // admissions.
        if (QFile::exists(list.path()))
            list.applyWaiting(queue.waiting(owner));
    };
    try {
        co_await m_store->run(apply);
    } catch (const Failure &failure) {
        log.info(QStringLiteral("applyWaitingToList(): ") + failure.displayText());
    }
    forgetReads();
}

// Removes the names from the list on the store's thread. If that fails, the whole list is deleted
// instead, so that no names stay behind with the mode off.
QCoro::Task<> OfflineDoor::forgetPersonalData()
{
    bool forgotten = true;
    const auto forget = [](CheckInQueue &, OfflineGuestList &list) { list.forgetPersonalData(); };
    try {
        co_await m_store->run(forget);
    } catch (const Failure &failure) {
        log.info(QStringLiteral("forgetPersonalData(): ") + failure.displayText());
        forgotten = false;
    }
    forgetReads();
    if (!forgotten)
        deleteList();
    emit listChanged();
}

// To be awaited before the agency is changed. A failure of the store or of reading the agency is
// not caught here: it reaches the caller, and the selection is then not forgotten.
QCoro::Task<> OfflineDoor::accountSwitchStarting()
{
    const QString owner = m_owner;
    // What waits without an agency was made under the one still selected:
    // it is kept for that one before the selection changes. When that
    // cannot be read, the switch is not asked for.
    const auto waitingCount = [owner](CheckInQueue &queue, OfflineGuestList &) { return queue.waitingCount(owner); };
    if (!owner.isEmpty() && co_await m_store->run(waitingCount) > 0) {
        const SelectedAgency agency = co_await m_agencies->read(owner);
        const auto claim = [owner, agency](CheckInQueue &queue, OfflineGuestList &) {
            queue.claimUnassigned(owner, agency);
        };
        // Reading the agency took time. If another account has signed in meanwhile, nothing is
        // claimed.
        if (owner == m_owner)
            co_await m_store->run(claim);
    }
    m_agencies->forget();
    emit queueChanged();
}

// Follows a successful switch. m_waiting is not cleared: entries carry their agency, and
// waitingCount() and waitingElsewhere() sort them by the one now selected.
void OfflineDoor::accountSwitched()
{
    log.info(QStringLiteral("accountSwitched(): the list is fetched anew"));
    // The shift of the account before ends here.
    m_conflicts.clear();
    Async::startDetached(endShift(m_owner), QStringLiteral("OfflineDoor@endShift"));
    m_listTried = false;
    // Has to come before refreshList(), whose empty store job waits for this deletion. The other
    // way round, the deletion could remove the list just fetched.
    deleteList();
    sendQueueAfterSwitch();
    if (keepsList())
        Async::startDetached(refreshList(), QStringLiteral("OfflineDoor@refresh"));
}

void OfflineDoor::accountSwitchFailed()
{
    sendQueueAfterSwitch();
}

// While m_sending is set, sendQueue() returns at once and the request would be lost. The flag
// makes the current run start another one when it ends.
void OfflineDoor::sendQueueAfterSwitch()
{
    // A run under way stops at the switch; the next one follows it.
    if (m_sending)
        m_sendAfterRun = true;
    else
        Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
}

void OfflineDoor::onReachabilityChanged(bool reachable)
{
    log.info(QStringLiteral("onReachabilityChanged(): ")
             + (reachable ? QStringLiteral("the service answers again") : QStringLiteral("the service is gone")));
    emit reachabilityChanged(reachable);
    // The probe is needed only while the service is gone and offline admission is on. Otherwise
    // the refresh timer stays idle until this signal reports the service back.
    if (!reachable) {
        if (isActive())
            m_probeTimer->start();
        return;
    }
    m_probeTimer->stop();
    if (!m_owner.isEmpty())
        Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
}

// Uses real work as the test: the queue if something waits for the selected agency, else the list.
// The answer comes back through onReachabilityChanged(), which stops the timer.
void OfflineDoor::probe()
{
    if (!isActive() || !isServiceUnreachable()) {
        m_probeTimer->stop();
        return;
    }
    // The first call of either tells whether the service is back.
    if (waitingCount() > 0)
        Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@probe"));
    else
        Async::startDetached(refreshList(), QStringLiteral("OfflineDoor@probe"));
}

// Reads the list once and answers from the copy until forgetReads(). A failed read gives an empty
// list but is not cached, so the next call tries again.
QList<OfflineEvent> OfflineDoor::events()
{
    if (m_events)
        return *m_events;
    // The list is going: the window's reader must not open the file that
    // the store's thread is removing (SQLite fails on both sides).
    if (m_listDrops > 0)
        return {};
    try {
        m_events = m_list->events();
        return *m_events;
    } catch (const Failure &) {
        return {};
    }
}

// Must follow each change to the list on the store's thread; otherwise the window goes on
// answering from what it read before the change.
void OfflineDoor::forgetReads()
{
    m_lastRead.reset();
    m_events.reset();
}

// The age of the list is that of its oldest event: with one fetched at 10:00 and another at 10:20
// it is 10:00. Nothing is returned when no events are kept or they cannot be read.
std::optional<QDateTime> OfflineDoor::listStand()
{
    const QList<OfflineEvent> kept = events();
    if (kept.isEmpty())
        return std::nullopt;
    qint64 oldest = kept.first().fetchedAt;
    for (const OfflineEvent &event : kept)
        oldest = std::min(oldest, event.fetchedAt);
    return QDateTime::fromMSecsSinceEpoch(oldest);
}

QList<OfflineEvent> OfflineDoor::incompleteEvents()
{
    QList<OfflineEvent> incomplete;
    for (const OfflineEvent &event : events()) {
        if (!event.isComplete())
            incomplete.append(event);
    }
    return incomplete;
}

// Fetches the list for the current owner, one run at a time. Owner and mode are noted at the start
// and checked again afterwards, as either may change during the fetch.
QCoro::Task<> OfflineDoor::refreshList()
{
    if (m_refreshing || !keepsList())
        co_return;
    m_refreshing = true;
    emit refreshingChanged();
    const QString owner = m_owner;
    const bool personal = isActive();
    // After the store's jobs before it (a deletion of the list, above all).
    const auto barrier = [](CheckInQueue &, OfflineGuestList &) {};
    // An empty job: once it has run, the jobs queued before it are done, so the sync does not
    // write into a file about to be deleted.
    co_await m_store->run(barrier);
    const OfflineListSync::Outcome outcome = co_await m_sync->refresh(owner, personal);
    // Retired meanwhile: the files are another door's now.
    if (m_retired)
        co_return;
    m_refreshing = false;
    // Set after an incomplete fetch too: it says that a fetch was tried for this owner, not that
    // it succeeded.
    m_listTried = owner == m_owner;
    forgetReads();
    // A logout or a switch meanwhile: what was stored is not a list anybody
    // keeps.
    if (owner != m_owner) {
        deleteList();
        emit refreshingChanged();
        co_return;
    }
    // The fetch was started with names, and the list may now hold them although the mode no longer
    // allows it.
    if (personal && !isActive()) {
        // The mode was turned off meanwhile: no names stay.
        co_await forgetPersonalData();
    }
    m_refreshFailure = outcome.complete ? QString() : outcome.failure;
    emit refreshingChanged();
    emit listChanged();
}

QString OfflineDoor::registrationIdOfTicket(const QString &ticketText)
{
    return ScanPipeline::registrationIdOfTicket(ticketText);
}

// Looks a visitor up in the kept list, on the window's own connection. Nothing is returned when
// the visitor is unknown, the list is being deleted or the read fails.
std::optional<OfflineRegistration> OfflineDoor::registration(const QString &visitorId)
{
    if (visitorId.isEmpty() || !keepsList() || m_listDrops > 0)
        return std::nullopt;
    // The last answer is kept, including "not in the list", so repeated questions about one ticket
    // read the file once. Whoever changes the list has to drop it.
    if (m_lastRead && m_lastRead->first == visitorId)
        return m_lastRead->second;
    try {
        std::optional<OfflineRegistration> read = m_list->registration(visitorId);
        // With the mode off the names go on the store's thread; until that
        // is done they are not read either.
        if (read && !isActive()) {
            read->admissible = false;
            read->guestInfo.firstName.reset();
            read->guestInfo.lastName.reset();
            read->guestInfo.email.reset();
            read->guestInfo.escortPersons = QList<EscortInfo>();
        }
        // What is cached here is the copy without names when the mode is off. onModeChanged()
        // calls forgetReads() or starts a refresh that does, so the names are read again later.
        m_lastRead = std::make_pair(visitorId, std::move(read));
        return m_lastRead->second;
    } catch (const Failure &failure) {
        log.info(QStringLiteral("registration(): ") + failure.displayText());
        return std::nullopt;
    }
}

// Looks on the server for a registration the list lacks, one event after another, and stores a hit
// in the list. The parameters are taken by value because the coroutine outlives its caller's
// variables. With no name or e-mail address to search for, no event is asked and `done` receives
// nothing.
QCoro::Task<> OfflineDoor::findRegistration(QString visitorId, GuestInfo info,
                                            std::function<void(std::optional<OfflineRegistration>)> done)
{
    // The search finds guests by name or e-mail address.
    QString text = info.lastName.value_or(QString()).trimmed();
    if (text.isEmpty())
        text = info.email.value_or(QString()).trimmed();
    if (text.isEmpty())
        text = info.firstName.value_or(QString()).trimmed();
    std::optional<OfflineRegistration> found;
    const QString owner = m_owner;
    QList<OfflineEvent> current = text.isEmpty() ? QList<OfflineEvent>() : events();
    // Most new registrations are for an event running now: those first.
    const qint64 now = Clock::current().now().toMSecsSinceEpoch();
    // The order within both groups stays: from A (over), B (running) and C (running) it makes B,
    // C, A.
    std::stable_partition(current.begin(), current.end(),
                          [now](const OfflineEvent &event) { return event.isRunning(now); });
    for (const OfflineEvent &event : current) {
        QList<Guest> hits;
        try {
            hits = co_await locate<GuestService>().searchGuests(event.id, text);
        } catch (...) {
            log.info(QStringLiteral("findRegistration(): ") + failureDisplayText(std::current_exception()));
            // A failed search ends the whole lookup instead of trying the remaining events.
            break;
        }
        if (owner != m_owner)
            break;
        // The search goes by text and can return several people, so only the exact visitor id
        // decides.
        for (const Guest &guest : std::as_const(hits)) {
            if (guest.id == visitorId)
                found = OfflineRegistration::fromSearchHit(guest, event.id);
        }
        if (!found)
            continue;
        found->eventName = event.name;
        found->eventEndDate = event.endDate;
        found->admissible = event.personal;
        // Failing to store the hit is only logged; the caller still gets the registration found.
        try {
            const auto keep = [kept = *found](CheckInQueue &, OfflineGuestList &list) { list.keepRegistration(kept); };
            co_await m_store->run(keep);
            forgetReads();
        } catch (const Failure &failure) {
            log.info(QStringLiteral("findRegistration(): ") + failure.displayText());
        }
        break;
    }
    log.info(QStringLiteral("findRegistration(): %1 %2")
                 .arg(visitorId, found ? QStringLiteral("in ") + found->eventId : QStringLiteral("in no current event")));
    done(found);
}

// A choice counts only if at least one chosen event is in the list. With event 7 chosen and only 8
// and 9 kept, this is false, and admitsEvent() goes by the running events instead.
bool OfflineDoor::hasChosenEvents()
{
    const QStringList chosen = OfflineSettings::instance().doorEventIds();
    const QList<OfflineEvent> current = events();
    return std::any_of(current.cbegin(), current.cend(),
                       [&chosen](const OfflineEvent &event) { return chosen.contains(event.id); });
}

// With a valid choice, only the chosen events admit, whether or not they are running. Without one,
// the event must be in the list and running now.
bool OfflineDoor::admitsEvent(const QString &eventId)
{
    if (hasChosenEvents())
        return OfflineSettings::instance().doorEventIds().contains(eventId);
    const QList<OfflineEvent> current = events();
    const auto event = std::find_if(current.cbegin(), current.cend(),
                                    [&eventId](const OfflineEvent &each) { return each.id == eventId; });
    return event != current.cend() && event->isRunning(Clock::current().now().toMSecsSinceEpoch());
}

// Builds the queue entry from the state at this moment and leaves the writing to admitStored().
// The result reaches `done` later; nothing is stored yet when this returns.
void OfflineDoor::admit(const ScanResult &planned, std::function<void(AdmissionWrite)> done)
{
    QueuedCheckIn entry;
    entry.owner = m_owner;
    entry.visitorId = planned.visitorId;
    entry.guestName = ScanOutcomeText::guestName(planned);
    entry.change = planned.requestedPersons;
    // Read once and used for both the entry and its body. Together with the visitor id it also
    // lets reloadQueue() recognise an uncertain entry.
    entry.createdAt = QDateTime::currentMSecsSinceEpoch();
    entry.body = CheckInApiService::checkInOutBody(entry.change, entry.createdAt);
    if (const auto known = registration(entry.visitorId))
        entry.eventId = known->eventId;
    // Unknown (not read since the sign-in), it is the agency's that the door
    // reads next: before the queue is sent, and before a switch.
    if (const std::optional<SelectedAgency> selected = agency()) {
        entry.agencyId = selected->id;
        entry.agencyName = selected->name;
    }
    Async::startDetached(admitStored(std::move(entry), std::move(done)), QStringLiteral("OfflineDoor@admit"));
}

// Writes the queue entry first and changes the list only afterwards. If the second step is lost,
// applyWaitingToList() makes up for it from the queue at the next start.
QCoro::Task<> OfflineDoor::admitStored(QueuedCheckIn entry, std::function<void(AdmissionWrite)> done)
{
    AdmissionWrite written;
    try {
        written = co_await m_store->admit(entry);
    } catch (...) {
        written.reason = failureDisplayText(std::current_exception());
    }
    m_lastRead.reset();
    switch (written.outcome) {
    case AdmissionWrite::Outcome::Stored:
        log.info(QStringLiteral("admit(): entry %1 for %2 stored").arg(written.entry.seq).arg(entry.visitorId));
        if (written.entry.owner == m_owner)
            m_waiting.append(written.entry);
        break;
    case AdmissionWrite::Outcome::Uncertain:
        log.info(QStringLiteral("admit(): the entry for %1 may or may not be stored: ").arg(entry.visitorId)
                 + written.reason);
        // Kept apart from m_waiting until the queue can be read again; waitingEntries() counts it
        // as waiting meanwhile.
        if (written.entry.owner == m_owner)
            m_uncertain.append(written.entry);
        break;
    case AdmissionWrite::Outcome::NotStored:
        log.info(QStringLiteral("admit(): the entry for %1 is not stored: ").arg(entry.visitorId) + written.reason);
        break;
    }
    // Copied because `written` is moved into `done` on the next line and its outcome is still
    // needed below.
    const AdmissionWrite::Outcome outcome = written.outcome;
    done(std::move(written));
    emit queueChanged();
    // Retired meanwhile: the files are another door's now.
    if (outcome == AdmissionWrite::Outcome::NotStored || m_retired)
        co_return;
    // An uncertain one too: the guest counts as admitted here.
    co_await m_store->applyToList(entry);
    // Needed a second time: between the first reset and the change to the list, a lookup may have
    // cached the guest as not yet admitted.
    forgetReads();
    // The queue, opened anew, tells which it was.
    if (outcome == AdmissionWrite::Outcome::Uncertain)
        co_await reloadQueue();
}

// Replaces the mirrored queue with what the file holds and settles the uncertain entries. If the
// queue cannot be read, these stay in doubt until a later reload succeeds.
QCoro::Task<> OfflineDoor::reloadQueue()
{
    const QString owner = m_owner;
    if (owner.isEmpty())
        co_return;
    OfflineStore::QueueView view;
    try {
        view = co_await m_store->view(owner);
    } catch (...) {
        view.readable = false;
        view.failure = failureDisplayText(std::current_exception());
    }
    if (owner != m_owner)
        co_return;
    if (!view.readable) {
        log.info(QStringLiteral("reloadQueue(): the queue cannot be read: ") + view.failure);
    } else {
        for (const QueuedCheckIn &doubt : std::as_const(m_uncertain)) {
            const bool held =
                std::any_of(view.waiting.cbegin(), view.waiting.cend(), [&doubt](const QueuedCheckIn &entry) {
                    return entry.visitorId == doubt.visitorId && entry.createdAt == doubt.createdAt;
                });
            log.info(QStringLiteral("reloadQueue(): the uncertain entry for %1 %2")
                         .arg(doubt.visitorId,
                              held ? QStringLiteral("is stored and will be sent")
                                   : QStringLiteral("is not stored; only this door's list has it")));
        }
        // Those that were stored are now in view.waiting; keeping them here as well would count
        // them twice.
        m_uncertain.clear();
    }
    m_queueReadable = view.readable;
    m_queueFailure = view.failure;
    m_waiting = view.waiting;
    m_conflicts = view.conflicts;
    emit queueChanged();
}

QList<QueuedCheckIn> OfflineDoor::waitingEntries() const
{
    return m_waiting + m_uncertain;
}

bool OfflineDoor::isQueueUnreadable() const
{
    return !m_owner.isEmpty() && !m_queueReadable;
}

const QString &OfflineDoor::queueFailure() const
{
    return m_queueFailure;
}

// Counts what the next run can send under the selected agency. With agency 5 selected and entries
// for 5, 6 and none, the result is 2; while the selection is unknown, it is 3.
int OfflineDoor::waitingCount()
{
    if (m_owner.isEmpty())
        return 0;
    const std::optional<SelectedAgency> selected = agency();
    const QList<QueuedCheckIn> entries = waitingEntries();
    return int(std::count_if(entries.cbegin(), entries.cend(), [&selected](const QueuedCheckIn &entry) {
        return !selected || entry.agencyId.isEmpty() || entry.agencyId == selected->id;
    }));
}

std::optional<SelectedAgency> OfflineDoor::agency() const
{
    return m_agencies->of(m_owner);
}

// Groups the entries the selected agency cannot send. With A selected and entries for B "Old", C
// and B "New", it gives B "New" with 2 and C with 1.
QList<CheckInQueue::AgencyBacklog> OfflineDoor::waitingElsewhere()
{
    const std::optional<SelectedAgency> selected = agency();
    if (!selected)
        return {};
    // In the order each agency first admitted; the name its newest entry
    // has, the one the server gave last.
    QList<CheckInQueue::AgencyBacklog> backlogs;
    for (const QueuedCheckIn &entry : waitingEntries()) {
        if (entry.agencyId.isEmpty() || entry.agencyId == selected->id)
            continue;
        auto backlog =
            std::find_if(backlogs.begin(), backlogs.end(), [&entry](const CheckInQueue::AgencyBacklog &each) {
                return each.agency.id == entry.agencyId;
            });
        if (backlog == backlogs.end())
            backlog = backlogs.insert(backlogs.end(), CheckInQueue::AgencyBacklog {{entry.agencyId, {}}, 0});
        backlog->agency.name = entry.agencyName;
        ++backlog->count;
    }
    return backlogs;
}

// Sends what waits for the owner, one run at a time, then reloads the mirrored queue and reports
// the results. m_sending is set before the first co_await, so calls made while this one is
// suspended return at the top.
QCoro::Task<> OfflineDoor::sendQueue()
{
    if (m_sending || m_owner.isEmpty())
        co_return;
    // Entries of any agency of the account: the run reads which is selected.
    m_sending = true;
    const QString counted = m_owner;
    int waiting = 0;
    const auto count = [counted](CheckInQueue &queue, OfflineGuestList &) { return queue.waitingCount(counted); };
    try {
        waiting = co_await m_store->run(count);
    } catch (const Failure &) {
    }
    // A count that failed leaves 0 as well, so that run ends here too. A run requested by a switch
    // is still started.
    if (waiting == 0) {
        m_sending = false;
        if (m_sendAfterRun) {
            m_sendAfterRun = false;
            Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
        }
        co_return;
    }
    const QString owner = m_owner;
    QueueSender::Outcome outcome;
    try {
        outcome = co_await m_sender->sendWaiting(owner);
    } catch (...) {
        log.info(QStringLiteral("sendQueue(): ") + failureDisplayText(std::current_exception()));
    }
    m_sending = false;
    log.info(QStringLiteral("sendQueue(): %1 sent, %2 conflicts%3")
                 .arg(outcome.sent)
                 .arg(outcome.conflicts.size())
                 .arg(outcome.stopped ? QStringLiteral(", stopped: ") + outcome.stopReason : QString()));
    // Has to come before the count further down: m_waiting still holds the entries just sent, and
    // counting them would start another run for nothing.
    if (owner == m_owner) {
        // The counts and the stored conflicts as the queue has them now.
        co_await reloadQueue();
    }
    // Asked again because the account may have changed during the reload; the results of one
    // account must not be reported to the next.
    if (owner == m_owner) {
        // In the order of admission, as the queue sent them.
        for (const auto &[entry, labelPath] : std::as_const(outcome.stored)) {
            if (entry.change.canCheckIn())
                emit admissionStored(entry, labelPath);
        }
        for (const QueuedCheckIn &conflict : outcome.conflicts)
            emit conflictFound(conflict);
    }
    emit queueChanged();
    // A run that stopped without a verdict tries again on its own, whether
    // or not the network changes meanwhile.
    if (outcome.retryIn && owner == m_owner)
        m_retryTimer->start(*outcome.retryIn);
    // Admitted while this run was under way: they go too.
    if (!outcome.stopped && owner == m_owner && waitingCount() > 0 && !isServiceUnreachable())
        Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
    // Cleared before the new run starts, so that one switch leads to one extra run and not to an
    // endless chain.
    if (m_sendAfterRun) {
        m_sendAfterRun = false;
        Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
    }
}

// Ends this instance for good and blocks until the store's jobs are done. Coroutines that resume
// later see m_retired or the cleared owner and leave the files alone.
void OfflineDoor::retire()
{
    m_sync->stop();
    m_retired = true;
    stop();
    m_retryTimer->stop();
    // Drops whoever listens to this object; the three calls below drop what this object listens
    // to.
    disconnect();
    QObject::disconnect(&AuthService::authStream(), nullptr, this, nullptr);
    QObject::disconnect(&OfflineSettings::instance(), nullptr, this, nullptr);
    QObject::disconnect(&ServiceReachability::instance(), nullptr, this, nullptr);
    m_owner.clear();
    // Two sets of connections are open on the same files: the window's are closed here, the
    // store's by the job below, on its own thread.
    m_list->close();
    m_queue->close();
    Async::startDetached(m_store->run([](CheckInQueue &queue, OfflineGuestList &list) {
        queue.close();
        list.close();
    }),
                         QStringLiteral("OfflineDoor@retire"));
    // Closed before this returns: the next instance's files take the same
    // paths, and SQLite fails on a file removed under a connection still
    // open in the same process.
    m_store->waitForDone();
}

// Call it before the door is built. Zero or a negative value restores the default: (50, 0) gives a
// refresh every 50 ms and the usual probe interval.
void OfflineDoor::setIntervalsForTests(int refreshMs, int probeMs)
{
    intervals().refreshMs = refreshMs > 0 ? refreshMs : kRefreshIntervalMs;
    intervals().probeMs = probeMs > 0 ? probeMs : kProbeIntervalMs;
}
