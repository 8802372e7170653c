/*
 * Turns a registration into guest-list rows, and rows into the persons one request checks in or
 * out. Row 0 is the main guest and row n the escort at position n - 1; this numbering ties the
 * rows to the persons of a request and back again through rowOf, so filtering or sorting the rows
 * would change the wrong people. The build functions pick whoever is not yet in the wanted state;
 * the planned functions wrap them and throw when nobody is left. missingChanges and withChange
 * hold a request against a list, or apply it to one.
 */
#include "engine/door/guest_list_rules.h"

#include "entities/failure.h"

namespace {

// Whether the person a request names is in (checked in and not out again)
// by `list`; a person the list does not hold counts as out.
bool isPresent(const CheckInOutGuest &person, const QList<GuestListElement> &list)
{
    const qsizetype row = GuestListRules::rowOf(person);
    // A check-in of a person the list lacks therefore stays missing, while a check-out of such a
    // person counts as done.
    return row >= 0 && row < list.size() && list.at(row).checkedIn;
}

// The reference points into the caller's list, so the list must outlive it. The build functions
// call this before they touch any row, which makes their later list[0] valid.
const GuestListElement &mainGuestRow(const QList<GuestListElement> &list)
{
    if (list.isEmpty())
        throw EmptyGuestListFailure();
    return list.first();
}

} // namespace

GuestListRules::GuestListRules(ClassLog log)
    : log(std::move(log))
{
}

QList<GuestListElement> GuestListRules::getGuestList(const GuestInfo &guestInfo) const
{
    QList<GuestListElement> list;

    GuestListElement mainGuest;
    // The e-mail stands in only when both names are absent. With one name present the other counts
    // as empty, and trimming removes the blank left over: a lone last name "Muster" gives
    // "Muster", not " Muster".
    if (!guestInfo.firstName && !guestInfo.lastName)
        mainGuest.name = guestInfo.email.value_or(QString());
    else
        mainGuest.name =
            (guestInfo.firstName.value_or(QString()) + u' ' + guestInfo.lastName.value_or(QString())).trimmed();
    // The flags are optional: an absent check-in flag counts as out, and an absent check-out flag
    // does not cancel a check-in. In = true with out = true means the guest has left again.
    mainGuest.checkedIn = guestInfo.mainGuestCheckedIn == true && guestInfo.mainGuestCheckedOut != true;
    mainGuest.isEscort = false;
    mainGuest.presentDatesCount = guestInfo.mainGuestPresentDatesCount.value_or(0);
    list.append(mainGuest);

    if (!guestInfo.escortPersons)
        return list;
    // Rows are appended in the order of the escort list, without skipping any, because the request
    // lists later take an escort's position from its row.
    for (const EscortInfo &escort : *guestInfo.escortPersons) {
        GuestListElement row;
        // Escort names are shown as the server spells them, blanks included.
        row.name = escort.firstName.value_or(QString()) + u' ' + escort.lastName.value_or(QString());
        row.checkedIn = isEscortCheckedIn(escort);
        row.isEscort = true;
        // The server's number counts from 0 here, so number 0 becomes escortNr 1. Without a number
        // the field keeps its default; the request lists go by row and do not need it.
        if (escort.number)
            row.escortNr = *escort.number + 1;
        row.presentDatesCount = escort.presentDatesCount.value_or(0);
        list.append(row);
    }
    return list;
}

bool GuestListRules::isEscortCheckedIn(const EscortInfo &escort) const
{
    const bool notCheckedOut = escort.checkedOut != true;
    const bool result = escort.checkedIn == true && notCheckedOut;
    log.info(QStringLiteral("isEsc ") + Logging::orNull(escort.number) + QStringLiteral(": ")
             + Logging::orNull(escort.checkedIn) + QStringLiteral(" + ") + Logging::boolText(notCheckedOut)
             + QStringLiteral(" = ") + Logging::boolText(result));
    return result;
}

// Sorts the persons by their present state into those to check in and those to check out. With
// both flags set each person toggles: if the main guest is in and the first escort is out, the
// main guest goes to the check-out list and the escort to the check-in list. With one flag set,
// persons already in that state are left out.
CheckInOutList GuestListRules::buildCheckInAndOutLists(const QList<GuestListElement> &list, bool checkIn, bool checkOut,
                                                       bool mainGuestOnly) const
{
    CheckInOutList lists;
    const GuestListElement &mainGuest = mainGuestRow(list);
    if (!mainGuest.checkedIn && checkIn)
        lists.checkinGuests.append(CheckInOutGuest::forMainGuest());
    else if (mainGuest.checkedIn && checkOut)
        lists.checkoutGuests.append(CheckInOutGuest::forMainGuest());

    if (!mainGuestOnly) {
        // Starts behind the main guest; row 1 is escort position 0.
        for (qsizetype row = 1; row < list.size(); ++row) {
            const CheckInOutGuest escort = CheckInOutGuest::forEscortAt(row - 1);
            if (!list[row].checkedIn && checkIn)
                lists.checkinGuests.append(escort);
            else if (list[row].checkedIn && checkOut)
                lists.checkoutGuests.append(escort);
        }
    }
    logLists(QStringLiteral("CheckInAllLists built:"), lists);
    return lists;
}

