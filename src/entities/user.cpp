/*
 * Checks the listed keys for their types and keeps none of the values: the User returned is empty,
 * so only a failure tells anything.
 */
#include "entities/user.h"

#include "platform/json.h"

User User::fromJson(simdjson::dom::object object)
{
    // "language" may hold anything.
    const JsonObjectReader json(object);
    json.validateString("id");
    json.validateString("created");
    json.validateString("lastModified");
    json.validateString("email");
    json.validateString("userStatus");
    json.validateBoolean("isAccount");
    json.validateBoolean("tfaEnabled");
    return User{};
}
