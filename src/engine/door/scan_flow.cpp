#include "engine/door/scan_flow.h"

#include "entities/failure.h"
#include "entities/registration_status.h"
#include "engine/door/scan_pipeline.h"
#include "platform/clock.h"
#include "services/scan_outcome_text.h"
#include "services/scanner_input_service.h"

namespace {

const QString kLookupUnreached = QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft");
const QString kCheckInUnconfirmed = QStringLiteral("Verbindung unterbrochen – Check-in nicht bestätigt");
const QString kRefusalPrefix = QStringLiteral("Kein gültiges Ticket gefunden: ");
const QString kNotCheckableOffline = QStringLiteral("Ticket offline nicht prüfbar");

} // namespace

struct ScanFlow::Run
{
    ScanJob job;
    Finish finish;
    FlowOutcome outcome;
    std::optional<ExplicitGuest> explicitGuest;
    // Decided from the local list, or queued behind this door's waiting
    // offline admissions of the registration.
    bool offline = false;
    // The request may repeat one the server already has: a refusal is
    // checked against a read before it counts.
    bool resend = false;
    CheckInOutList sent;
    bool finished = false;

    ScanResult &result() { return outcome.result; }
};

ScanFlow::ScanFlow(DoorServer &server, DoorOfflineBook &offline, RegistrationLedger &ledger,
                   const GuestListRules &rules, const ScannerInputService &input,
                   std::function<ScannerSettings()> settings, const Clock &clock, ClassLog log)
    : m_server(server)
    , m_offline(offline)
    , m_ledger(ledger)
    , m_rules(rules)
    , m_planner(rules)
    , m_input(input)
    , m_settings(std::move(settings))
    , m_clock(clock)
    , log(std::move(log))
{
}

template<typename Answer>
std::function<void(Answer)> ScanFlow::guarded(const RunPtr &run,
                                              void (ScanFlow::*handler)(const RunPtr &, const Answer &))
{
    std::weak_ptr<bool> alive = m_alive;
    return [this, alive, run, handler](Answer answer) {
        if (!alive.expired())
            (this->*handler)(run, answer);
    };
}

void ScanFlow::run(ScanJob job, Finish finish)
{
    auto run = std::make_shared<Run>();
    run->job = std::move(job);
    run->finish = std::move(finish);
    switch (run->job.kind) {
    case ScanJob::Kind::Scan:
    case ScanJob::Kind::Approved:
        startScan(run);
        return;
    case ScanJob::Kind::Confirm:
        startConfirm(run);
        return;
    case ScanJob::Kind::Undo:
        startUndo(run);
        return;
    }
}

void ScanFlow::startScan(const RunPtr &run)
{
    try {
        run->result().settings = m_settings();
        run->explicitGuest = m_input.extractExplicitGuest(run->job.ticket);
    } catch (...) {
        refuse(run, failureDisplayText(std::current_exception()));
        return;
    }
    // Known to be gone: the local list decides at once instead of letting
    // the guest wait for the lookup's time-out.
    if (m_offline.isActive() && m_offline.isServiceKnownUnreachable() && decideOffline(run))
        return;
    run->outcome.readOrder = m_ledger.nextReadOrder();
    m_server.lookUp(run->job.ticket, guarded<RegistrationAnswer>(run, &ScanFlow::onLookup));
}

void ScanFlow::onLookup(const RunPtr &run, const RegistrationAnswer &answer)
{
    switch (answer.verdict) {
    case ServerVerdict::Answered:
        planOnline(run, answer.info);
        return;
    case ServerVerdict::Refused:
        refuse(run, answer.failureText);
        return;
    case ServerVerdict::SignInExpired:
        expire(run, answer.failureText);
        return;
    case ServerVerdict::NotChecked:
        break;
    }
    const bool offline = m_offline.isActive() && answer.serviceUnreachable;
    if (offline && decideOffline(run))
        return;
    run->result().serviceUnreachable = answer.serviceUnreachable;
    if (offline)
        run->result().offlineNote = kNotCheckableOffline;
    leaveUnchecked(run, ConnectionLoss::Lookup, answer.failureText);
}

