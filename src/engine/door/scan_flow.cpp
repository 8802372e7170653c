/*
 * Takes one scan or one confirmation from the ticket to its single outcome. A scan is looked up on
 * the server or decided from the local list, planned, perhaps stopped by a question, and then sent
 * online or put in the offline queue; a confirmation reads the registration again and sends what
 * is still missing. The state travels in a shared Run that the callbacks keep alive between the
 * steps. The ledger carries lost requests and queued admissions from one run to the next, so a
 * read must be noted there before anything is planned on it.
 */
#include "engine/door/scan_flow.h"

#include "engine/door/scan_pipeline.h"
#include "engine/door/scan_verdicts.h"
#include "entities/failure.h"
#include "platform/clock.h"
#include "services/scan_outcome_text.h"
#include "services/scanner_input_service.h"

// The settings come as a function and are fetched anew for each scan, so a change takes effect
// with the next one.
ScanFlow::ScanFlow(DoorServer &server, DoorOfflineBook &offline, RegistrationLedger &ledger,
                   const GuestListRules &rules, const ScannerInputService &input,
                   std::function<ScannerSettings()> settings, const Clock &clock, ClassLog log, ClassLog scanLog)
    : m_server(server)
    , m_offline(offline)
    , m_ledger(ledger)
    , m_rules(rules)
    , m_planner(rules)
    , m_questions(offline)
    , m_sender(server, ledger, clock)
    , m_input(input)
    , m_settings(std::move(settings))
    , m_clock(clock)
    , log(std::move(log))
    , m_scanLog(std::move(scanLog))
{
}

// A Confirm job must carry the lost result, which startConfirm reads without a check. An approved
// scan takes the same way as a fresh one, lookup included, and differs only in not being asked
// about again.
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
    }
}

void ScanFlow::startScan(const RunPtr &run)
{
    m_scanLog.info(QStringLiteral("ScannerService@submitScan: ") + Logging::outsideText(run->job.ticket));
    // Settings that cannot be read or a ticket that cannot be parsed end as a red refusal; nothing
    // has gone to the server by then.
    try {
        run->result().settings = m_settings();
        run->explicitGuest = m_input.extractExplicitGuest(run->job.ticket);
        const std::optional<ExplicitGuest> &guest = run->explicitGuest;
        m_scanLog.info(QStringLiteral("submitScan(): explicit guest: isEscort: ")
                       + (guest ? Logging::boolText(guest->isEscort) : QStringLiteral("null"))
                       + QStringLiteral(", escortNr: ") + Logging::orNull(guest ? guest->escortNr : std::nullopt));
    } catch (...) {
        refuse(run, failureDisplayText(std::current_exception()));
        return;
    }
    // Known to be gone: the local list decides now, not after a time-out.
    if (m_offline.isActive() && m_offline.isServiceKnownUnreachable() && decideOffline(run))
        return;
    // Taken before the call goes out, because reads rank by their start and not by when their
    // answers arrive.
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
    // A time-out or error page from a service that was reached does not open the offline way; the
    // scan is left unchecked instead.
    const bool offline = m_offline.isActive() && answer.serviceUnreachable;
    if (offline && decideOffline(run))
        return;
    run->result().serviceUnreachable = answer.serviceUnreachable;
    if (offline)
        run->result().offlineNote = ScanVerdicts::notCheckableOffline();
    leaveUnchecked(run, ConnectionLoss::Lookup, answer.failureText);
}

