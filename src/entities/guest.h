#pragma once

#include "entities/escort_info.h"
#include "entities/user_account.h"

#include <QList>
#include <QString>

#include <optional>

// One registration found by the guest search.
struct Guest
{
    // The visitor id; it opens the guest details.
    std::optional<QString> id;
    std::optional<qint64> visitorCount;
    std::optional<qint64> checkinCount;
    // Number of them checked out again; the offline guest list derives the
    // main guest's state from it.
    std::optional<qint64> checkoutCount;
    // Absent when the key is absent or null.
    std::optional<QList<EscortInfo>> escortPersons;
    std::optional<QString> status;
    // Absent when the key is absent or null.
    std::optional<UserAccount> userAccount;

    // Fails with TypeMismatchFailure when a listed key, at any level, holds
    // another type.
    static Guest fromJson(simdjson::dom::object object);
};
