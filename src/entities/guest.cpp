/*
 * Turns one guest-search record into a Guest through a single JsonObjectReader. Values with a
 * field in the struct are stored, the other listed keys are only type-tested, and the escorts and
 * the account go to their own parsers. A mismatch throws, so the caller gets a complete Guest or
 * none.
 */
#include "entities/guest.h"

#include "entities/failure.h"
#include "platform/json.h"

Guest Guest::fromJson(simdjson::dom::object object)
{
    // Keys in the order the server's record lists them; keys of any type
    // are skipped.
    const JsonObjectReader json(object);
    Guest guest;
    guest.id = json.string("id");
    // The result is dropped because the call is made for its type test alone; removing it would
    // let a record with a mistyped key through.
    json.validateString("created");
    json.validateString("lastModified");
    json.validateBoolean("confirmed");
    guest.visitorCount = json.integer("visitorCount");
    guest.checkinCount = json.integer("checkinCount");
    guest.checkoutCount = json.integer("checkoutCount");
    json.validateInteger("originalCheckinCount");
    json.validateInteger("originalCheckoutCount");
    if (const auto escorts = json.array("escortPersons"))
        guest.escortPersons = EscortInfo::listFromJson(*escorts);
    json.validateBoolean("vip");
    json.validateBoolean("forceConfirmed");
    guest.status = json.string("status");
    json.validateBoolean("disableDoi");
    json.validateInteger("invitationDate");
    json.validateBoolean("invited");
    json.validateInteger("invitationMailSentDate");
    json.validateInteger("registerDate");
    json.validateInteger("confirmDate");
    json.validateInteger("declineDate");
    if (const auto account = json.object("userAccount"))
        guest.userAccount = UserAccount::fromJson(*account);
    json.validateString("internalNote");
    return guest;
}
