/*
 * Carries a ticket from the scanned text to the panel, the history, the attendance count and the
 * badge. submit() filters repeated reads, start() registers the scan under a rising id, run() gets
 * the answer, and finish() records it and then shows it, queues it behind a panel that holds
 * input, or only names it in a notice. The ids tell a late answer from that of a newer ticket.
 * end() raises the generation number; run(), undo() and printBadge() compare it after waiting, so
 * an answer from an earlier shift does not touch the new one.
 */
#include "services/door_session.h"

#include "entities/failure.h"
#include "entities/registration_status.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/secret_store.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "services/print_queue.h"
#include "services/print_service.h"
#include "services/scan_outcome_text.h"
#include "services/scanner_service.h"
#include "services/scanner_settings_service.h"
#include "services/snackbar_service.h"
#include "states/scan_history_model.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// Holds the replacement clock. While the function is empty, nowMs() uses the real one.
std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}

// The net change in persons present: 3 checked in and 1 checked out give 2, and a pure check-out
// gives a negative number. undo() negates the result to take a change back.
qint64 personsMoved(const CheckInOutList &changed)
{
    return changed.checkinGuests.size() - changed.checkoutGuests.size();
}

const QString kNotCheckableOffline = QStringLiteral("Ticket offline nicht prüfbar");

// The order decides when a result carries several marks: an expired sign-in comes before a lost
// connection, and that before a plain failure. record() tests in the same order, so the panel and
// the history entry agree.
DoorPanel::Kind panelKindOf(const ScanResult &result)
{
    if (result.isSuccess())
        return DoorPanel::Kind::Success;
    if (result.signInExpired)
        return DoorPanel::Kind::SignInExpired;
    if (result.connectionLoss != ConnectionLoss::None)
        return DoorPanel::Kind::NoConnection;
    return DoorPanel::Kind::Failure;
}

QString waitingText(int count)
{
    return count == 1 ? QStringLiteral("1 weiteres Ergebnis wartet")
                      : QString::number(count) + QStringLiteral(" weitere Ergebnisse warten");
}

// The lookup got no answer because no service could be reached.
bool isLostForLackOfService(const ScannerService::PlannedScan &planned)
{
    // A lookup lost without serviceUnreachable does not count here; it stays a connection failure
    // and is not decided from the local list.
    return planned.step == ScannerService::PlannedScan::Step::Done
        && planned.result.connectionLoss == ConnectionLoss::Lookup && planned.result.serviceUnreachable;
}

// The decision from the local guest list; nothing when the ticket names no
// registration in it.
std::optional<ScannerService::PlannedScan> planOffline(OfflineDoor &offline, ScannerService &scanner,
                                                       const QString &text)
{
    const auto registration = offline.registration(OfflineDoor::registrationIdOfTicket(text));
    if (!registration)
        return std::nullopt;
    ScannerService::PlannedScan planned = scanner.planFromRegistration(text, registration->guestInfo);
    // Set before the step is looked at, so that a refusal from the local list is marked too. For a
    // plan that is ready, this mark sends run() to admitOffline() instead of the server.
    planned.result.decidedOffline = true;
    if (planned.step == ScannerService::PlannedScan::Step::OpensDetails) {
        // Choosing the persons needs the guest details, which need the server.
        planned.step = ScannerService::PlannedScan::Step::Done;
        // Takes the local decision back. With a lookup loss in its place the panel offers a retry,
        // and retry() then begins with a fresh lookup.
        planned.result.decidedOffline = false;
        planned.result.connectionLoss = ConnectionLoss::Lookup;
        planned.result.errorMessage = QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft");
        planned.result.offlineNote = kNotCheckableOffline + QStringLiteral(" – Auswahl der Personen nur online");
    }
    return planned;
}

} // namespace

DoorSession::DoorSession()
    : m_scannerService(locate<ScannerService>())
    , m_authTokenService(locate<AuthTokenService>())
    , m_scannerSettingsService(locate<ScannerSettingsService>())
    , m_snackbarService(locate<SnackbarService>())
    , m_domainService(locate<DomainService>())
    , m_printService(locate<PrintService>())
    , m_offline(locate<OfflineDoor>())
    , m_history(new ScanHistoryModel(this))
    , m_slowTimer(new QTimer(this))
{
    // Fires once per start. updateWaiting() starts it with the time the oldest scan has left,
    // which replaces the interval set here.
    m_slowTimer->setSingleShot(true);
    m_slowTimer->setInterval(kSlowServerMs);
    connect(m_slowTimer, &QTimer::timeout, this, [this] {
        m_serverSlow = !m_inFlight.isEmpty();
        emit waitingChanged();
    });
    // A logout and a sign-in of another account start a new shift.
    m_account = m_authTokenService.signInAccount();
    // Queued, so onAuthEvent() runs from the event loop after the emitting code has returned, not
    // in the middle of it.
    connect(&AuthService::authStream(), &AuthEventStream::authEvent, this, &DoorSession::onAuthEvent,
            Qt::QueuedConnection);
    connect(&SecretStoreJobs::instance(), &SecretStoreJobs::openChanged, this,
            &DoorSession::credentialStoreBusyChanged);
    connect(&m_offline, &OfflineDoor::conflictFound, this, &DoorSession::onConflict);
    log.init(QStringLiteral("DoorSession"), QStringLiteral("initLog()"));
}

