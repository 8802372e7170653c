#pragma once

#include <QString>

#include <optional>

namespace simdjson::dom {
class object;
}

// An agency of the event service, as the account endpoints describe it.
// Members of free shape ("aboType", "designSettings", ...) are not kept.
struct Agency
{
    std::optional<QString> id;
    std::optional<QString> displayName;
    std::optional<QString> internalName;

    // Fails with TypeMismatchFailure when a member has another type.
    static Agency fromJson(simdjson::dom::object json);

    bool operator==(const Agency &other) const = default;
};
