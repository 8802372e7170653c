/*
 * Carries a submitted text through input reading and the repeat check, then queues it as a
 * numbered job under its registration's key. The flow's answer returns to onFlowDone, which ends
 * the ticket's repeat window, books history and counts, and offers a panel that is shown, waits,
 * or becomes a notice because a newer ticket has the place. Undo goes through the same pipeline
 * and ledger, with its callback parked until the answer or the end of the shift. The pipeline's
 * `finished` is called only after an outcome is booked, so that work waiting for it finds the
 * state up to date.
 */
#include "engine/door/shift.h"

#include "engine/door/door_notices.h"
#include "platform/clock.h"
#include "services/scan_outcome_text.h"
#include "states/scan_history_model.h"

// Members are built in the order the class declares them, not the order written here: m_parts,
// m_ledger and m_record must stay declared before the flows and badges that receive references to
// them. The parameter `parts` is moved from at once, so everything after it reads m_parts.
Shift::Shift(ShiftParts parts, ClassLog log)
    : m_parts(std::move(parts))
    , log(log)
    , m_flow(m_parts.server, m_parts.offline, m_ledger, m_parts.rules, m_parts.input, m_parts.settings, m_parts.clock,
             log, m_parts.scanLog)
    , m_undoFlow(m_parts.server, m_ledger, m_parts.rules, m_parts.clock, log)
    , m_record(m_parts.clock)
    , m_badges(m_parts.printer, m_record, m_parts.peekSettings)
    , m_detailsQuestions(m_parts.offline)
{
    m_panel.onChanged([this] { emit panelChanged(); });
    m_badges.onNotice([this](const QString &text, bool isError) { emit notice(text, isError); });
    m_badges.onPrintedNoteChanged([this] { emit printedNoteChanged(); });
    // Entries left by an earlier shift of the account wait too.
    queueChanged();
}

Shift::~Shift()
{
    // An undo still waiting ends with the shift.
    const auto undos = std::exchange(m_undos, {});
    // The map was emptied into a local first, so a callback that reaches back into m_undos cannot
    // disturb this loop.
    for (const auto &done : undos)
        done(UndoOutcome {UndoOutcome::Kind::Failed, {}, QStringLiteral("Schicht beendet")});
}

Shift::Admission Shift::submit(const QString &typed)
{
    log.info(QStringLiteral("DoorSession@submit(): ") + Logging::outsideText(typed));
    const ScannerTextReader::Reading reading = m_reader.read(typed);
    if (reading.usLayout)
        log.info(QStringLiteral("submit(): typed on the US layout, read as: ") + Logging::outsideText(reading.ticket));
    if (reading.tellStaff)
        emit notice(ScannerTextReader::layoutNotice(), false);
    if (reading.verdict != ScannerTextReader::Verdict::Ticket) {
        // Refused input gets a number for its place in the panel, but it never enters m_running
        // and sends no scanEnded, since no scan was started.
        const quint64 number = ++m_nextNumber;
        m_panel.submitted(number);
        m_panel.outcome(DoorNotices::refusedInput(number, reading.refusal));
        return reading.verdict == ScannerTextReader::Verdict::Empty ? Admission::Empty : Admission::LayoutUnreadable;
    }
    const QString &text = reading.ticket;
    const qint64 now = m_parts.clock.steadyMs();
    // Judged before start() notes the ticket as started; the other way round a ticket could be
    // held up by its own start.
    switch (m_repeats.judge(text, now, isToggleMode())) {
    case RepeatGuard::Verdict::DoubleRead:
        log.info(QStringLiteral("onScanSubmitted: exiting because input = lastScannerInput"));
        emit notice(QStringLiteral("Ticket bereits eingescannt"), false);
        return Admission::DoubleRead;
    case RepeatGuard::Verdict::AlreadyScanned: {
        log.info(QStringLiteral("onScanSubmitted: exiting because input = lastScannerInput"));
        emit notice(QStringLiteral("Ticket bereits eingescannt"), false);
        // Minutes later the ticket may have been handed on: the earlier green
        // must not stand as if it admitted this person.
        const RepeatGuard::Admission admission = *m_repeats.admissionOf(text);
        // This panel gets no number, because a repeated read is not a submission of its own. It
        // points at the entry of the earlier admission.
        DoorPanel amber;
        amber.kind = DoorPanel::Kind::AlreadyScanned;
        amber.ticket = text;
        amber.guestName = admission.guestName;
        amber.scannedAt = admission.at;
        amber.entryId = admission.entryId;
        if (const ScanHistoryEntry *entry = m_record.history()->entry(admission.entryId))
            amber.visitorId = entry->visitorId;
        m_panel.showNotice(amber);
        return Admission::AlreadyScanned;
    }
    case RepeatGuard::Verdict::New:
        break;
    }
    // Set only when a scan really starts, so repeats and refused input leave the last ticket as it
    // was.
    m_lastTicket = text;
    start(ScanJob {ScanJob::Kind::Scan, text, std::nullopt}, 0);
    return Admission::Started;
}