// Returns true once the run is finished or handed on, and the caller must then leave it alone.
// False is returned only before the run has been changed, so the caller can go on as if nothing
// had been tried.
bool ScanFlow::decideOffline(const RunPtr &run)
{
    if (!m_offline.isServiceTicket(run->job.ticket))
        return false;
    const QString visitorId = ScanPipeline::registrationIdOfTicket(run->job.ticket);
    const auto registration = m_offline.registration(visitorId);
    // A list kept without names and escorts admits nobody.
    if (!registration || !registration->admissible)
        return false;
    // Looked up without creating a record; a registration this door has not met yet has neither a
    // lost request nor queued changes.
    const RegistrationRecord *record = m_ledger.find(visitorId);
    if (record && record->unconfirmed.canCheckInOrOut()) {
        // The server may have this door's lost request: the list cannot say
        // what to do, and a queued change could repeat it.
        run->result().offlineNote = QStringLiteral("Letzter Check-in unbestätigt – offline nicht prüfbar");
        leaveUnchecked(run, ConnectionLoss::Lookup, QString());
        return true;
    }
    ScanResult planning = run->result();
    // The queue decides: what it holds counts even where the list lags.
    planning.guestInfo =
        record ? RegistrationLedger::withQueuedChanges(registration->guestInfo, *record) : registration->guestInfo;
    ScanPlanner::PlannedScan planned = m_planner.plan(std::move(planning), run->explicitGuest);
    run->result() = std::move(planned.result);
    run->result().decidedOffline = true;
    // Makes proceed put the change in the queue instead of sending it.
    run->offline = true;
    switch (planned.step) {
    case ScanPlanner::PlannedScan::Step::OpensDetails:
        // Choosing the persons needs the guest details, which need the server.
        run->result().decidedOffline = false;
        run->result().offlineNote =
            ScanVerdicts::notCheckableOffline() + QStringLiteral(" – Auswahl der Personen nur online");
        leaveUnchecked(run, ConnectionLoss::Lookup, QString());
        return true;
    case ScanPlanner::PlannedScan::Step::Refused:
        annotate(run);
        refuseOrRecall(run, registration->guestInfo, planned.failure);
        return true;
    case ScanPlanner::PlannedScan::Step::Ready:
        break;
    }
    annotate(run);
    // Online the server refuses a guest of an ended event; offline the door does.
    if (const QString ended = ScanVerdicts::endedEvent(*registration, run->result(), m_clock.now()); !ended.isEmpty()) {
        // Checked before proceed, so that staff are not asked about a guest who is refused anyway
        // and nothing enters the queue.
        ScanVerdicts::refusedOffline(run->result(), ended);
        log.info(ended);
        finish(run);
        return true;
    }
    proceed(run);
    return true;
}

