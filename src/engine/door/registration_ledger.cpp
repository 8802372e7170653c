/*
 * Keeps one record per registration and uses it to settle what became of a request whose answer
 * was lost. A server read goes through takeRead, which notes who is inside and compares the lost
 * request with the answer; takeQueue replaces the waiting offline admissions, and
 * withQueuedChanges lays them over a server answer. Persons are stored compactly as bits by
 * guest-list row, with the same numbering as GuestListRules.
 */
#include "engine/door/registration_ledger.h"

#include "engine/door/guest_list_rules.h"

namespace {

// Writes both flags as a pair, since a person counts as in only when checked in and not checked
// out. A leftover check-out flag would otherwise hide a new check-in.
void setPresent(GuestInfo &info, const CheckInOutGuest &person, bool present)
{
    if (person.mainGuest.value_or(false)) {
        info.mainGuestCheckedIn = present;
        info.mainGuestCheckedOut = !present;
        return;
    }
    const qint64 position = person.escortPersonNumber.value_or(-1);
    if (!info.escortPersons || position < 0 || position >= info.escortPersons->size())
        return;
    EscortInfo &escort = (*info.escortPersons)[position];
    escort.checkedIn = present;
    escort.checkedOut = !present;
}

} // namespace

// Main guest and escort position 1 are rows 0 and 2, so the bits are 1 + 4 = 5. The 64-bit one and
// the range check are needed because a shift by 64 or more is undefined; rows beyond 63 get no
// bit.
PersonRows PersonRows::of(const CheckInOutList &change)
{
    const auto bitOf = [](const CheckInOutGuest &person) {
        const qsizetype row = GuestListRules::rowOf(person);
        return row >= 0 && row < 64 ? quint64(1) << row : quint64(0);
    };
    PersonRows rows;
    for (const CheckInOutGuest &person : change.checkinGuests)
        rows.in |= bitOf(person);
    for (const CheckInOutGuest &person : change.checkoutGuests)
        rows.out |= bitOf(person);
    return rows;
}

CheckInOutList PersonRows::toList() const
{
    CheckInOutList change;
    for (int row = 0; row < 64; ++row) {
        const CheckInOutGuest person =
            row == 0 ? CheckInOutGuest::forMainGuest() : CheckInOutGuest::forEscortAt(row - 1);
        if (in & (quint64(1) << row))
            change.checkinGuests << person;
        if (out & (quint64(1) << row))
            change.checkoutGuests << person;
    }
    return change;
}

RegistrationRecord &RegistrationLedger::record(const QString &visitorId)
{
    // Creates an empty record for an id seen for the first time. Adding another id may move the
    // records, so the reference must not be kept across that.
    RegistrationRecord &record = m_records[visitorId];
    record.visitorId = visitorId;
    return record;
}

const RegistrationRecord *RegistrationLedger::find(const QString &visitorId) const
{
    const auto it = m_records.constFind(visitorId);
    return it == m_records.cend() ? nullptr : &*it;
}

void RegistrationLedger::noteRead(const QString &visitorId, const GuestInfo &info, qint64 atMs)
{
    RegistrationRecord &read = record(visitorId);
    read.insideAtRead = info.mainGuestCheckedIn == true && info.mainGuestCheckedOut != true;
    // Row 1, the first escort, is bit value 2. After row 63 the shift leaves 0, so further escorts
    // add nothing. Main guest in, first escort out, second in gives 1 + 4 = 5.
    quint64 bit = 2;
    for (const EscortInfo &escort : info.escortPersons.value_or(QList<EscortInfo> {})) {
        if (escort.checkedIn == true && escort.checkedOut != true)
            read.insideAtRead |= bit;
        bit <<= 1;
    }
    read.readAtMs = atMs;
}

RegistrationLedger::LostRequest RegistrationLedger::takeRead(const QString &visitorId, const GuestInfo &info,
                                                             qint64 atMs)
{
    // `info` must be the bare server answer: with queued changes on top, a lost request could look
    // stored when it is not.
    noteRead(visitorId, info, atMs);
    RegistrationRecord &read = record(visitorId);
    LostRequest lost;
    if (!read.unconfirmed.canCheckInOrOut())
        return lost;
    // All or nothing: if one person of the lost request is not in the target state, the whole
    // request counts as not stored.
    if (isReached(read.unconfirmed, info)) {
        lost.stored = read.unconfirmed;
        lost.entryId = read.unconfirmedEntry;
    } else {
        lost.notStored = true;
    }
    read.unconfirmed = {};
    read.unconfirmedEntry = 0;
    return lost;
}

void RegistrationLedger::takeQueue(const QList<QueuedCheckIn> &waiting)
{
    // Emptied first, because a record whose admissions have been sent no longer appears in
    // `waiting` and would keep them.
    for (RegistrationRecord &record : m_records)
        record.queued.clear();
    for (const QueuedCheckIn &entry : waiting)
        record(entry.visitorId).queued.append(entry);
}

GuestInfo RegistrationLedger::withQueuedChanges(GuestInfo info, const RegistrationRecord &record)
{
    // Applied in queue order, so the later entry wins: a check-in followed by a check-out leaves
    // the person out.
    for (const QueuedCheckIn &entry : record.queued) {
        for (const CheckInOutGuest &person : entry.change.checkinGuests)
            setPresent(info, person, true);
        for (const CheckInOutGuest &person : entry.change.checkoutGuests)
            setPresent(info, person, false);
    }
    return info;
}

bool RegistrationLedger::isReached(const CheckInOutList &change, const GuestInfo &info)
{
    const GuestListRules rules;
    return !GuestListRules::missingChanges(change, rules.getGuestList(info)).canCheckInOrOut();
}

// The read counter goes on, so reads started before the clear still rank as older.
void RegistrationLedger::clear()
{
    m_records.clear();
}