DoorSession::~DoorSession() = default;

// Answers at once how the text was taken; the outcome comes through finish() or ask(). Only
// start() remembers a ticket, so a text turned away here for a busy credential store can be
// scanned again without waiting.
DoorSession::Admission DoorSession::submit(const QString &text)
{
    log.info(QStringLiteral("DoorSession@submit(): ") + text);
    if (isCredentialStoreBusy()) {
        // A system prompt may have the keyboard: the text may not even be
        // the whole ticket.
        log.info(QStringLiteral("submit(): not taken: the credential store has a job open"));
        notice(QStringLiteral("Scan nicht verarbeitet – ") + storeBusyText(), true);
        return Admission::StoreBusy;
    }
    if (text.isEmpty()) {
        ScanResult empty;
        empty.errorMessage = QStringLiteral("Keine Eingabe");
        // Entry id 0 stands for no history entry: the empty input gets a panel but is not
        // recorded.
        show(Outcome {empty, 0, text});
        return Admission::Empty;
    }

    // Read once, so the clean-up and the age check below measure from the same moment. In the
    // loop, erase() hands back the next element, which keeps the iterator usable after a removal.
    const qint64 now = nowMs();
    // Tickets older than the repeat window cannot be double reads any more.
    for (auto it = m_recentTickets.begin(); it != m_recentTickets.end();)
        it = now - it.value() >= kRepeatWindowMs ? m_recentTickets.erase(it) : std::next(it);

    // After the clean-up, being in the map already means a scan within the window, so toggle mode
    // compares no age. The other modes look only at the latest ticket, and its age decides between
    // a notice alone and the amber panel. An age of exactly kRepeatWindowMs counts as over in
    // both.
    if (isToggleMode()) {
        // In check-in-and-out mode the same ticket after the window is a guest
        // going out or back in; each ticket has its own window.
        if (m_recentTickets.contains(text)) {
            log.info(QStringLiteral("onScanSubmitted: exiting because input = lastScannerInput"));
            notice(QStringLiteral("Ticket bereits eingescannt"));
            return Admission::DoubleRead;
        }
    } else if (text == m_lastInput.text) {
        log.info(QStringLiteral("onScanSubmitted: exiting because input = lastScannerInput"));
        notice(QStringLiteral("Ticket bereits eingescannt"));
        if (now - m_lastInput.atMs < kRepeatWindowMs)
            return Admission::DoubleRead;
        // Minutes later the ticket may have been handed on: the earlier
        // green must not stay up as if it admitted this person.
        DoorPanel amber;
        amber.kind = DoorPanel::Kind::AlreadyScanned;
        // Finds the entry of the earlier scan by its scan id. If that scan is not recorded yet,
        // because its answer or a question is still open, the panel stays without name and entry.
        for (int row = 0; row < m_history->rowCount(); ++row) {
            if (m_history->at(row).scanId == m_lastInput.scanId) {
                amber.guestName = m_history->at(row).guestName;
                amber.entryId = m_history->idAt(row);
                break;
            }
        }
        // atMs comes from a clock that counts elapsed time and not the time of day, so the scan
        // time is found by stepping back from now: a scan 180000 ms ago gives the time three
        // minutes ago.
        amber.scannedAt = QDateTime::currentDateTime().addMSecs(m_lastInput.atMs - now);
        // A panel that holds input must be dealt with first; staff then have only the notice
        // above.
        if (!m_panel.holdsInput()) {
            m_queued.clear();
            setPanel(amber);
        }
        return Admission::AlreadyScanned;
    }
    // No unconfirmed request, no approved plan and no entry to replace, so run() begins by
    // planning from the text.
    start(ScanStart {text, std::nullopt, std::nullopt, 0});
    return Admission::Started;
}

