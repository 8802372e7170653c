#pragma once

#include <QString>

#include <optional>

namespace simdjson::dom {
class object;
}

// The person behind a registration in the guest search.
struct UserAccount
{
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    // Shown under the name in the search results when there is no e-mail.
    std::optional<QString> company;

    // Reads "user" as a User as well. Fails with TypeMismatchFailure when a
    // listed key, here or in "user", holds another type.
    static UserAccount fromJson(simdjson::dom::object object);
};
