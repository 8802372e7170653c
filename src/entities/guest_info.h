#pragma once

#include "entities/escort_info.h"

#include <QList>
#include <QString>

#include <optional>

namespace simdjson::dom {
class object;
}

// One visitor (a registration: the main guest and the escorts) as the
// visitor lookups answer it. Every field is absent when its key is absent or
// null.
struct GuestInfo
{
    std::optional<QString> visitorId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> internalNote;
    std::optional<QString> eventInternalNote;
    std::optional<qint64> visitorCount;
    std::optional<qint64> checkinCount;
    std::optional<qint64> checkoutCount;
    std::optional<bool> mainGuestCheckedIn;
    std::optional<bool> mainGuestCheckedOut;
    // Length of "mainGuestPresentDates"; absent when the list is absent.
    std::optional<qint64> mainGuestPresentDatesCount;
    // Absent when the key is absent, empty for [].
    std::optional<QList<EscortInfo>> escortPersons;
    // When the main guest last came in, in milliseconds since 1970 (UTC).
    std::optional<qint64> mainGuestCheckinDate;
    // The event's figures at the moment of the lookup.
    std::optional<qint64> eventTotal;
    std::optional<qint64> eventFreeSlots;
    std::optional<qint64> eventSumAppearedVisitor;
    std::optional<qint64> eventSumConfirmedVisitor;
    std::optional<qint64> eventSumCheckedOutVisitor;
    std::optional<qint64> eventSumOpenVisitor;
    // The registration's status ("CONFIRMED", "DECLINED", ...), for the
    // door to say when it does not admit.
    std::optional<QString> status;

    // Fails with TypeMismatchFailure when a listed key holds another type
    // (also an "escortPersons" element that is not an object).
    static GuestInfo fromJson(simdjson::dom::object object);

    // Eight lines for the log, each ended by a line feed.
    QString toFormattedString() const;
};