// Puts a job on its way without the repeat check, which is why retries and approved questions come
// here directly. `replaceEntry` is the history entry the outcome shall overwrite, 0 for a new one.
void Shift::start(ScanJob job, quint64 replaceEntry, bool behind)
{
    const quint64 number = ++m_nextNumber;
    // All bookkeeping comes before enqueue: if the job finished within that call, a number
    // inserted afterwards would stay in m_running for good.
    m_running.insert(number, m_parts.clock.steadyMs());
    m_repeats.started(job.ticket, m_parts.clock.steadyMs());
    if (behind)
        m_panel.submittedBehind(number);
    else
        m_panel.submitted(number);
    emit waitingChanged();
    const QString key = ScanPipeline::registrationKeyOf(job.ticket);
    // Job and number are captured by value, as the answer may come long after start() has
    // returned.
    m_pipeline.enqueue(key, [this, number, job, replaceEntry](std::function<void()> finished) {
        m_flow.run(job, [this, number, job, replaceEntry, finished](FlowOutcome flow) {
            onFlowDone(number, job, replaceEntry, flow);
            finished();
        });
    });
}

void Shift::onFlowDone(quint64 number, const ScanJob &job, quint64 replaceEntry, const FlowOutcome &flow)
{
    finishRunning(number);
    const qint64 now = m_parts.clock.steadyMs();
    // Goes before the scan's own result: both write the registration's admission, and the newer
    // one from onResult must be the one that stays.
    if (flow.confirmedEntry)
        confirmEarlier(flow);
    // A Result is left out because recordScan applies the same read and change; doing it here too
    // would book them twice.
    if (flow.kind != FlowOutcome::Kind::Result) {
        // Every read counts, also one that led to no entry of its own.
        const QString countBefore = m_record.attendanceText();
        m_record.noteFlowRead(flow);
        noteAttendance(countBefore);
    }
    switch (flow.kind) {
    case FlowOutcome::Kind::OpensDetails:
        // No admission is handed over, so opening the details does not make the ticket count as
        // already scanned.
        m_repeats.ended(job.ticket, now, std::nullopt);
        m_panel.withdrawn(number);
        emit scanEnded(number, 0);
        emit detailsRequested(flow.result.visitorId);
        return;
    case FlowOutcome::Kind::Question: {
        m_repeats.ended(job.ticket, now, std::nullopt);
        DoorPanel question;
        question.kind = DoorPanel::Kind::Question;
        question.number = number;
        question.result = flow.result;
        question.ticket = job.ticket;
        question.visitorId = flow.result.visitorId;
        question.question = flow.question;
        quint64 entryId = 0;
        // A question that got the panel or waits for it has no history entry yet: answerQuestion
        // writes one on a no, and a yes starts a new scan with its own number. This scan therefore
        // ends with entry 0.
        if (m_panel.outcome(question) == DoorPanelQueue::Placement::Older) {
            // Nobody is admitted without the answer, and a newer guest has the panel.
            entryId = m_record.recordNotAdmitted(number, flow.result, QStringLiteral("Nicht eingecheckt"));
            emit notice(DoorNotices::unaskedQuestion(flow.result, flow.question), true);
        }
        emit scanEnded(number, entryId);
        return;
    }
    case FlowOutcome::Kind::AlreadyAdmitted: {
        m_repeats.ended(job.ticket, now, std::nullopt);
        // Unlike the amber panel in submit(), this one points at the new refused entry, not at the
        // entry that admitted the guest.
        const quint64 entryId = m_record.recordNotAdmitted(number, flow.result, QStringLiteral("Bereits gescannt"));
        DoorPanel amber;
        amber.kind = DoorPanel::Kind::AlreadyScanned;
        amber.number = number;
        amber.ticket = job.ticket;
        amber.guestName = flow.admission->guestName;
        amber.scannedAt = flow.admission->at;
        amber.entryId = entryId;
        amber.visitorId = flow.result.visitorId;
        emit scanEnded(number, entryId);
        if (m_panel.outcome(amber) == DoorPanelQueue::Placement::Older)
            emit notice(flow.admission->guestName + QStringLiteral(": bereits eingecheckt"), false);
        return;
    }
    case FlowOutcome::Kind::Result:
    case FlowOutcome::Kind::Undo:
        break;
    }
    onResult(number, job, replaceEntry, flow);
}

