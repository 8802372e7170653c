/*
 * Maps one membership object to an Account and leaves the nested agency to Agency::fromJson.
 */
#include "entities/account.h"

#include "entities/failure.h"
#include "platform/json.h"

Account Account::fromJson(simdjson::dom::object json)
{
    const JsonObjectReader reader(json);
    const auto agency = reader.object("agency");
    // The agency is the one required member: without it the whole account fails, while the others
    // may stay empty.
    if (!agency)
        throw TypeMismatchFailure(QStringLiteral("agency"), QStringLiteral("Objekt"));
    Account account;
    account.id = reader.string("id");
    account.agency = Agency::fromJson(*agency);
    account.userRole = reader.string("userRole");
    account.firstName = reader.string("firstName");
    account.lastName = reader.string("lastName");
    account.newLogin = reader.boolean("newLogin");
    account.activated = reader.boolean("activated");
    return account;
}
