/*
 * Turns what the flows report into history entries and head counts. A scan adds an entry or
 * replaces an earlier one, while its read and the persons moved after it go to the attendance book
 * with their order numbers. Counts are kept under one key per event, which eventKey switches from
 * the event's figures to its id once that is known. Entries hold only the key they were given at
 * the time, so later bookings work it out again.
 */
#include "engine/door/shift_record.h"

#include "platform/clock.h"
#include "services/scan_outcome_text.h"
#include "states/scan_history_model.h"

namespace {

// The order of the checks decides: an expired sign-in is named as such even if a connection loss
// is set too. Only a change that can check out and not in counts as a check-out; with neither, as
// when nobody changed, it is a check-in.
ScanHistoryEntry::Outcome outcomeOf(const ScanResult &result)
{
    if (result.signInExpired)
        return ScanHistoryEntry::Outcome::SignInExpired;
    if (result.connectionLoss != ConnectionLoss::None)
        return ScanHistoryEntry::Outcome::NoConnection;
    if (!result.isSuccess())
        return ScanHistoryEntry::Outcome::Refused;
    const bool checkIn = result.changedPersons.canCheckIn() || !result.changedPersons.canCheckOut();
    if (result.decidedOffline)
        return checkIn ? ScanHistoryEntry::Outcome::CheckedInOffline : ScanHistoryEntry::Outcome::CheckedOutOffline;
    return checkIn ? ScanHistoryEntry::Outcome::CheckedIn : ScanHistoryEntry::Outcome::CheckedOut;
}

} // namespace

ShiftRecord::ShiftRecord(const Clock &clock)
    : m_clock(clock)
    , m_history(new ScanHistoryModel)
{
}

ShiftRecord::~ShiftRecord()
{
    delete m_history;
}

// Looking up a key may also change state. Say a first read without an id counts under figures F. A
// read with id 42 then notes F as 42 and renames the count to "event:42", and a later read without
// an id finds that same key through F.
QString ShiftRecord::eventKey(const GuestInfo &info, const QString &eventId)
{
    const QString figures = AttendanceBook::eventKeyOf(info);
    if (!eventId.isEmpty()) {
        const QString key = QStringLiteral("event:") + eventId;
        if (!figures.isEmpty() && !m_eventIdOfFigures.contains(figures)) {
            // Counted by its figures so far: from now on by its id.
            m_eventIdOfFigures.insert(figures, eventId);
            m_attendance.rename(figures, key);
        }
        return key;
    }
    const auto known = m_eventIdOfFigures.constFind(figures);
    return known == m_eventIdOfFigures.cend() ? figures : QStringLiteral("event:") + *known;
}

// The read goes in before the change, which covers only persons moved since that read. Without a
// read nothing is counted and the entry's event key stays empty.
void ShiftRecord::applyFlow(const FlowOutcome &flow, ScanHistoryEntry &entry)
{
    if (!flow.read)
        return;
    entry.eventKey = eventKey(*flow.read, flow.event.id);
    m_attendance.applyRead(entry.eventKey, *flow.read, flow.readOrder);
    m_attendance.applyChange(entry.eventKey, AttendanceBook::personsMoved(flow.movedAfterRead), flow.changeOrder);
}

quint64 ShiftRecord::recordScan(quint64 number, const FlowOutcome &flow, quint64 replaceEntry)
{
    const ScanResult &result = flow.result;
    ScanHistoryEntry entry;
    entry.time = m_clock.now();
    entry.scanId = number;
    entry.visitorId = result.visitorId;
    entry.guestName = ScanOutcomeText::guestName(result);
    entry.outcome = outcomeOf(result);
    // If a retry replacing entry 7 confirms entry 7, the persons belong to it and are kept. If
    // another scan confirms 7, its own entry gets no persons, so the same change cannot be undone
    // from two places.
    if (result.isSuccess()) {
        // A scan that only found an earlier lost request stored changed
        // nobody itself: the earlier entry holds the change (and its undo).
        if (!flow.confirmedEntry || flow.confirmedEntry == replaceEntry)
            entry.changed = result.changedPersons;
        entry.labelPath = result.labelPath;
    } else {
        entry.message = result.errorMessage;
    }
    applyFlow(flow, entry);
    // Replacing keeps the old id, so panels and ledger records that name it still fit. An entry
    // that is gone is added as a new one.
    if (replaceEntry && m_history->entry(replaceEntry)) {
        m_history->replace(replaceEntry, std::move(entry));
        return replaceEntry;
    }
    return m_history->add(std::move(entry));
}