// The history entry is made first because its id goes into everything that follows: the ledger's
// admission, the repeat guard, the badge and the panel.
void Shift::onResult(quint64 number, const ScanJob &job, quint64 replaceEntry, const FlowOutcome &flow)
{
    const ScanResult &result = flow.result;
    const QString countBefore = m_record.attendanceText();
    const quint64 entryId = m_record.recordScan(number, flow, replaceEntry);
    noteAttendance(countBefore);

    std::optional<RepeatGuard::Admission> admitted;
    if (result.isSuccess() && !result.visitorId.isEmpty()) {
        const QString name = ScanOutcomeText::guestName(result);
        const QDateTime at = m_parts.clock.now();
        RegistrationRecord &record = m_ledger.record(result.visitorId);
        record.admission = RegistrationRecord::Admission {name, at, entryId, PersonRows::of(result.changedPersons)};
        // Where scans also check out, a second read of the ticket is a wish to leave, so the
        // repeat guard gets no admission to hold against it.
        if (!isToggleMode())
            admitted = RepeatGuard::Admission {name, at, entryId};
        m_badges.afterCheckIn(BadgeFollowUp::Origin::Scan, entryId, name, result.labelPath);
    }
    // Remembers which entry is still open in the ledger the flows share, so that a later answer
    // can settle that entry.
    if (flow.leftUnconfirmed)
        m_ledger.record(result.visitorId).unconfirmedEntry = entryId;
    m_repeats.ended(job.ticket, m_parts.clock.steadyMs(), admitted);
    emit scanEnded(number, entryId);
    emit outcomeArrived(result);

    DoorPanel panel;
    panel.kind = DoorNotices::panelKindOf(result);
    panel.number = number;
    panel.result = result;
    panel.entryId = entryId;
    panel.visitorId = result.visitorId;
    panel.ticket = job.ticket;
    showOutcome(std::move(panel), result);
}

void Shift::confirmEarlier(const FlowOutcome &flow)
{
    // This door's lost request was stored after all: its entry is a change
    // now, and the registration stands as this door's admission left it.
    m_record.confirmEarlier(flow.confirmedEntry, flow.confirmedEarlier);
    // Looked up only now, since the call above may have replaced the entry. If it is gone, the
    // admission is still booked, with an empty name.
    const ScanHistoryEntry *earlier = m_record.history()->entry(flow.confirmedEntry);
    RegistrationRecord &record = m_ledger.record(flow.result.visitorId);
    record.admission = RegistrationRecord::Admission {earlier ? earlier->guestName : QString(), m_parts.clock.now(),
                                                      flow.confirmedEntry, PersonRows::of(flow.confirmedEarlier)};
}

void Shift::showOutcome(DoorPanel panel, const ScanResult &result)
{
    switch (m_panel.outcome(std::move(panel))) {
    case DoorPanelQueue::Placement::Shown:
        return;
    case DoorPanelQueue::Placement::Waiting:
        emit notice(DoorNotices::waiting(m_panel.waitingCount()), false);
        return;
    case DoorPanelQueue::Placement::Older:
        break;
    }
    // A newer ticket has the panel: this outcome is in the history, and a
    // notice names the guest.
    bool isError = false;
    // The text is made in a statement of its own: it sets isError through the pointer, and C++
    // does not fix the order in which the arguments of one call are evaluated.
    const QString text = DoorNotices::olderOutcome(result, &isError);
    emit notice(text, isError);
}