void ScanFlow::planOnline(const RunPtr &run, const GuestInfo &info)
{
    const QString visitorId = info.visitorId.value_or(QString());
    RegistrationRecord &record = m_ledger.record(visitorId);
    // Must come before the plan: it settles a lost request, and the refusal branch below needs to
    // know whether that request was stored. It gets the bare answer, not the view with queued
    // changes.
    noteRead(run, visitorId, info);
    const bool queuedBefore = !record.queued.isEmpty();
    // The plan is made on this view. A guest whose check-in still waits in the queue counts as in,
    // although the server shows the guest as out.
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
        // Example: the main guest's check-in was sent and its answer lost. The next scan reads the
        // guest as in, so the plan finds nobody to change; as the read has just matched that lost
        // request, the scan ends as a success and not as a refusal.
        if (run->outcome.confirmedEarlier.canCheckInOrOut()) {
            // Nobody left: this door's lost request was stored, confirmed.
            run->result().requestedPersons = run->outcome.confirmedEarlier;
            run->result().confirmation = true;
            succeed(run);
        } else {
            refuseOrRecall(run, doorView, planned.failure);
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
    proceedOnceFound(run, info);
}

// Searches for the registration only when somebody is to be checked in and the event is missing
// from the list; a pure check-out goes straight on.
void ScanFlow::proceedOnceFound(const RunPtr &run, const GuestInfo &info)
{
    // Approved by staff: nothing more to ask.
    if (!run->outcome.event.missingFromList || run->job.kind == ScanJob::Kind::Approved
        || !run->result().requestedPersons.canCheckIn()) {
        proceed(run);
        return;
    }
    m_offline.findRegistration(info.visitorId.value_or(QString()), info,
                               guarded<std::optional<OfflineRegistration>>(run, &ScanFlow::onFound));
}

void ScanFlow::onFound(const RunPtr &run, const std::optional<OfflineRegistration> &registration)
{
    // When nothing was found, the event stays marked as annotated before, and the questions are
    // decided on that.
    if (registration)
        run->outcome.event = AdmissionQuestions::found(run->result(), *registration);
    proceed(run);
}

void ScanFlow::noteRead(const RunPtr &run, const QString &visitorId, const GuestInfo &info)
{
    run->outcome.read = info;
    const RegistrationLedger::LostRequest lost = m_ledger.takeRead(visitorId, info, m_clock.steadyMs());
    run->outcome.confirmedEarlier = lost.stored;
    run->outcome.confirmedEntry = lost.entryId;
    // Once set, the mark stays for the whole run; a later read without a lost request does not
    // take it back.
    run->resend = run->resend || lost.notStored;
}

void ScanFlow::refuseOrRecall(const RunPtr &run, const GuestInfo &doorView, std::exception_ptr failure)
{
    // Nobody left to change, as this door's own admission left them: the
    // amber "Bereits gescannt" with whom and when, not the server's red.
    const RegistrationRecord *record = m_ledger.find(run->result().visitorId);
    // Every person of the admission must still be in the state it left them in. If this door let
    // in a guest with one escort and the escort has since gone out, the ordinary refusal is shown.
    if (record && record->admission && RegistrationLedger::isReached(record->admission->persons.toList(), doorView)) {
        run->outcome.kind = FlowOutcome::Kind::AlreadyAdmitted;
        run->outcome.admission = record->admission;
        finish(run);
        return;
    }
    refuse(run, failureDisplayText(failure));
}

void ScanFlow::proceed(const RunPtr &run)
{
    if (run->job.kind != ScanJob::Kind::Approved) {
        // A question ends this run with nothing sent or queued. The approval comes as a new job,
        // which starts again with a fresh lookup.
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
    // The answer may come after this object is gone. The weak pointer is checked before `this` is
    // used, and a late answer is then dropped without an outcome.
    std::weak_ptr<bool> alive = m_alive;
    m_sender.send(run->result().visitorId, persons, run->resend, [this, alive, run, persons](SentChange sent) {
        if (!alive.expired())
            onSent(run, persons, sent);
    });
}

void ScanFlow::onSent(const RunPtr &run, const CheckInOutList &persons, const SentChange &sent)
{
    run->outcome.changeOrder = sent.changeOrder;
    run->outcome.movedAfterRead = persons;
    if (sent.read) {
        // Read after the change: its figures hold it, if it was stored.
        run->outcome.read = sent.read;
        run->outcome.readOrder = sent.readOrder;
        run->outcome.movedAfterRead = {};
        run->result().guestInfo = *sent.read;
    }
    switch (sent.kind) {
    case SentChange::Kind::Stored:
        run->result().labelPath = sent.labelPath;
        succeed(run);
        return;
    case SentChange::Kind::Confirmed:
        run->result().confirmation = true;
        succeed(run);
        return;
    case SentChange::Kind::Refused:
        refuse(run, sent.text);
        return;
    case SentChange::Kind::Expired:
        expire(run, sent.text);
        return;
    case SentChange::Kind::Unchecked:
        // Nobody knows whether the change was stored, so no person is reported as moved; the
        // outcome is marked as unconfirmed instead.
        run->outcome.movedAfterRead = {};
        run->outcome.leftUnconfirmed = true;
        leaveUnchecked(run, ConnectionLoss::CheckInOut, sent.text);
        return;
    }
}

void ScanFlow::startConfirm(const RunPtr &run)
{
    ScanResult &result = run->result();
    // Starts from the lost scan's result, so its persons, guest list and settings apply and the
    // settings are not fetched again. The failure fields are cleared below, as they would
    // otherwise show up in the new outcome.
    result = *run->job.lost;
    result.errorMessage.clear();
    result.unansweredReason.clear();
    result.connectionLoss = ConnectionLoss::None;
    result.signInExpired = false;
    log.info(QStringLiteral("confirm(): ") + result.visitorId);
    run->outcome.readOrder = m_ledger.nextReadOrder();
    m_server.read(result.visitorId, guarded<RegistrationAnswer>(run, &ScanFlow::onConfirmRead));
}

void ScanFlow::onConfirmRead(const RunPtr &run, const RegistrationAnswer &answer)
{
    ScanResult &result = run->result();
    RegistrationRecord &record = m_ledger.record(result.visitorId);
    if (answer.verdict == ServerVerdict::SignInExpired) {
        expire(run, answer.failureText);
        return;
    }
    // A refused read lands here as well: it says nothing about whether the earlier change was
    // stored.
    if (answer.verdict != ServerVerdict::Answered) {
        // Kept in the record so that the next successful read of this registration can settle it.
        record.unconfirmed = result.requestedPersons;
        run->outcome.leftUnconfirmed = true;
        leaveUnchecked(run, ConnectionLoss::CheckInOut, answer.failureText);
        return;
    }
    noteRead(run, result.visitorId, answer.info);
    // The registration as it is now; the guest list keeps the state the scan
    // was planned on, which names its action.
    result.guestInfo = RegistrationLedger::withQueuedChanges(answer.info, record);
    // Compared person by person, unlike the ledger's all-or-nothing check. If main guest and
    // escort were requested and only the main guest was stored, the escort alone is left to send.
    const CheckInOutList missing =
        GuestListRules::missingChanges(result.requestedPersons, m_rules.getGuestList(*result.guestInfo));
    log.info(QStringLiteral("confirm(): %1 still missing")
                 .arg(missing.checkinGuests.size() + missing.checkoutGuests.size()));
    if (!missing.canCheckInOrOut()) {
        result.confirmation = true;
        succeed(run);
        return;
    }
    run->resend = true;
    if (!record.queued.isEmpty()) {
        // Sent online, the rest could overtake this door's waiting offline
        // admissions: it waits in the same queue.
        result.requestedPersons = missing;
        admitOffline(run);
        return;
    }
    // Sends the missing persons alone, while the result keeps the full request it reports on.
    send(run, missing);
}

void ScanFlow::admitOffline(const RunPtr &run)
{
    m_offline.admit(run->result(), guarded<AdmissionWrite>(run, &ScanFlow::onAdmitted));
}

// Nothing stored means not admitted, and the run ends before the ledger is touched. Otherwise the
// entry joins the record at once, so the next scan already sees it; takeQueue later replaces the
// record's entries, which keeps it from counting twice.
void ScanFlow::onAdmitted(const RunPtr &run, const AdmissionWrite &written)
{
    ScanResult &result = run->result();
    if (written.outcome == AdmissionWrite::Outcome::NotStored) {
        ScanVerdicts::notStored(result, written.reason, written.diskFull);
        log.info(QStringLiteral("admitOffline(): ") + result.unansweredReason);
        finish(run);
        return;
    }
    // Uncertain counts as admitted here, so that a second scan is refused.
    m_ledger.record(result.visitorId).queued.append(written.entry);
    if (written.outcome == AdmissionWrite::Outcome::Uncertain)
        result.offlineNote = ScanVerdicts::storageUncertain();
    result.decidedOffline = true;
    // A label path comes with the server's answer to a change, and a confirmation may have brought
    // one along from the lost scan.
    result.labelPath.clear();
    succeed(run);
}

// Needs the planned result, so it runs after the planner. The event it sets is what
// proceedOnceFound and questionFor decide on.
void ScanFlow::annotate(const RunPtr &run)
{
    run->outcome.event = m_questions.annotate(run->result(), run->job.ticket);
}

QString ScanFlow::questionFor(const RunPtr &run)
{
    return m_questions.questionFor(run->result(), run->outcome.event, m_clock.now());
}

void ScanFlow::succeed(const RunPtr &run)
{
    ScanVerdicts::succeeded(run->result());
    finish(run);
}

void ScanFlow::refuse(const RunPtr &run, const QString &failureText)
{
    ScanVerdicts::refused(run->result(), failureText);
    // The refusal may quote the ticket ("Ungültige Zahl: …").
    log.info(Logging::outsideText(run->result().errorMessage));
    finish(run);
}

// `loss` names the call that failed. After a failed lookup this run has sent nothing; after a
// failed check-in or check-out the server may hold the change.
void ScanFlow::leaveUnchecked(const RunPtr &run, ConnectionLoss loss, const QString &reason)
{
    ScanVerdicts::unchecked(run->result(), loss, reason);
    log.info(QStringLiteral("no connection: ") + run->result().errorMessage);
    finish(run);
}

void ScanFlow::expire(const RunPtr &run, const QString &text)
{
    ScanVerdicts::expired(run->result(), text);
    log.info(QStringLiteral("sign-in expired: ") + text);
    finish(run);
}

// Every way through the flow ends here, and a second call does nothing. The mark is set before the
// callback runs, so a call made from inside it is stopped too. The outcome is moved out, so the
// run's result must not be used afterwards.
void ScanFlow::finish(const RunPtr &run)
{
    if (run->finished)
        return;
    run->finished = true;
    run->finish(std::move(run->outcome));
}
