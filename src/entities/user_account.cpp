/*
 * Turns one JSON object into a UserAccount: four texts are kept, the other listed keys are only
 * checked for their type.
 */
#include "entities/user_account.h"

#include "entities/user.h"
#include "platform/json.h"

UserAccount UserAccount::fromJson(simdjson::dom::object object)
{
    // "calucatedLanguage" is the server's spelling, deliberately kept.
    const JsonObjectReader json(object);
    UserAccount account;
    json.validateString("id");
    account.firstName = json.string("firstName");
    account.lastName = json.string("lastName");
    json.validateObject("image");
    json.validateString("emailInfoErrorText");
    account.company = json.string("company");
    account.email = json.string("email");
    json.validateString("userStatus");
    json.validateString("covidState");
    // Parsed only for the failure it may throw, which then fails the whole account; without a
    // nested object the check is skipped.
    if (const auto user = json.object("user"))
        (void)User::fromJson(*user);
    json.validateObject("calucatedLanguage");
    return account;
}