bool ScanFlow::decideOffline(const RunPtr &run)
{
    const QString visitorId = ScanPipeline::registrationIdOfTicket(run->job.ticket);
    const auto registration = m_offline.registration(visitorId);
    if (!registration)
        return false;
    if (const RegistrationRecord *record = m_ledger.find(visitorId);
        record && record->unconfirmed.canCheckInOrOut()) {
        // The server may have this door's lost request: the list cannot say
        // what to do, and a queued change could repeat it.
        run->result().offlineNote = QStringLiteral("Letzter Check-in unbestätigt – offline nicht prüfbar");
        leaveUnchecked(run, ConnectionLoss::Lookup, QString());
        return true;
    }
    ScanResult planning = run->result();
    planning.guestInfo = registration->guestInfo;
    ScanPlanner::PlannedScan planned = m_planner.plan(std::move(planning), run->explicitGuest);
    run->result() = std::move(planned.result);
    run->result().decidedOffline = true;
    run->offline = true;
    switch (planned.step) {
    case ScanPlanner::PlannedScan::Step::OpensDetails:
        // Choosing the persons needs the guest details, which need the server.
        run->result().decidedOffline = false;
        run->result().offlineNote = kNotCheckableOffline + QStringLiteral(" – Auswahl der Personen nur online");
        leaveUnchecked(run, ConnectionLoss::Lookup, QString());
        return true;
    case ScanPlanner::PlannedScan::Step::Refused:
        annotate(run);
        if (const RegistrationRecord *record = m_ledger.find(run->result().visitorId);
            record && record->admission
            && RegistrationLedger::isReached(record->admission->persons, registration->guestInfo)) {
            run->outcome.kind = FlowOutcome::Kind::AlreadyAdmitted;
            run->outcome.admission = record->admission;
            finish(run);
            return true;
        }
        refuse(run, failureDisplayText(planned.failure));
        return true;
    case ScanPlanner::PlannedScan::Step::Ready:
        break;
    }
    annotate(run);
    proceed(run);
    return true;
}

void ScanFlow::planOnline(const RunPtr &run, const GuestInfo &info)
{
    const QString visitorId = info.visitorId.value_or(QString());
    RegistrationRecord &record = m_ledger.record(visitorId);
    noteRead(run, visitorId, info);
    if (!record.queueRead) {
        record.queued = m_offline.waiting(visitorId);
        record.queueRead = true;
    }
    const bool queuedBefore = !record.queued.isEmpty();
    const GuestInfo doorView = RegistrationLedger::withQueuedChanges(info, record);
    ScanResult planning = run->result();
    planning.guestInfo = doorView;
    ScanPlanner::PlannedScan planned = m_planner.plan(std::move(planning), run->explicitGuest);
    run->result() = std::move(planned.result);
    switch (planned.step) {
    case ScanPlanner::PlannedScan::Step::OpensDetails:
        run->outcome.kind = FlowOutcome::Kind::OpensDetails;
        finish(run);
        return;
    case ScanPlanner::PlannedScan::Step::Refused:
        annotate(run);
        if (run->outcome.confirmedEarlier.canCheckInOrOut()) {
            // Nobody left to change because this door's lost request was
            // stored: that is its confirmation, not a refusal.
            run->result().requestedPersons = run->outcome.confirmedEarlier;
            run->result().confirmation = true;
            succeed(run);
        } else if (record.admission && RegistrationLedger::isReached(record.admission->persons, doorView)) {
            run->outcome.kind = FlowOutcome::Kind::AlreadyAdmitted;
            run->outcome.admission = record.admission;
            finish(run);
        } else {
            refuse(run, failureDisplayText(planned.failure));
        }
        return;
    case ScanPlanner::PlannedScan::Step::Ready:
        break;
    }
    // Behind this door's waiting offline admissions the change waits its
    // turn in the same queue: sent online it could overtake them.
    run->offline = queuedBefore;
    if (queuedBefore)
        run->result().decidedOffline = true;
    annotate(run);
    proceed(run);
}

