#include "services/offline_door.h"

#include "engine/door/scan_pipeline.h"

#include "entities/failure.h"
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
#include "entities/guest.h"
#include "services/offline_guest_list.h"
#include "services/offline_list_sync.h"
#include "services/offline_settings.h"
#include "services/queue_sender.h"
#include "services/scan_outcome_text.h"
#include "services/service_reachability.h"

#include <QFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

struct Intervals
{
    int refreshMs = OfflineDoor::kRefreshIntervalMs;
    int probeMs = OfflineDoor::kProbeIntervalMs;
};

Intervals &intervals()
{
    static Intervals values;
    return values;
}

} // namespace

OfflineDoor::OfflineDoor()
    : m_list(std::make_unique<OfflineGuestList>())
    , m_queue(std::make_unique<CheckInQueue>())
    , m_agencies(std::make_unique<AgencySelection>(locate<AccountApiService>()))
    , m_sync(std::make_unique<OfflineListSync>(m_list->path(), *m_queue))
    , m_sender(std::make_unique<QueueSender>(*m_queue, *m_agencies))
    , m_refreshTimer(new QTimer(this))
    , m_probeTimer(new QTimer(this))
    , m_retryTimer(new QTimer(this))
{
    log.init(QStringLiteral("OfflineDoor"), QStringLiteral("initLog()"));
    m_refreshTimer->setInterval(intervals().refreshMs);
    m_probeTimer->setInterval(intervals().probeMs);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        if (keepsList() && !isServiceUnreachable())
            Async::startDetached(refreshList(), QStringLiteral("OfflineDoor@refresh"));
    });
    connect(m_probeTimer, &QTimer::timeout, this, &OfflineDoor::probe);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this,
            [this] { Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@retry")); });
    connect(&AuthService::authStream(), &AuthEventStream::authEvent, this, &OfflineDoor::onAuthEvent,
            Qt::QueuedConnection);
    connect(&OfflineSettings::instance(), &OfflineSettings::modeChanged, this, &OfflineDoor::onModeChanged);
    connect(&ServiceReachability::instance(), &ServiceReachability::reachabilityChanged, this,
            &OfflineDoor::onReachabilityChanged);

    // Built for the check-in screen, so somebody is signed in.
    const SignInAccount account = locate<AuthTokenService>().signInAccount();
    m_owner = ownerOf(account.origin, account.email);
    if (!m_owner.isEmpty())
        QTimer::singleShot(0, this, &OfflineDoor::start);
}

OfflineDoor::~OfflineDoor() = default;

QString OfflineDoor::ownerOf(const QString &origin, const QString &email)
{
    if (origin.isEmpty() || email.trimmed().isEmpty())
        return {};
    return origin + QLatin1Char('|') + email.trimmed().toLower();
}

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
        m_owner.clear();
        m_listTried = false;
        deleteList();
        m_conflicts.clear();
        try {
            m_queue->deleteIfDone();
        } catch (const Failure &failure) {
            log.info(QStringLiteral("onAuthEvent(): ") + failure.displayText());
        }
        emit activeChanged();
        emit queueChanged();
        return;
    }
    const SignInAccount account = locate<AuthTokenService>().signInAccount();
    const QString owner = ownerOf(account.origin, account.email);
    if (owner != m_owner) {
        m_conflicts.clear();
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
        m_probeTimer->stop();
        // The list stays for the door's checks, without names.
        forgetReads();
        try {
            m_list->forgetPersonalData();
        } catch (const Failure &failure) {
            log.info(QStringLiteral("onModeChanged(): ") + failure.displayText());
            deleteList();
        }
        emit listChanged();
    }
    emit activeChanged();
}

void OfflineDoor::start()
{
    if (m_owner.isEmpty())
        return;
    // Entries of this account left by a crash go out whatever the mode.
    Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
    if (QFile::exists(m_list->path())) {
        forgetReads();
        try {
            m_list->applyWaiting(m_queue->waiting(m_owner));
        } catch (const Failure &failure) {
            log.info(QStringLiteral("start(): ") + failure.displayText());
        }
    }
    m_refreshTimer->start();
    if (isActive() && isServiceUnreachable())
        m_probeTimer->start();
    Async::startDetached(refreshList(), QStringLiteral("OfflineDoor@refresh"));
}

void OfflineDoor::stop()
{
    m_refreshTimer->stop();
    m_probeTimer->stop();
}

