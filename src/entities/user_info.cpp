/*
 * Builds a UserInfo from JSON, with the selected account as the one member that must be there; the
 * others may stay empty.
 */
#include "entities/user_info.h"

#include "entities/failure.h"
#include "platform/json.h"

UserInfo UserInfo::fromJson(simdjson::dom::object json)
{
    const JsonObjectReader reader(json);
    const auto currentAccount = reader.object("currentAccount");
    // The reader reports a missing object as an empty optional, so the failure is thrown here,
    // before the account is dereferenced below.
    if (!currentAccount)
        throw TypeMismatchFailure(QStringLiteral("currentAccount"), QStringLiteral("Objekt"));
    UserInfo info;
    info.id = reader.string("id");
    info.origin = reader.string("origin");
    info.currentAccount = Account::fromJson(*currentAccount);
    info.validAccounts = reader.integer("validAccounts");
    info.systemAdmin = reader.boolean("systemAdmin");
    info.onboardingTeam = reader.boolean("onboardingTeam");
    info.tfaEnabled = reader.boolean("tfaEnabled");
    return info;
}
