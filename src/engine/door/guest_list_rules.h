#pragma once

#include "entities/check_in_out_list.h"
#include "entities/escort_info.h"
#include "entities/guest_info.h"
#include "entities/guest_list_element.h"
#include "logging.h"

#include <QList>
#include <QString>

// The rules that turn a visitor into its guest list and decide whom one
// request checks in or out. Pure: nothing here asks the server. The lines it
// logs go to the log handle of its owner.
class GuestListRules
{
public:
    explicit GuestListRules(ClassLog log = {});

    // The main guest first, then the escorts in the server's order.
    QList<GuestListElement> getGuestList(const GuestInfo &guestInfo) const;
    bool isEscortCheckedIn(const EscortInfo &escort) const;

    // Row 0 must exist (EmptyGuestListFailure otherwise).
    CheckInOutList buildCheckInAndOutLists(const QList<GuestListElement> &list, bool checkIn, bool checkOut,
                                           bool mainGuestOnly) const;
    CheckInOutList buildSelectedCheckInLists(const QList<GuestListElement> &list) const;
    CheckInOutList buildSelectedCheckOutLists(const QList<GuestListElement> &list) const;

    // The lists a request sends, or their refusal (a Failure with the German
    // message) when nobody would change.
    CheckInOutList plannedCheckInGuests(const QList<GuestListElement> &list, bool checkIn, bool checkOut,
                                        bool mainGuestOnly) const;
    CheckInOutList plannedSelectedCheckIn(const QList<GuestListElement> &list) const;
    CheckInOutList plannedSelectedCheckOut(const QList<GuestListElement> &list) const;

    // The part of `wanted` that `now` does not show yet: persons to check in
    // who are not in, persons to check out who are.
    static CheckInOutList missingChanges(const CheckInOutList &wanted, const QList<GuestListElement> &now);
    // `list` with `change` made: who it checks in is in, who it checks out is out.
    static QList<GuestListElement> withChange(QList<GuestListElement> list, const CheckInOutList &change);
    // The guest-list row a request's person stands for; -1 for none.
    static qsizetype rowOf(const CheckInOutGuest &person);

    // The refusal of a check-in/out when nobody is to be changed.
    static QString alreadyCheckedMessage(bool checkIn, bool checkOut);

private:
    void logLists(const QString &title, const CheckInOutList &lists) const;

    ClassLog log;
};