void OfflineDoor::deleteList()
{
    forgetReads();
    try {
        m_list->deleteAll();
    } catch (const Failure &failure) {
        log.info(QStringLiteral("deleteList(): ") + failure.displayText());
    }
    m_refreshFailure.clear();
    emit listChanged();
}

QCoro::Task<> OfflineDoor::accountSwitchStarting()
{
    const QString owner = m_owner;
    // What waits without an agency was made under the one still selected:
    // it is kept for that one before the selection changes. When that
    // cannot be read, the switch is not asked for.
    if (!owner.isEmpty() && m_queue->waitingCount(owner) > 0) {
        const SelectedAgency agency = co_await m_agencies->read(owner);
        if (owner == m_owner)
            m_queue->claimUnassigned(owner, agency);
    }
    m_agencies->forget();
    emit queueChanged();
}

void OfflineDoor::accountSwitched()
{
    log.info(QStringLiteral("accountSwitched(): the list is fetched anew"));
    m_conflicts.clear();
    m_listTried = false;
    deleteList();
    sendQueueAfterSwitch();
    if (keepsList())
        Async::startDetached(refreshList(), QStringLiteral("OfflineDoor@refresh"));
}

void OfflineDoor::accountSwitchFailed()
{
    sendQueueAfterSwitch();
}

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
    if (!reachable) {
        if (isActive())
            m_probeTimer->start();
        return;
    }
    m_probeTimer->stop();
    if (!m_owner.isEmpty())
        Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
}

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

QList<OfflineEvent> OfflineDoor::events()
{
    if (m_events)
        return *m_events;
    try {
        m_events = m_list->events();
        return *m_events;
    } catch (const Failure &) {
        return {};
    }
}

void OfflineDoor::forgetReads()
{
    m_lastRead.reset();
    m_events.reset();
}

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

QCoro::Task<> OfflineDoor::refreshList()
{
    if (m_refreshing || !keepsList())
        co_return;
    m_refreshing = true;
    emit refreshingChanged();
    const QString owner = m_owner;
    const bool personal = isActive();
    const OfflineListSync::Outcome outcome = co_await m_sync->refresh(owner, personal);
    // Retired meanwhile: the files are another door's now.
    if (m_retired)
        co_return;
    m_refreshing = false;
    m_listTried = owner == m_owner;
    forgetReads();
    // A logout or a switch meanwhile: what was stored is not a list anybody
    // keeps.
    if (owner != m_owner) {
        deleteList();
        emit refreshingChanged();
        co_return;
    }
    if (personal && !isActive()) {
        // The mode was turned off meanwhile: no names stay.
        try {
            m_list->forgetPersonalData();
        } catch (const Failure &failure) {
            log.info(QStringLiteral("refreshList(): ") + failure.displayText());
            deleteList();
        }
    }
    m_refreshFailure = outcome.complete ? QString() : outcome.failure;
    emit refreshingChanged();
    emit listChanged();
}

QString OfflineDoor::registrationIdOfTicket(const QString &ticketText)
{
    return ScanPipeline::registrationIdOfTicket(ticketText);
}

std::optional<OfflineRegistration> OfflineDoor::registration(const QString &visitorId)
{
    if (visitorId.isEmpty() || !keepsList())
        return std::nullopt;
    if (m_lastRead && m_lastRead->first == visitorId)
        return m_lastRead->second;
    try {
        m_lastRead = std::make_pair(visitorId, m_list->registration(visitorId));
        return m_lastRead->second;
    } catch (const Failure &failure) {
        log.info(QStringLiteral("registration(): ") + failure.displayText());
        return std::nullopt;
    }
}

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
    std::stable_partition(current.begin(), current.end(),
                          [now](const OfflineEvent &event) { return event.isRunning(now); });
    for (const OfflineEvent &event : current) {
        QList<Guest> hits;
        try {
            hits = co_await locate<GuestService>().searchGuests(event.id, text);
        } catch (...) {
            log.info(QStringLiteral("findRegistration(): ") + failureDisplayText(std::current_exception()));
            break;
        }
        if (owner != m_owner)
            break;
        for (const Guest &guest : std::as_const(hits)) {
            if (guest.id == visitorId)
                found = OfflineRegistration::fromSearchHit(guest, event.id);
        }
        if (!found)
            continue;
        found->eventName = event.name;
        found->eventEndDate = event.endDate;
        found->admissible = event.personal;
        try {
            forgetReads();
            m_list->keepRegistration(*found);
        } catch (const Failure &failure) {
            log.info(QStringLiteral("findRegistration(): ") + failure.displayText());
        }
        break;
    }
    log.info(QStringLiteral("findRegistration(): %1 %2")
                 .arg(visitorId, found ? QStringLiteral("in ") + found->eventId : QStringLiteral("in no current event")));
    done(found);
}