void DoorSession::start(ScanStart scan)
{
    // Ids only rise, so the keys of m_inFlight follow the order of starting: first() is the oldest
    // waiting scan and lastKey() the newest. updateWaiting() and isNewerInFlight() rely on this.
    const quint64 scanId = ++m_nextScanId;
    const qint64 now = nowMs();
    m_inFlight.insert(scanId, now);
    m_lastInput = LastInput {scan.text, now, scanId};
    m_recentTickets.insert(scan.text, now);
    if (!m_panel.holdsInput()) {
        // The new ticket is the one the panel speaks of now; outcomes that
        // waited behind a red panel are in the history.
        m_queued.clear();
        DoorPanel checking;
        checking.kind = DoorPanel::Kind::Checking;
        setPanel(checking);
    }
    // Behind a red or grey panel, the answer waits its turn.
    launch(scanId, std::move(scan));
}

// The scan must already be in m_inFlight, since updateWaiting() works out the slow-server state
// from it. Nobody awaits the detached run(); it reports through finish() or ask().
void DoorSession::launch(quint64 scanId, ScanStart scan)
{
    updateWaiting();
    Async::startDetached(run(scanId, std::move(scan)), QStringLiteral("DoorSession@run"));
}

// Reaches a result by one of four ways: repeating an unconfirmed request, admitting an approved
// plan offline, sending an approved plan, or planning from the ticket text. The parameters are
// taken by value because the coroutine outlives the call that started it.
QCoro::Task<> DoorSession::run(quint64 scanId, ScanStart scan)
{
    using Step = ScannerService::PlannedScan::Step;
    // Copied before the first wait. If end() runs in the meantime, the two numbers differ and the
    // answer is dropped.
    const quint64 generation = m_generation;
    ScannerService &scanner = m_scannerService;
    std::optional<ScanResult> result;
    if (scan.unconfirmed) {
        // The request was already planned on the first attempt, so neither planning nor a question
        // comes before it now.
        result = co_await scanner.retryCheckInOut(std::move(*scan.unconfirmed));
    } else if (scan.approved && scan.approved->decidedOffline) {
        // A plan made from the local list goes to the offline queue even if the server can be
        // reached again by the time staff answer the question.
        result = admitOffline(std::move(*scan.approved));
    } else if (scan.approved) {
        result = co_await scanner.sendPlanned(std::move(*scan.approved));
    } else {
        // Known to be gone: the local list decides at once instead of
        // letting the guest wait for the lookup's time-out.
        std::optional<ScannerService::PlannedScan> planned;
        if (m_offline.isActive() && OfflineDoor::isServiceUnreachable())
            planned = planOffline(m_offline, scanner, scan.text);
        // Also reached when the local list does not know the ticket: the server is then asked
        // after all, although it is held to be unreachable.
        if (!planned) {
            planned = co_await scanner.planScan(scan.text);
            // Checked here and not only at the end, because otherwise a question from the old
            // shift could open in the new one.
            if (generation != m_generation) {
                log.info(QStringLiteral("run(): the shift ended before the answer came: ") + scan.text);
                co_return;
            }
            // A local decision replaces the failed lookup completely. If the list does not know
            // the ticket, the connection failure stands and only gains a note.
            if (m_offline.isActive() && isLostForLackOfService(*planned)) {
                if (auto local = planOffline(m_offline, scanner, scan.text))
                    planned = std::move(local);
                else
                    planned->result.offlineNote = kNotCheckableOffline;
            }
        }
        // Done before the step is looked at, so that a refused ticket carries its event name and
        // status words too.
        const QString eventId = annotate(planned->result, scan.text);
        // OpensDetails matches neither branch and leaves the result empty, which finish() takes to
        // mean that the guest details have opened.
        if (planned->step == Step::Done) {
            result = std::move(planned->result);
        } else if (planned->step == Step::Ready) {
            if (const QString question = questionFor(planned->result, eventId); !question.isEmpty()) {
                // This run ends without a history entry. If staff say yes, answerQuestion()
                // launches a new run under another id with this plan as the approved one.
                ask(scanId, scan.text, planned->result, question);
                co_return;
            }
            if (planned->result.decidedOffline)
                result = admitOffline(std::move(planned->result));
            else
                result = co_await scanner.sendPlanned(std::move(planned->result));
        }
    }
    // The session lives as long as the process; only the shift may be over.
    if (generation != m_generation) {
        log.info(QStringLiteral("run(): the shift ended before the answer came: ") + scan.text);
        co_return;
    }
    finish(scanId, scan.text, result, scan.replaceEntry);
}

