/*
 * Builds the person entries of a check-in/out request and writes them as JSON.
 */
#include "entities/check_in_out_guest.h"

#include <nlohmann/json.hpp>

namespace {

template<typename T>
nlohmann::ordered_json valueOrNull(const std::optional<T> &value)
{
    // Tests for presence, not for the value: false and 0 are written as such.
    if (value)
        return *value;
    return nullptr;
}

} // namespace

CheckInOutGuest CheckInOutGuest::forMainGuest()
{
    CheckInOutGuest guest;
    guest.mainGuest = true;
    return guest;
}

// Position 0 gives {"mainGuest":false,"escortPerson":true,"escortPersonNumber":0}; forMainGuest
// leaves the two escort members null.
CheckInOutGuest CheckInOutGuest::forEscortAt(qint64 position)
{
    CheckInOutGuest guest;
    guest.mainGuest = false;
    guest.escortPerson = true;
    guest.escortPersonNumber = position;
    return guest;
}

nlohmann::ordered_json CheckInOutGuest::toJson() const
{
    // ordered_json keeps the order of insertion, so these assignments fix the key order.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["mainGuest"] = valueOrNull(mainGuest);
    json["escortPerson"] = valueOrNull(escortPerson);
    json["escortPersonNumber"] = valueOrNull(escortPersonNumber);
    return json;
}