void ShiftRecord::confirmEarlier(quint64 entryId, const CheckInOutList &persons)
{
    const ScanHistoryEntry *earlier = m_history->entry(entryId);
    // Only an entry still without an answer is turned into a change, so confirming it a second
    // time does nothing.
    if (!earlier || earlier->outcome != ScanHistoryEntry::Outcome::NoConnection)
        return;
    // Works on a copy that keeps the time, guest and scan number of the lost scan; only outcome,
    // persons and message change.
    ScanHistoryEntry confirmed = *earlier;
    confirmed.outcome = persons.canCheckIn() || !persons.canCheckOut() ? ScanHistoryEntry::Outcome::CheckedIn
                                                                       : ScanHistoryEntry::Outcome::CheckedOut;
    confirmed.changed = persons;
    confirmed.message.clear();
    m_history->replace(entryId, std::move(confirmed));
}

// Touches no counts: onFlowDone has already booked the flow's read through noteFlowRead, and a
// declined question moves nobody.
quint64 ShiftRecord::recordNotAdmitted(quint64 number, const ScanResult &result, const QString &message)
{
    ScanHistoryEntry entry;
    entry.time = m_clock.now();
    entry.scanId = number;
    entry.visitorId = result.visitorId;
    entry.guestName = ScanOutcomeText::guestName(result);
    entry.outcome = ScanHistoryEntry::Outcome::Refused;
    entry.message = message;
    return m_history->add(std::move(entry));
}

void ShiftRecord::recordUndo(quint64 entryId, const FlowOutcome &flow)
{
    // The mark is set even when the flow brought no read; then only the counts stay as they were.
    m_history->markUndone(entryId);
    if (!flow.read)
        return;
    // The event's key of now: an entry's key may be the figures' key from
    // before the door learnt the event's id.
    const QString key = eventKey(*flow.read, flow.event.id);
    m_attendance.applyRead(key, *flow.read, flow.readOrder);
    // The reversal's own direction: a check-in taken back moves guests out.
    m_attendance.applyChange(key, AttendanceBook::personsMoved(flow.movedAfterRead), flow.changeOrder);
}

void ShiftRecord::noteFlowRead(const FlowOutcome &flow)
{
    // A scratch entry that takes the event key applyFlow writes and is then dropped.
    ScanHistoryEntry unused;
    applyFlow(flow, unused);
}

void ShiftRecord::recordConflict(quint64 number, const QueuedCheckIn &entry)
{
    ScanHistoryEntry conflict;
    conflict.time = m_clock.now();
    conflict.scanId = number;
    conflict.visitorId = entry.visitorId;
    conflict.guestName = entry.guestName;
    conflict.outcome = ScanHistoryEntry::Outcome::Conflict;
    conflict.message = entry.message;
    m_history->add(std::move(conflict));
}

void ShiftRecord::noteRead(const GuestInfo &info, quint64 order)
{
    // No event id comes with this read, so its figures lead to the id's key only if a scan has
    // taught it before.
    m_attendance.applyRead(eventKey(info, {}), info, order);
}

void ShiftRecord::setPrintFailure(quint64 entryId, const QString &failure)
{
    m_history->setPrintFailure(entryId, failure);
}

void ShiftRecord::clear()
{
    m_history->clear();
    m_attendance.clear();
    m_eventIdOfFigures.clear();
}