// Turns a plan into an outcome. The persons count as changed only after admit() has returned; if
// it throws, the result becomes a failure that can be tried again.
ScanResult DoorSession::admitOffline(ScanResult planned)
{
    try {
        m_offline.admit(planned);
        planned.changedPersons = planned.requestedPersons;
        // Without a label path autoPrint() stops at once, so an offline admission prints no badge.
        planned.labelPath.clear();
    } catch (...) {
        // Nothing is admitted that the queue does not hold.
        planned.decidedOffline = false;
        // Marked as lost in the lookup because no request was sent: retry() then plans the ticket
        // anew instead of repeating an unconfirmed request.
        planned.connectionLoss = ConnectionLoss::Lookup;
        planned.errorMessage = QStringLiteral("Offline-Check-in nicht gespeichert");
        planned.unansweredReason = failureDisplayText(std::current_exception());
        log.info(QStringLiteral("admitOffline(): ") + planned.unansweredReason);
    }
    return planned;
}

// Adds the event name and status words to the result and returns the event id for questionFor().
// The id is empty when the offline door is not active or does not know the registration; status
// words from the lookup can be set even then.
QString DoorSession::annotate(ScanResult &result, const QString &text)
{
    if (!m_offline.isActive())
        return {};
    // A result without a visitor id, as after a lookup that brought nothing, is matched by the id
    // in the ticket text.
    const QString visitorId = result.visitorId.isEmpty() ? OfflineDoor::registrationIdOfTicket(text) : result.visitorId;
    const std::optional<OfflineRegistration> known = m_offline.registration(visitorId);
    QString status = known ? known->status : QString();
    // The lookup's word is the newer one.
    if (result.guestInfo && result.guestInfo->status)
        status = *result.guestInfo->status;
    if (!status.isEmpty() && !RegistrationStatus::admits(status))
        result.statusWords = RegistrationStatus::words(status);
    if (!known)
        return {};
    result.eventName = known->eventName;
    return known->eventId;
}

QString DoorSession::questionFor(const ScanResult &planned, const QString &eventId)
{
    // Letting somebody out is never held up.
    if (!planned.requestedPersons.canCheckIn())
        return {};
    // Only one question is asked. A guest with another event and a doubtful status gets the event
    // question, and a yes covers both, because run() does not come back here with an approved
    // plan.
    if (!eventId.isEmpty() && !m_offline.admitsEvent(eventId))
        return QStringLiteral("Anderes Event: ") + planned.eventName + QStringLiteral(" – trotzdem einchecken?");
    if (!planned.statusWords.isEmpty())
        return QStringLiteral("Status: ") + planned.statusWords + QStringLiteral(" – trotzdem einchecken?");
    return {};
}

// Passes the scan from the server to the staff. It leaves m_inFlight because nothing is awaited
// for it any longer; otherwise the door would go on looking slow while somebody thinks about the
// answer.
void DoorSession::ask(quint64 scanId, const QString &text, const ScanResult &planned, const QString &question)
{
    log.info(QStringLiteral("ask(): ") + question);
    m_inFlight.remove(scanId);
    updateWaiting();
    const Outcome outcome {planned, 0, text, question};
    if (m_panel.holdsInput()) {
        m_queued.append(outcome);
        notice(waitingText(int(m_queued.size())));
        // The panel itself is the same; the signal goes out because m_queued has grown.
        emit panelChanged();
        return;
    }
    show(outcome);
}

// Either answer uses up the question. A no is recorded as not checked in; a yes launches the
// stored plan under a new id. In both cases the next queued outcome or the idle panel follows.
void DoorSession::answerQuestion(bool admit)
{
    if (m_panel.kind != DoorPanel::Kind::Question || !m_panel.result)
        return;
    // Copied, because the plan lives in the panel that is reset below.
    ScanResult planned = *m_panel.result;
    const QString text = m_panelText;
    log.info(QStringLiteral("DoorSession@answerQuestion(): ") + Logging::boolText(admit));
    m_panel = DoorPanel {};
    if (!admit) {
        // Nobody was admitted: the history says so, and the same ticket may
        // be scanned again.
        planned.errorMessage = QStringLiteral("Nicht eingecheckt");
        record(planned, ++m_nextScanId, 0);
        m_recentTickets.remove(m_lastInput.text);
        m_lastInput = {};
    }
    const quint64 scanId = ++m_nextScanId;
    // Entered before showIdle(), which shows Checking instead of Idle only if it finds a scan in
    // flight.
    if (admit)
        m_inFlight.insert(scanId, nowMs());
    // The panel moves on before the scan runs: an offline admission
    // completes at once and shows its own panel.
    if (!m_queued.isEmpty())
        show(m_queued.takeFirst());
    else
        showIdle();
    if (admit)
        launch(scanId, ScanStart {text, std::nullopt, std::move(planned), 0});
}

