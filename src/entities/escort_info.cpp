/*
 * Reads the escort persons of a registration. listFromJson walks the array and passes each element
 * to fromJson, which keeps six values and only checks the type of the other listed keys. One wrong
 * type anywhere fails the whole list, so callers never get a partial one.
 */
#include "entities/escort_info.h"

#include "entities/failure.h"
#include "platform/json.h"

EscortInfo EscortInfo::fromJson(simdjson::dom::object object)
{
    // Keys in the order the server's record lists them; keys that nothing
    // reads are type-tested all the same, keys of any type are skipped.
    const JsonObjectReader json(object);
    EscortInfo escort;
    json.validateBoolean("hasChanges");
    json.validateString("ticketId");
    json.validateArray("additionalTickets");
    json.validateObject("selectedAmount");
    json.validateString("eventChairId");
    json.validateString("preSelectedTicketId");
    json.validateArray("preSelectedAdditionalTicketIds");
    json.validateArray("selectedTimeslotIds");
    escort.number = json.integer("number");
    escort.firstName = json.string("firstName");
    escort.lastName = json.string("lastName");
    json.validateString("phoneNumber");
    json.validateString("company");
    json.validateString("salutation");
    json.validateString("title");
    json.validateString("email");
    json.validateBoolean("visible");
    json.validateInteger("checkinDate");
    escort.checkedIn = json.boolean("checkedIn");
    json.validateInteger("checkoutDate");
    escort.checkedOut = json.boolean("checkedOut");
    // Only the length is kept. An empty list gives 0, while an absent one leaves the count unset,
    // so the two stay distinguishable.
    if (const auto presentDates = json.array("presentDates"))
        escort.presentDatesCount = qint64(presentDates->size());
    json.validateObject("mainTicket");
    json.validateArray("latestTest");
    return escort;
}

QList<EscortInfo> EscortInfo::listFromJson(simdjson::dom::array array)
{
    QList<EscortInfo> escorts;
    escorts.reserve(qsizetype(array.size()));
    for (const simdjson::dom::element element : array) {
        simdjson::dom::object object;
        // get returns an error code, so a true condition means the element is no object. The
        // failure names the list, not the position of the element.
        if (element.get_object().get(object))
            throw TypeMismatchFailure(QStringLiteral("escortPersons"), QStringLiteral("Liste von Objekten"));
        escorts.append(EscortInfo::fromJson(object));
    }
    return escorts;
}
