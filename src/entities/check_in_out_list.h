#pragma once

#include "entities/check_in_out_guest.h"

#include <QList>
#include <QString>

// What one check-in/out request changes: the persons to check in and the
// persons to check out, each in guest-list order.
struct CheckInOutList
{
    QList<CheckInOutGuest> checkinGuests;
    QList<CheckInOutGuest> checkoutGuests;

    bool canCheckIn() const { return !checkinGuests.isEmpty(); }
    bool canCheckOut() const { return !checkoutGuests.isEmpty(); }
    bool canCheckInOrOut() const { return canCheckIn() || canCheckOut(); }
    // The request that takes this one back: who was checked in is checked
    // out and the other way round.
    CheckInOutList reversed() const { return {checkoutGuests, checkinGuests}; }

    // The JSON arrays of the request body.
    static nlohmann::ordered_json toJsonArray(const QList<CheckInOutGuest> &guests);
    // One list as compact JSON, for the log.
    static QString toLogText(const QList<CheckInOutGuest> &guests);
};