// Adds an entry of its own and leaves the guest's earlier one, the count and the panel as they
// are. A missing name becomes "Gast" in the notice, while the history keeps it empty.
void DoorSession::onConflict(const QueuedCheckIn &entry)
{
    ScanHistoryEntry conflict;
    conflict.time = QDateTime::currentDateTime();
    conflict.scanId = ++m_nextScanId;
    conflict.visitorId = entry.visitorId;
    conflict.guestName = entry.guestName;
    conflict.outcome = ScanHistoryEntry::Outcome::Conflict;
    conflict.message = entry.message;
    m_history->add(std::move(conflict));
    const QString whom = entry.guestName.isEmpty() ? QStringLiteral("Gast") : entry.guestName;
    notice(QStringLiteral("Konflikt: ") + whom + QStringLiteral(" – ") + entry.message, true);
}

// Takes in the answer of a run. The scan leaves m_inFlight first, so that it no longer counts as
// waiting, and it is recorded before a panel is built, because the panel carries the entry id.
void DoorSession::finish(quint64 scanId, const QString &text, const std::optional<ScanResult> &result,
                         quint64 replaceEntry)
{
    m_inFlight.remove(scanId);
    updateWaiting();
    if (!result) {
        // The guest details opened instead; the choice is made there.
        if (m_panel.kind == DoorPanel::Kind::Checking && !isNewerInFlight(scanId))
            showIdle();
        return;
    }
    const quint64 entryId = record(*result, scanId, replaceEntry);
    // Started before the panel is decided, so the badge also prints when the success has to queue
    // or appears only in a notice.
    if (result->isSuccess())
        Async::startDetached(autoPrint(*result, entryId), QStringLiteral("DoorSession@autoPrint"));
    emit outcomeArrived(*result);

    const Outcome outcome {*result, entryId, text};
    if (m_panel.holdsInput()) {
        m_queued.append(outcome);
        notice(waitingText(int(m_queued.size())));
        emit panelChanged();
        return;
    }
    // Only a success steps back for a newer scan. If 8 is in flight, a success of 7 becomes a
    // notice, but a refusal of 7 still takes the panel.
    if (isNewerInFlight(scanId) && result->isSuccess()) {
        // A newer ticket is being checked: this green must not look like
        // its answer. It is in the history; a notice names it.
        notice(ScanOutcomeText::guestName(*result) + QStringLiteral(": ") + ScanOutcomeText::actionName(*result));
        return;
    }
    show(outcome);
}

// Writes a result to the history and the attendance count and returns the entry's id. `order` is
// the scan id and also ranks the guest data by age for the count: a higher number means a later
// read.
quint64 DoorSession::record(const ScanResult &result, quint64 order, quint64 replaceEntry)
{
    ScanHistoryEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.scanId = order;
    entry.visitorId = result.visitorId;
    entry.guestName = ScanOutcomeText::guestName(result);
    // The first match wins. A success for which canCheckIn() holds is filed as a check-in even if
    // it checked persons out as well.
    if (result.signInExpired)
        entry.outcome = ScanHistoryEntry::Outcome::SignInExpired;
    else if (result.connectionLoss != ConnectionLoss::None)
        entry.outcome = ScanHistoryEntry::Outcome::NoConnection;
    else if (!result.isSuccess())
        entry.outcome = ScanHistoryEntry::Outcome::Refused;
    else if (result.decidedOffline)
        entry.outcome = result.changedPersons.canCheckIn() ? ScanHistoryEntry::Outcome::CheckedInOffline
                                                           : ScanHistoryEntry::Outcome::CheckedOutOffline;
    else if (result.changedPersons.canCheckIn())
        entry.outcome = ScanHistoryEntry::Outcome::CheckedIn;
    else
        entry.outcome = ScanHistoryEntry::Outcome::CheckedOut;
    // undo() needs the changed persons and reprint() the label path; a failed scan gets neither.
    if (result.isSuccess()) {
        entry.changed = result.changedPersons;
        entry.labelPath = result.labelPath;
    } else {
        entry.message = result.errorMessage;
    }

    const QString countBefore = m_attendance.text();
    // If the entry to replace is no longer found, the result is added as a new one at the end.
    const ScanHistoryEntry *earlier = replaceEntry ? m_history->entry(replaceEntry) : nullptr;
    // The count moves by the change alone: by 2 when the retry checked in two persons, by 0 when
    // it failed. If the first attempt brought no guest data, its key is empty and the data of this
    // one is applied as a new read.
    if (earlier && !earlier->eventKey.isEmpty() && result.guestInfo) {
        // A check-in confirmed on retry: the figures are those of the first
        // lookup, which the count has already taken; only the change is new.
        entry.eventKey = AttendanceBook::eventKeyOf(*result.guestInfo);
        m_attendance.adjust(entry.eventKey, result.isSuccess() ? personsMoved(result.changedPersons) : 0);
    } else if (result.guestInfo) {
        entry.eventKey = m_attendance.applyRead(*result.guestInfo, order,
                                                result.isSuccess() ? personsMoved(result.changedPersons) : 0);
    }
    if (m_attendance.text() != countBefore)
        emit attendanceChanged();
    if (earlier) {
        m_history->replace(replaceEntry, std::move(entry));
        return replaceEntry;
    }
    return m_history->add(std::move(entry));
}

