#pragma once

#include "entities/account.h"

#include <QString>

#include <optional>

namespace simdjson::dom {
class object;
}

// The signed-in user with the account currently selected on the server.
// Members of free shape ("language", "features", "availableAccounts") are
// not kept.
struct UserInfo
{
    std::optional<QString> id;
    std::optional<QString> origin;
    Account currentAccount;
    std::optional<qint64> validAccounts;
    std::optional<bool> systemAdmin;
    std::optional<bool> onboardingTeam;
    std::optional<bool> tfaEnabled;

    // "currentAccount" must be an object; a member of another type fails
    // with TypeMismatchFailure.
    static UserInfo fromJson(simdjson::dom::object json);

    bool operator==(const UserInfo &other) const = default;
};
