#pragma once

#include <QtGlobal>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One person named in a check-in/out request: the main guest, or an escort
// by its position (0-based index in "escortPersons").
struct CheckInOutGuest
{
    std::optional<bool> mainGuest;
    std::optional<bool> escortPerson;
    std::optional<qint64> escortPersonNumber;

    static CheckInOutGuest forMainGuest();
    static CheckInOutGuest forEscortAt(qint64 position);

    // {"mainGuest", "escortPerson", "escortPersonNumber"} in this order,
    // always all three, null for an absent value.
    nlohmann::ordered_json toJson() const;

    bool operator==(const CheckInOutGuest &other) const = default;
};