void DoorSession::show(const Outcome &outcome)
{
    DoorPanel panel;
    panel.kind = outcome.question.isEmpty() ? panelKindOf(outcome.result) : DoorPanel::Kind::Question;
    panel.question = outcome.question;
    panel.result = outcome.result;
    panel.entryId = outcome.entryId;
    // Kept beside the panel because retry() and answerQuestion() need the ticket text to start
    // again.
    m_panelText = outcome.text;
    setPanel(std::move(panel));
}

void DoorSession::setPanel(DoorPanel panel)
{
    // A new serial for each panel set here tells two panels with the same content apart.
    panel.serial = ++m_nextPanelSerial;
    m_panel = std::move(panel);
    emit panelChanged();
}

void DoorSession::showIdle()
{
    DoorPanel panel;
    // While a scan is unanswered the panel goes back to Checking, so that an idle panel does not
    // hide it.
    panel.kind = m_inFlight.isEmpty() ? DoorPanel::Kind::Idle : DoorPanel::Kind::Checking;
    setPanel(panel);
}

void DoorSession::acknowledge()
{
    // "Abbrechen" and Escape on a question: nobody is admitted.
    if (m_panel.kind == DoorPanel::Kind::Question) {
        answerQuestion(false);
        return;
    }
    log.info(QStringLiteral("DoorSession@acknowledge()"));
    // As "Weiter Scannen" always did: the same ticket may be scanned again.
    m_recentTickets.remove(m_lastInput.text);
    m_lastInput = {};
    // Taken from the front, so waiting outcomes appear in the order they arrived.
    if (!m_queued.isEmpty()) {
        show(m_queued.takeFirst());
        return;
    }
    showIdle();
}

// Where the connection broke decides the way back. A loss in the check-in or check-out request
// hands the whole result over as unconfirmed; any other loss starts from the ticket text. Both
// pass the entry id, so the history entry is replaced and not doubled.
void DoorSession::retry()
{
    if (m_panel.kind != DoorPanel::Kind::NoConnection || !m_panel.result)
        return;
    log.info(QStringLiteral("DoorSession@retry()"));
    // Copied before the panel is cleared. The clearing must come before start(), which leaves a
    // panel that holds input in place.
    const ScanResult lost = *m_panel.result;
    const quint64 entryId = m_panel.entryId;
    const QString text = m_panelText;
    // The grey panel is done with: the retry is the newest scan now.
    m_panel = DoorPanel {};
    if (lost.connectionLoss == ConnectionLoss::CheckInOut)
        start(ScanStart {text, lost, std::nullopt, entryId});
    else
        start(ScanStart {text, std::nullopt, std::nullopt, entryId});
}

QCoro::Task<UndoOutcome> DoorSession::undo(quint64 entryId)
{
    const ScanHistoryEntry *entry = m_history->entry(entryId);
    if (!entry || !entry->canBeUndone() || m_undoing.contains(entryId))
        co_return UndoOutcome {};
    // Everything needed later is copied here, since other scans can change the history during the
    // wait and the entry pointer may then be stale.
    const QString visitorId = entry->visitorId;
    const QString guestName = entry->guestName;
    const QString eventKey = entry->eventKey;
    const bool wasCheckIn = entry->outcome == ScanHistoryEntry::Outcome::CheckedIn;
    const CheckInOutList changed = entry->changed;
    const quint64 generation = m_generation;
    // Blocks a second undo of the same entry while this one is still waiting.
    m_undoing.insert(entryId);
    const UndoOutcome outcome = co_await m_undo.undo(visitorId, changed);
    m_undoing.remove(entryId);
    // After end() the history and count belong to another shift, so only the caller learns the
    // outcome.
    if (generation != m_generation)
        co_return outcome;

    const QString whom = guestName.isEmpty() ? QString() : QStringLiteral(" von ") + guestName;
    switch (outcome.kind) {
    case UndoOutcome::Kind::Reversed:
        m_history->markUndone(entryId);
        // Counts what was really reversed, not what was first recorded: two check-ins taken back
        // lower the count by 2, two check-outs taken back raise it by 2.
        m_attendance.adjust(eventKey, -personsMoved(outcome.reversed));
        emit attendanceChanged();
        // The green panel goes only if it still shows this entry; the panel of another guest
        // stays.
        if (m_panel.kind == DoorPanel::Kind::Success && m_panel.entryId == entryId)
            showIdle();
        notice((wasCheckIn ? QStringLiteral("Check-in") : QStringLiteral("Check-out")) + whom
               + QStringLiteral(" rückgängig gemacht"));
        break;
    case UndoOutcome::Kind::NothingLeft:
        notice(QStringLiteral("Nichts rückgängig gemacht: ")
                   + (guestName.isEmpty() ? QStringLiteral("Gast") : guestName)
                   + QStringLiteral(" wurde inzwischen anders erfasst"),
               true);
        break;
    case UndoOutcome::Kind::Failed:
        notice(outcome.message, true);
        break;
    }
    co_return outcome;
}

