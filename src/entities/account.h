#pragma once

#include "entities/agency.h"

#include <QString>

#include <optional>

namespace simdjson::dom {
class object;
}

// One membership of the signed-in user in an agency.
struct Account
{
    std::optional<QString> id;
    Agency agency;
    std::optional<QString> userRole;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<bool> newLogin;
    std::optional<bool> activated;

    // "agency" must be an object; a member of another type fails with
    // TypeMismatchFailure.
    static Account fromJson(simdjson::dom::object json);

    bool operator==(const Account &other) const = default;
};
