/*
 * Copies three optional texts from an agency object and does not look at its other members.
 */
#include "entities/agency.h"

#include "platform/json.h"

Agency Agency::fromJson(simdjson::dom::object json)
{
    const JsonObjectReader reader(json);
    Agency agency;
    agency.id = reader.string("id");
    agency.displayName = reader.string("displayName");
    agency.internalName = reader.string("internalName");
    return agency;
}