void DoorSession::noteRegistrationRead(const GuestInfo &info)
{
    // Read after every scan started so far: its figures are the newest.
    if (AttendanceBook::eventKeyOf(info).isEmpty())
        return;
    // The id is drawn only to rank this read among the scans; no scan runs under it. The 0 says
    // that the read moved nobody.
    m_attendance.applyRead(info, ++m_nextScanId, 0);
    emit attendanceChanged();
}

void DoorSession::end()
{
    log.info(QStringLiteral("DoorSession@end()"));
    // Running coroutines are not cancelled; they notice the new number when they resume.
    // m_nextScanId is not reset, so ids of the old shift are not given out again.
    ++m_generation;
    m_inFlight.clear();
    m_queued.clear();
    m_lastInput = {};
    m_recentTickets.clear();
    m_undoing.clear();
    m_attendance.clear();
    m_history->clear();
    m_slowTimer->stop();
    m_serverSlow = false;
    m_panel = DoorPanel {};
    m_panelText.clear();
    m_printedNote.clear();
    // Signals go out only after everything is cleared, so that a receiver reading the session does
    // not find remains of the old shift.
    emit printedNoteChanged();
    emit waitingChanged();
    emit attendanceChanged();
    emit panelChanged();
}

// A logout stores an empty account, so the next sign-in is compared with that and not with the
// user before.
void DoorSession::onAuthEvent(bool loggedIn)
{
    const SignInAccount account = loggedIn ? m_authTokenService.signInAccount() : SignInAccount {};
    if (loggedIn && account.isSameAs(m_account)) {
        log.info(QStringLiteral("onAuthEvent(): the same account signed in again: the shift goes on"));
        resumeAfterSignIn();
        return;
    }
    m_account = account;
    end();
}

void DoorSession::resumeAfterSignIn()
{
    // Each scan refused for the expired sign-in is in the history; none of
    // them waits for the staff any more.
    m_queued.removeIf([](const Outcome &outcome) { return outcome.result.signInExpired; });
    // acknowledge() also forgets the last ticket, so the one refused for the expired sign-in can
    // be scanned again at once. Otherwise the signal tells that the queue may have become shorter.
    if (m_panel.kind == DoorPanel::Kind::SignInExpired)
        acknowledge();
    else
        emit panelChanged();
}

bool DoorSession::isCredentialStoreBusy()
{
    return SecretStoreJobs::instance().anyOpen();
}

bool DoorSession::isNewerInFlight(quint64 scanId) const
{
    // The empty test comes first because lastKey() needs an entry. For scan 5 the answer is yes
    // with 6 in flight and no with only 4.
    return !m_inFlight.isEmpty() && m_inFlight.lastKey() > scanId;
}

void DoorSession::updateWaiting()
{
    if (m_inFlight.isEmpty()) {
        m_slowTimer->stop();
        m_serverSlow = false;
    } else {
        // The oldest scan still waiting decides when the door looks slow.
        const qint64 waited = nowMs() - m_inFlight.first();
        // With a limit of 3000 ms and an oldest scan waiting for 1000 ms, the timer would run for
        // the remaining 2000. When a slow scan leaves and the next is younger, the state returns
        // to not slow.
        m_serverSlow = waited >= kSlowServerMs;
        if (!m_serverSlow)
            m_slowTimer->start(int(kSlowServerMs - waited));
    }
    emit waitingChanged();
}

void DoorSession::notice(const QString &text, bool isError)
{
    Async::startDetached(m_snackbarService.showSnackBar(text, isError), QStringLiteral("DoorSession@showSnackBar"));
}