// Putting a question away counts as a no, so it takes the path of answerQuestion and gets its
// history entry there.
void Shift::acknowledge()
{
    const DoorPanel &shown = m_panel.panel();
    if (shown.kind == DoorPanel::Kind::Question) {
        answerQuestion(false);
        return;
    }
    log.info(QStringLiteral("DoorSession@acknowledge()"));
    // As "Weiter Scannen" always did: the same ticket may be scanned again.
    if (shown.waitsForStaff())
        m_repeats.forgetWindow(shown.ticket);
    // Comes last because `shown` refers into the queue: afterwards it may be the next outcome, and
    // the wrong ticket would be forgotten.
    m_panel.acknowledged();
}

void Shift::tapped()
{
    const DoorPanel &shown = m_panel.panel();
    // As in acknowledge(), the ticket is read before the panel can change.
    if (shown.endsOnTap())
        m_repeats.forgetWindow(shown.ticket);
    m_panel.tapped();
}

void Shift::retry()
{
    // A copy, not a reference: the panel is put away below, before its ticket, result and entry id
    // are used.
    const DoorPanel shown = m_panel.panel();
    if (shown.kind != DoorPanel::Kind::NoConnection || !shown.result)
        return;
    log.info(QStringLiteral("DoorSession@retry()"));
    // The grey panel is done with; answers that waited behind it come first,
    // one by one, and the retry after them.
    const bool othersWaited = m_panel.waitingCount() > 0;
    // The count is taken before this call, which may bring up the next outcome. With one waiting,
    // a count taken afterwards could be 0, and the retry would push that outcome aside.
    m_panel.acknowledged();
    const ScanResult &lost = *shown.result;
    // When only the check-in or check-out was lost, the lost result goes along to be confirmed;
    // when the lookup itself was lost, the ticket is scanned anew. Either way the grey entry is
    // replaced, so the guest keeps one line in the history.
    if (lost.connectionLoss == ConnectionLoss::CheckInOut && !lost.visitorId.isEmpty())
        start(ScanJob {ScanJob::Kind::Confirm, shown.ticket, lost}, shown.entryId, othersWaited);
    else
        start(ScanJob {ScanJob::Kind::Scan, shown.ticket, std::nullopt}, shown.entryId, othersWaited);
}

void Shift::answerQuestion(bool admit)
{
    const DoorPanel shown = m_panel.panel();
    if (shown.kind != DoorPanel::Kind::Question || !shown.result)
        return;
    log.info(QStringLiteral("DoorSession@answerQuestion(): ") + Logging::boolText(admit));
    const bool othersWaited = m_panel.waitingCount() > 0;
    m_panel.acknowledged();
    if (admit) {
        // Entry 0, because a question that was shown has left nothing in the history to replace.
        start(ScanJob {ScanJob::Kind::Approved, shown.ticket, std::nullopt}, 0, othersWaited);
        return;
    }
    // Nobody was admitted: the history says so, and the same ticket may be
    // scanned again.
    m_record.recordNotAdmitted(shown.number, *shown.result, QStringLiteral("Nicht eingecheckt"));
    m_repeats.forgetWindow(shown.ticket);
}

// `done` is called exactly once: here on a refusal, in onUndoDone, or in the destructor.
void Shift::undo(quint64 entryId, std::function<void(UndoOutcome)> done)
{
    const ScanHistoryEntry *entry = m_record.history()->entry(entryId);
    // The last condition stops a second undo of an entry whose first is still running; inserting
    // it would overwrite the first callback, which would then never be called.
    if (!entry || !entry->canBeUndone() || m_undos.contains(entryId)) {
        done(UndoOutcome {});
        return;
    }
    m_undos.insert(entryId, std::move(done));
    // Copied out because the job may run later, when the history has changed and the entry pointer
    // no longer holds.
    const QString visitorId = entry->visitorId;
    const CheckInOutList changed = entry->changed;
    m_pipeline.enqueue(visitorId, [this, entryId, visitorId, changed](std::function<void()> finished) {
        m_undoFlow.run(visitorId, changed, [this, entryId, finished](FlowOutcome flow) {
            onUndoDone(entryId, flow);
            finished();
        });
    });
}