bool OfflineDoor::hasChosenEvents()
{
    const QStringList chosen = OfflineSettings::instance().doorEventIds();
    const QList<OfflineEvent> current = events();
    return std::any_of(current.cbegin(), current.cend(),
                       [&chosen](const OfflineEvent &event) { return chosen.contains(event.id); });
}

bool OfflineDoor::admitsEvent(const QString &eventId)
{
    if (hasChosenEvents())
        return OfflineSettings::instance().doorEventIds().contains(eventId);
    const QList<OfflineEvent> current = events();
    const auto event = std::find_if(current.cbegin(), current.cend(),
                                    [&eventId](const OfflineEvent &each) { return each.id == eventId; });
    return event != current.cend() && event->isRunning(Clock::current().now().toMSecsSinceEpoch());
}

QueuedCheckIn OfflineDoor::admit(const ScanResult &planned)
{
    QueuedCheckIn entry;
    entry.owner = m_owner;
    entry.visitorId = planned.visitorId;
    entry.guestName = ScanOutcomeText::guestName(planned);
    entry.change = planned.requestedPersons;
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
    // The queue first: what it holds goes to the server, whatever happens
    // to the list.
    m_queue->add(entry);
    m_lastRead.reset();
    m_list->applyChange(entry.visitorId, entry.change, entry.createdAt);
    log.info(QStringLiteral("admit(): entry %1 for %2 stored").arg(entry.seq).arg(entry.visitorId));
    emit queueChanged();
    return entry;
}

int OfflineDoor::waitingCount()
{
    if (m_owner.isEmpty())
        return 0;
    try {
        const std::optional<SelectedAgency> selected = agency();
        return selected ? m_queue->waitingCount(m_owner, selected->id) : m_queue->waitingCount(m_owner);
    } catch (const Failure &) {
        return 0;
    }
}

std::optional<SelectedAgency> OfflineDoor::agency() const
{
    return m_agencies->of(m_owner);
}

QList<CheckInQueue::AgencyBacklog> OfflineDoor::waitingElsewhere()
{
    const std::optional<SelectedAgency> selected = agency();
    if (!selected)
        return {};
    try {
        return m_queue->waitingElsewhere(m_owner, selected->id);
    } catch (const Failure &) {
        return {};
    }
}

QCoro::Task<> OfflineDoor::sendQueue()
{
    if (m_sending || m_owner.isEmpty())
        co_return;
    // Entries of any agency of the account: the run reads which is selected.
    try {
        if (m_queue->waitingCount(m_owner) == 0)
            co_return;
    } catch (const Failure &) {
        co_return;
    }
    m_sending = true;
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
    if (owner == m_owner) {
        // In the order of admission, as the queue sent them.
        for (const auto &[entry, labelPath] : std::as_const(outcome.stored)) {
            if (entry.change.canCheckIn())
                emit admissionStored(entry, labelPath);
        }
        for (const QueuedCheckIn &conflict : outcome.conflicts) {
            m_conflicts.append(conflict);
            emit conflictFound(conflict);
        }
    }
    emit queueChanged();
    // A run that stopped without a verdict tries again on its own, whether
    // or not the network changes meanwhile.
    if (outcome.retryIn && owner == m_owner)
        m_retryTimer->start(*outcome.retryIn);
    // Admitted while this run was under way: they go too.
    if (!outcome.stopped && owner == m_owner && waitingCount() > 0 && !isServiceUnreachable())
        Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
    if (m_sendAfterRun) {
        m_sendAfterRun = false;
        Async::startDetached(sendQueue(), QStringLiteral("OfflineDoor@sendQueue"));
    }
}

void OfflineDoor::retire()
{
    m_sync->stop();
    m_retired = true;
    stop();
    m_retryTimer->stop();
    disconnect();
    QObject::disconnect(&AuthService::authStream(), nullptr, this, nullptr);
    QObject::disconnect(&OfflineSettings::instance(), nullptr, this, nullptr);
    QObject::disconnect(&ServiceReachability::instance(), nullptr, this, nullptr);
    m_owner.clear();
    m_list->close();
    m_queue->close();
}

void OfflineDoor::setIntervalsForTests(int refreshMs, int probeMs)
{
    intervals().refreshMs = refreshMs > 0 ? refreshMs : kRefreshIntervalMs;
    intervals().probeMs = probeMs > 0 ? probeMs : kProbeIntervalMs;
}
