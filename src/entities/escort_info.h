#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace simdjson::dom {
class array;
class object;
} // namespace simdjson::dom

// One escort person of a registration, as the server lists it in
// "escortPersons" (visitor lookups and guest search results).
struct EscortInfo
{
    std::optional<qint64> number;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<bool> checkedIn;
    std::optional<bool> checkedOut;
    // Length of "presentDates"; absent when the list is absent.
    std::optional<qint64> presentDatesCount;

    // Fails with TypeMismatchFailure when a listed key holds another type.
    static EscortInfo fromJson(simdjson::dom::object object);
    // The whole "escortPersons" list; fails when an element is no object.
    static QList<EscortInfo> listFromJson(simdjson::dom::array array);
};