void ScanFlow::noteRead(const RunPtr &run, const QString &visitorId, const GuestInfo &info)
{
    RegistrationRecord &record = m_ledger.record(visitorId);
    m_ledger.noteRead(visitorId, info, m_clock.steadyMs());
    run->outcome.read = info;
    // A lost request of this door: this read tells whether the server has it.
    // Either way the door has read since, so it may send again.
    if (!record.unconfirmed.canCheckInOrOut())
        return;
    if (RegistrationLedger::isReached(record.unconfirmed, info)) {
        run->outcome.confirmedEarlier = record.unconfirmed;
        run->outcome.confirmedEntry = record.unconfirmedEntry;
    } else {
        run->resend = true;
    }
    record.unconfirmed = {};
    record.unconfirmedEntry = 0;
}

void ScanFlow::proceed(const RunPtr &run)
{
    if (run->job.kind != ScanJob::Kind::Approved) {
        if (const QString question = questionFor(run); !question.isEmpty()) {
            log.info(QStringLiteral("ask(): ") + question);
            run->outcome.kind = FlowOutcome::Kind::Question;
            run->outcome.question = question;
            finish(run);
            return;
        }
    }
    if (run->offline)
        admitOffline(run);
    else
        send(run, run->result().requestedPersons);
}

void ScanFlow::send(const RunPtr &run, const CheckInOutList &persons)
{
    RegistrationRecord &record = m_ledger.record(run->result().visitorId);
    record.requestInFlight = true;
    run->sent = persons;
    run->outcome.changeOrder = m_ledger.nextReadOrder();
    m_server.change(run->result().visitorId, persons, guarded<ChangeAnswer>(run, &ScanFlow::onChange));
}

void ScanFlow::onChange(const RunPtr &run, const ChangeAnswer &answer)
{
    RegistrationRecord &record = m_ledger.record(run->result().visitorId);
    record.requestInFlight = false;
    switch (answer.verdict) {
    case ServerVerdict::Answered:
        run->result().labelPath = answer.labelPath;
        run->outcome.movedAfterRead = run->sent;
        succeed(run);
        return;
    case ServerVerdict::SignInExpired:
        expire(run, answer.failureText);
        return;
    case ServerVerdict::Refused:
        if (!run->resend) {
            refuse(run, answer.failureText);
            return;
        }
        // A re-send refused as already done, for exactly the persons asked,
        // is the confirmation of the first send.
        confirmByRead(run, [this, run, text = answer.failureText](bool reached) {
            if (!reached) {
                refuse(run, text);
                return;
            }
            run->result().confirmation = true;
            succeed(run);
        });
        return;
    case ServerVerdict::NotChecked:
        break;
    }
    if (!answer.unreadable) {
        record.unconfirmed = run->sent;
        run->outcome.leftUnconfirmed = true;
        leaveUnchecked(run, ConnectionLoss::CheckInOut, answer.failureText);
        return;
    }
    // Taken, but the answer cannot be read: what the server stored is asked
    // before anything is shown; nothing is sent again by itself.
    confirmByRead(run, [this, run, reason = answer.failureText](bool reached) {
        if (reached) {
            succeed(run);
            return;
        }
        m_ledger.record(run->result().visitorId).unconfirmed = run->sent;
        run->outcome.leftUnconfirmed = true;
        leaveUnchecked(run, ConnectionLoss::CheckInOut, reason);
    });
}

void ScanFlow::confirmByRead(const RunPtr &run, std::function<void(bool reached)> resolve)
{
    run->outcome.readOrder = m_ledger.nextReadOrder();
    std::weak_ptr<bool> alive = m_alive;
    m_server.read(run->result().visitorId, [this, alive, run, resolve](RegistrationAnswer answer) {
        if (alive.expired())
            return;
        if (answer.verdict != ServerVerdict::Answered) {
            m_ledger.record(run->result().visitorId).unconfirmed = run->sent;
            run->outcome.leftUnconfirmed = true;
            leaveUnchecked(run, ConnectionLoss::CheckInOut, answer.failureText);
            return;
        }
        m_ledger.noteRead(run->result().visitorId, answer.info, m_clock.steadyMs());
        // The read's figures hold the change, if it was stored.
        run->outcome.read = answer.info;
        run->result().guestInfo = answer.info;
        run->outcome.movedAfterRead = {};
        resolve(RegistrationLedger::isReached(run->sent, answer.info));
    });
}