// Selected persons who are already in are passed over without an error, so a mixed selection still
// checks in the rest.
CheckInOutList GuestListRules::buildSelectedCheckInLists(const QList<GuestListElement> &list) const
{
    CheckInOutList lists;
    // mainGuestRow runs first and throws on an empty list, before list[0] is read.
    if (mainGuestRow(list).selected && !list[0].checkedIn)
        lists.checkinGuests.append(CheckInOutGuest::forMainGuest());
    for (qsizetype row = 1; row < list.size(); ++row) {
        if (list[row].selected && !list[row].checkedIn)
            lists.checkinGuests.append(CheckInOutGuest::forEscortAt(row - 1));
    }
    logLists(QStringLiteral("SelectedCheckInLists built:"), lists);
    return lists;
}

// The mirror of the selected check-in: selected persons who are already out are passed over.
CheckInOutList GuestListRules::buildSelectedCheckOutLists(const QList<GuestListElement> &list) const
{
    CheckInOutList lists;
    if (mainGuestRow(list).selected && list[0].checkedIn)
        lists.checkoutGuests.append(CheckInOutGuest::forMainGuest());
    for (qsizetype row = 1; row < list.size(); ++row) {
        if (list[row].selected && list[row].checkedIn)
            lists.checkoutGuests.append(CheckInOutGuest::forEscortAt(row - 1));
    }
    logLists(QStringLiteral("SelectedCheckOutLists built:"), lists);
    return lists;
}

void GuestListRules::logLists(const QString &title, const CheckInOutList &lists) const
{
    log.info(title);
    log.info(CheckInOutList::toLogText(lists.checkinGuests));
    log.info(CheckInOutList::toLogText(lists.checkoutGuests));
}

CheckInOutList GuestListRules::plannedCheckInGuests(const QList<GuestListElement> &list, bool checkIn, bool checkOut,
                                                    bool mainGuestOnly) const
{
    const CheckInOutList lists = buildCheckInAndOutLists(list, checkIn, checkOut, mainGuestOnly);
    // A list is filled only for a flag that is set, so a refusal means that no person in scope
    // would change. One changeable person is enough for the request to go out, also when the
    // others are already in the wanted state.
    const bool submit = (lists.canCheckIn() && checkIn) || (lists.canCheckOut() && checkOut)
        || (lists.canCheckInOrOut() && checkIn && checkOut);
    if (!submit)
        throw Failure(alreadyCheckedMessage(checkIn, checkOut));
    return lists;
}

CheckInOutList GuestListRules::plannedSelectedCheckIn(const QList<GuestListElement> &list) const
{
    const CheckInOutList lists = buildSelectedCheckInLists(list);
    // Also reached when no row is selected at all, as the list is empty then too.
    if (!lists.canCheckIn())
        throw Failure(QStringLiteral("Ausgewählter Gast ist bereits eingecheckt."));
    return lists;
}

CheckInOutList GuestListRules::plannedSelectedCheckOut(const QList<GuestListElement> &list) const
{
    const CheckInOutList lists = buildSelectedCheckOutLists(list);
    if (!lists.canCheckOut())
        throw Failure(QStringLiteral("Ausgewählter Gast ist bereits ausgecheckt."));
    return lists;
}

// Puts the message together from the flags: check-in alone gives "Gast ist bereits eingecheckt.",
// both give "Gast ist bereits ein oder ausgecheckt."
QString GuestListRules::alreadyCheckedMessage(bool checkIn, bool checkOut)
{
    QString message = QStringLiteral("Gast ist bereits ");
    if (checkIn)
        message += QStringLiteral("ein");
    if (checkIn && checkOut)
        message += QStringLiteral(" oder ");
    if (checkOut)
        message += QStringLiteral("aus");
    return message + QStringLiteral("gecheckt.");
}

qsizetype GuestListRules::rowOf(const CheckInOutGuest &person)
{
    return person.mainGuest.value_or(false) ? 0 : person.escortPersonNumber.value_or(-1) + 1;
}

// Makes a repeated request harmless to persons already handled. If the main guest and escort
// position 0 were to be checked in and the list shows the main guest in, only the escort is
// returned; an empty result means the whole request is reached.
CheckInOutList GuestListRules::missingChanges(const CheckInOutList &wanted, const QList<GuestListElement> &now)
{
    CheckInOutList missing;
    for (const CheckInOutGuest &person : wanted.checkinGuests) {
        if (!isPresent(person, now))
            missing.checkinGuests.append(person);
    }
    for (const CheckInOutGuest &person : wanted.checkoutGuests) {
        if (isPresent(person, now))
            missing.checkoutGuests.append(person);
    }
    return missing;
}

// Works on its own copy of the list. Persons whose row is outside the list are ignored, and only
// checkedIn changes: names, selection and day counts stay. Check-outs are applied last, so a
// person in both lists ends up out.
QList<GuestListElement> GuestListRules::withChange(QList<GuestListElement> list, const CheckInOutList &change)
{
    for (const CheckInOutGuest &person : change.checkinGuests) {
        if (const qsizetype row = rowOf(person); row >= 0 && row < list.size())
            list[row].checkedIn = true;
    }
    for (const CheckInOutGuest &person : change.checkoutGuests) {
        if (const qsizetype row = rowOf(person); row >= 0 && row < list.size())
            list[row].checkedIn = false;
    }
    return list;
}