QCoro::Task<> DoorSession::autoPrint(ScanResult result, quint64 entryId)
{
    if (result.labelPath.isEmpty())
        co_return;
    ScannerSettings settings;
    // The check-in stands whatever happens to its badge: with unreadable settings nothing prints
    // by itself.
    try {
        settings = m_scannerSettingsService.readScannerSettings();
    } catch (...) {
        co_return;
    }
    if (settings.printMode == PrintMode::Manual)
        co_return;
    log.info(QStringLiteral("DoorSession@autoPrint(): ") + result.labelPath);
    // Printing that starts by itself never takes the keyboard from the field.
    const PrintDelivery delivery =
        settings.printMode == PrintMode::DirectPrint ? PrintDelivery::Direct : PrintDelivery::DialogBeside;
    co_await printBadge(entryId, ScanOutcomeText::guestName(result), result.labelPath, delivery);
}

void DoorSession::reprint(quint64 entryId)
{
    const ScanHistoryEntry *entry = m_history->entry(entryId);
    if (!entry || !entry->canBeReprinted())
        return;
    log.info(QStringLiteral("DoorSession@reprint(): ") + entry->labelPath);
    // Unlike autoPrint(), manual mode does not stop the print here, since staff asked for it; it
    // goes through the dialog.
    PrintDelivery delivery = PrintDelivery::Dialog;
    try {
        if (m_scannerSettingsService.peekScannerSettings().printMode == PrintMode::DirectPrint)
            delivery = PrintDelivery::Direct;
    } catch (...) {
        // Unreadable settings: staff choose in the dialog.
    }
    // Cleared before the new attempt, so that a failure seen afterwards belongs to this print.
    m_history->setPrintFailure(entryId, QString());
    Async::startDetached(printBadge(entryId, entry->guestName, entry->labelPath, delivery),
                         QStringLiteral("DoorSession@reprint"));
}

void DoorSession::printBadgeOf(const QString &guestName, const QString &labelPath, PrintDelivery delivery)
{
    // Entry id 0: this print belongs to no history entry.
    Async::startDetached(printBadge(0, guestName, labelPath, delivery), QStringLiteral("DoorSession@printBadgeOf"));
}

// Prints one badge and reports how it went. Only Printed and Failed leave a trace; any other
// outcome changes neither the note nor the history.
QCoro::Task<> DoorSession::printBadge(quint64 entryId, QString guestName, QString labelPath, PrintDelivery delivery)
{
    QPointer<DoorSession> self(this);
    const quint64 generation = m_generation;
    // The place in line is taken now, before anything is awaited: badges
    // print in the order their check-ins were answered.
    const QString url = DomainService::currentDomain() + labelPath;
    PrintOutcome outcome;
    try {
        outcome = co_await m_printService.printUsingPrinting(url, delivery, PrintService::badgeJobName(guestName));
    } catch (const Failure &failure) {
        // Turned into a normal failed outcome, so that it takes the same way through the history
        // and the notice below.
        outcome = PrintOutcome {PrintOutcome::Kind::Failed,
                                QStringLiteral("Namensschild nicht geladen (")
                                    + failure.message().value_or(failure.displayText()) + QStringLiteral(")")};
    }
    // `self` is tested first because reading m_generation already needs a living session.
    if (!self || generation != m_generation)
        co_return;
    const QString whom = guestName.isEmpty() ? QStringLiteral("Gast") : guestName;
    if (outcome.kind == PrintOutcome::Kind::Printed) {
        m_printedNote = QStringLiteral("Gedruckt: ") + whom;
        m_history->setPrintFailure(entryId, QString());
        emit printedNoteChanged();
    } else if (outcome.kind == PrintOutcome::Kind::Failed) {
        m_history->setPrintFailure(entryId, outcome.failure);
        notice(QStringLiteral("Druck fehlgeschlagen: ") + whom + QStringLiteral(" – ") + outcome.failure, true);
    }
}

// When the settings cannot be read, submit() falls back to the rule of the other modes, where only
// the latest ticket counts as a repeat.
bool DoorSession::isToggleMode()
{
    try {
        return m_scannerSettingsService.peekScannerSettings().checkinMode == CheckinMode::checkInAndOut;
    } catch (...) {
        // Unreadable settings: the scan itself reports them.
        return false;
    }
}

// Counts elapsed time rather than the time of day, so only the difference between two readings
// means something. The first real reading is at least kRepeatWindowMs, not 0.
qint64 DoorSession::nowMs()
{
    // A test clock is returned as it is, without the offset added below.
    if (testClock())
        return testClock()();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Offset so that the first scan is already "long ago".
    return clock.elapsed() + kRepeatWindowMs;
}

// Replaces the clock for the whole process; an empty function brings the real one back. Times
// stored before the change come from the other clock and cannot be compared with new ones.
void DoorSession::setClockForTests(std::function<qint64()> clock)
{
    testClock() = std::move(clock);
}