void ScanFlow::startConfirm(const RunPtr &run)
{
    ScanResult &result = run->result();
    result = *run->job.lost;
    result.errorMessage.clear();
    result.unansweredReason.clear();
    result.connectionLoss = ConnectionLoss::None;
    result.signInExpired = false;
    log.info(QStringLiteral("confirm(): ") + result.visitorId);
    run->outcome.readOrder = m_ledger.nextReadOrder();
    std::weak_ptr<bool> alive = m_alive;
    m_server.read(result.visitorId, [this, alive, run](RegistrationAnswer answer) {
        if (alive.expired())
            return;
        ScanResult &result = run->result();
        RegistrationRecord &record = m_ledger.record(result.visitorId);
        if (answer.verdict == ServerVerdict::SignInExpired) {
            expire(run, answer.failureText);
            return;
        }
        if (answer.verdict != ServerVerdict::Answered) {
            record.unconfirmed = result.requestedPersons;
            run->outcome.leftUnconfirmed = true;
            leaveUnchecked(run, ConnectionLoss::CheckInOut, answer.failureText);
            return;
        }
        noteRead(run, result.visitorId, answer.info);
        // The registration as it is now; the guest list keeps the state the
        // scan was planned on, which names its action.
        result.guestInfo = RegistrationLedger::withQueuedChanges(answer.info, record);
        const GuestInfo doorView = RegistrationLedger::withQueuedChanges(answer.info, record);
        const CheckInOutList missing =
            GuestListRules::missingChanges(result.requestedPersons, m_rules.getGuestList(doorView));
        log.info(QStringLiteral("confirm(): %1 still missing")
                     .arg(missing.checkinGuests.size() + missing.checkoutGuests.size()));
        if (!missing.canCheckInOrOut()) {
            result.confirmation = true;
            succeed(run);
            return;
        }
        run->resend = true;
        if (!record.queued.isEmpty()) {
            // Sent online, the rest could overtake this door's waiting
            // offline admissions: it waits in the same queue.
            result.requestedPersons = missing;
            admitOffline(run);
            return;
        }
        send(run, missing);
    });
}

void ScanFlow::startUndo(const RunPtr &run)
{
    run->outcome.kind = FlowOutcome::Kind::Undo;
    run->result().visitorId = run->job.visitorId;
    log.info(QStringLiteral("undo(): ") + run->job.visitorId);
    run->outcome.readOrder = m_ledger.nextReadOrder();
    std::weak_ptr<bool> alive = m_alive;
    m_server.read(run->job.visitorId, [this, alive, run](RegistrationAnswer answer) {
        if (alive.expired())
            return;
        if (answer.verdict != ServerVerdict::Answered) {
            run->outcome.undo = UndoOutcome {UndoOutcome::Kind::Failed, {}, answer.failureText};
            finish(run);
            return;
        }
        RegistrationRecord &record = m_ledger.record(run->job.visitorId);
        noteRead(run, run->job.visitorId, answer.info);
        if (!record.queued.isEmpty()) {
            // Taken back online, the change could overtake the waiting
            // offline admissions of the registration.
            run->outcome.undo = UndoOutcome {
                UndoOutcome::Kind::Failed, {},
                QStringLiteral("Nicht rückgängig gemacht: Offline-Check-in wartet noch auf Übertragung")};
            finish(run);
            return;
        }
        const GuestInfo doorView = RegistrationLedger::withQueuedChanges(answer.info, record);
        const CheckInOutList missing =
            GuestListRules::missingChanges(run->job.changed.reversed(), m_rules.getGuestList(doorView));
        if (!missing.canCheckInOrOut()) {
            run->outcome.undo = UndoOutcome {UndoOutcome::Kind::NothingLeft, {}, {}};
            finish(run);
            return;
        }
        record.requestInFlight = true;
        run->outcome.changeOrder = m_ledger.nextReadOrder();
        m_server.change(run->job.visitorId, missing, [this, alive, run, missing](ChangeAnswer answer) {
            if (alive.expired())
                return;
            RegistrationRecord &record = m_ledger.record(run->job.visitorId);
            record.requestInFlight = false;
            if (answer.verdict == ServerVerdict::Answered) {
                run->outcome.undo = UndoOutcome {UndoOutcome::Kind::Reversed, missing, {}};
                run->outcome.movedAfterRead = missing;
            } else {
                if (answer.verdict == ServerVerdict::NotChecked)
                    record.unconfirmed = missing;
                run->outcome.undo = UndoOutcome {UndoOutcome::Kind::Failed, {}, answer.failureText};
            }
            finish(run);
        });
    });
}

