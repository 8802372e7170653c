#pragma once

#include <QString>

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
    // End of the event, milliseconds since 1970-01-01 UTC.
    std::optional<qint64> endDate;

    // Fails with TypeMismatchFailure when a listed key holds another type.
    static Event fromJson(simdjson::dom::object object);
};
