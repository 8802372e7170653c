#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace simdjson::dom {
class object;
}

// One event of the signed-in account, as the event search lists it. Only the
// fields the search screen needs are kept; every listed key is type-checked.
struct Event
{
    std::optional<QString> id;
    std::optional<QString> displayName;
    std::optional<QString> status;
    std::optional<QString> visibility;
    std::optional<bool> useDate;
    // Start and end of the event, milliseconds since 1970-01-01 UTC.
    std::optional<qint64> startDate;
    std::optional<qint64> endDate;

    // An event stays on offer this long after its end.
    static constexpr qint64 kOfferAfterEndMs = qint64(7) * 24 * 60 * 60 * 1000;

    // The last moment the event is on offer: its end plus kOfferAfterEndMs,
    // held at the largest time for an end date near the integer limit.
    // None without an end date.
    std::optional<qint64> offeredUntilMs() const;

    // Fails with TypeMismatchFailure when a listed key holds another type.
    static Event fromJson(simdjson::dom::object object);

    // One of the account's current events, which the search and the door's
    // offline list offer: status "OK", not "OFFLINE", with an end date, and,
    // where it uses dates, ended less than kOfferAfterEndMs ago.
    bool isOffered(qint64 nowMs) const;
};