void ScanFlow::admitOffline(const RunPtr &run)
{
    ScanResult &result = run->result();
    try {
        const QueuedCheckIn entry = m_offline.admit(result);
        m_ledger.record(result.visitorId).queued.append(entry);
        result.decidedOffline = true;
        result.labelPath.clear();
        succeed(run);
    } catch (...) {
        // Nothing is admitted that the queue does not hold.
        result.decidedOffline = false;
        result.errorMessage = QStringLiteral("Offline-Check-in nicht gespeichert");
        result.connectionLoss = ConnectionLoss::Lookup;
        result.unansweredReason = failureDisplayText(std::current_exception());
        log.info(QStringLiteral("admitOffline(): ") + result.unansweredReason);
        finish(run);
    }
}

void ScanFlow::annotate(const RunPtr &run)
{
    if (!m_offline.isActive())
        return;
    ScanResult &result = run->result();
    const QString visitorId =
        result.visitorId.isEmpty() ? ScanPipeline::registrationIdOfTicket(run->job.ticket) : result.visitorId;
    const std::optional<OfflineRegistration> known = m_offline.registration(visitorId);
    QString status = known ? known->status : QString();
    // The lookup's word is the newer one.
    if (result.guestInfo && result.guestInfo->status)
        status = *result.guestInfo->status;
    if (!status.isEmpty() && !RegistrationStatus::admits(status))
        result.statusWords = RegistrationStatus::words(status);
    if (!known)
        return;
    result.eventName = known->eventName;
    run->outcome.eventId = known->eventId;
}

QString ScanFlow::questionFor(const RunPtr &run)
{
    const ScanResult &planned = run->result();
    // Letting somebody out is never held up.
    if (!planned.requestedPersons.canCheckIn())
        return {};
    const QString &eventId = run->outcome.eventId;
    if (!eventId.isEmpty() && !m_offline.admitsEvent(eventId))
        return QStringLiteral("Anderes Event: ") + planned.eventName + QStringLiteral(" – trotzdem einchecken?");
    if (!planned.statusWords.isEmpty())
        return QStringLiteral("Status: ") + planned.statusWords + QStringLiteral(" – trotzdem einchecken?");
    return {};
}

void ScanFlow::succeed(const RunPtr &run)
{
    ScanResult &result = run->result();
    result.errorMessage.clear();
    result.connectionLoss = ConnectionLoss::None;
    result.changedPersons = result.requestedPersons;
    finish(run);
}

void ScanFlow::refuse(const RunPtr &run, const QString &failureText)
{
    ScanResult &result = run->result();
    result.labelPath.clear();
    result.errorMessage = kRefusalPrefix + failureText;
    log.info(result.errorMessage);
    finish(run);
}

void ScanFlow::leaveUnchecked(const RunPtr &run, ConnectionLoss loss, const QString &reason)
{
    ScanResult &result = run->result();
    result.labelPath.clear();
    result.connectionLoss = loss;
    result.errorMessage = loss == ConnectionLoss::Lookup ? kLookupUnreached : kCheckInUnconfirmed;
    result.unansweredReason = reason;
    log.info(QStringLiteral("no connection: ") + result.errorMessage);
    finish(run);
}

void ScanFlow::expire(const RunPtr &run, const QString &text)
{
    ScanResult &result = run->result();
    result.labelPath.clear();
    result.errorMessage = text;
    result.signInExpired = true;
    log.info(QStringLiteral("sign-in expired: ") + text);
    finish(run);
}

void ScanFlow::finish(const RunPtr &run)
{
    if (run->finished)
        return;
    run->finished = true;
    run->finish(std::move(run->outcome));
}