void Shift::onUndoDone(quint64 entryId, const FlowOutcome &flow)
{
    if (flow.confirmedEntry)
        confirmEarlier(flow);
    const ScanHistoryEntry *entry = m_record.history()->entry(entryId);
    // Name and direction are taken after confirmEarlier, which may replace entries, and before
    // recordUndo marks this one.
    const QString guestName = entry ? entry->guestName : QString();
    const bool wasCheckIn = entry && entry->outcome == ScanHistoryEntry::Outcome::CheckedIn;
    const QString countBefore = m_record.attendanceText();
    if (flow.undo.kind == UndoOutcome::Kind::Reversed) {
        m_record.recordUndo(entryId, flow);
        m_repeats.admissionUndone(entryId);
        RegistrationRecord &record = m_ledger.record(flow.result.visitorId);
        // Only the admission made by this very entry is dropped. If entry 5 is taken back after
        // entry 8 admitted further guests, the ledger holds 8 and keeps it.
        if (record.admission && record.admission->entryId == entryId)
            record.admission.reset();
        m_panel.entryUndone(entryId);
    } else {
        // An undo that reversed nothing may still have read the registration, and those figures
        // count.
        m_record.noteFlowRead(flow);
    }
    noteAttendance(countBefore);
    bool isError = false;
    const QString text = DoorNotices::undone(flow.undo, wasCheckIn, guestName, &isError);
    emit notice(text, isError);
    // Taken out of the map before the call, so the callback may ask for the same undo again and
    // the destructor does not answer it twice. The local shares its name with no other state and
    // is empty if nothing waited.
    if (auto done = m_undos.take(entryId))
        done(flow.undo);
}

void Shift::reprint(quint64 entryId)
{
    const ScanHistoryEntry *entry = m_record.history()->entry(entryId);
    if (!entry || !entry->canBeReprinted())
        return;
    log.info(QStringLiteral("DoorSession@reprint(): ") + entry->labelPath);
    m_badges.afterCheckIn(BadgeFollowUp::Origin::Reprint, entryId, entry->guestName, entry->labelPath);
}

bool Shift::badgeAfterDetailsCheckIn(const QString &guestName, const QString &labelPath)
{
    // Entry 0: this check-in has no scan entry in the history.
    return m_badges.afterCheckIn(BadgeFollowUp::Origin::Details, 0, guestName, labelPath);
}

void Shift::printBadge(const QString &guestName, const QString &labelPath, BadgeDelivery delivery)
{
    m_badges.print(0, guestName, labelPath, delivery);
}

void Shift::noteRegistrationRead(const GuestInfo &info)
{
    // Read after every scan started so far: its figures are the newest.
    if (AttendanceBook::eventKeyOf(info).isEmpty())
        return;
    // The ledger can only file a read under a visitor id; the counts below need just the event's
    // figures.
    if (info.visitorId)
        m_ledger.noteRead(*info.visitorId, info, m_parts.clock.steadyMs());
    const QString countBefore = m_record.attendanceText();
    m_record.noteRead(info, m_ledger.nextReadOrder());
    noteAttendance(countBefore);
    emit attendanceChanged();
}

void Shift::queueChanged()
{
    m_ledger.takeQueue(m_parts.offline.waiting());
}

void Shift::queueConflict(const QueuedCheckIn &entry)
{
    // A conflict draws from the same counter as the scans but never enters the panel, so
    // lastNumber() can run ahead of newestNumber().
    m_record.recordConflict(++m_nextNumber, entry);
    queueChanged();
    emit notice(DoorNotices::conflict(entry), true);
}

void Shift::resumeAfterSignIn()
{
    // Each scan refused for the expired sign-in is in the history; none of
    // them waits for the staff any more, and each may be scanned again at once.
    for (const QString &ticket : m_panel.dropExpiredSignIns())
        m_repeats.forgetWindow(ticket);
}

std::optional<qint64> Shift::oldestRunningSince() const
{
    if (m_running.isEmpty())
        return std::nullopt;
    // Iterating a QMap yields its values, so this compares start times, not scan numbers. The
    // check for an empty map must come first, as end() may not be dereferenced.
    return *std::min_element(m_running.cbegin(), m_running.cend());
}

// Asked anew at each call, so a changed mode counts from the next scan on. It reads through
// peekSettings to keep these checks out of the log.
bool Shift::isToggleMode() const
{
    try {
        return m_parts.peekSettings().checkinMode == CheckinMode::checkInAndOut;
    } catch (...) {
        // Unreadable settings: the scan itself reports them.
        return false;
    }
}

void Shift::finishRunning(quint64 number)
{
    m_running.remove(number);
    emit waitingChanged();
}

// Callers must take `before` ahead of their booking; taken later, both texts would be equal and no
// signal would go out.
void Shift::noteAttendance(const QString &before)
{
    if (m_record.attendanceText() != before)
        emit attendanceChanged();
}
