#include "entities/event.h"

#include "platform/json.h"

#include <QtNumeric>

#include <limits>

Event Event::fromJson(simdjson::dom::object object)
{
    // Keys nothing reads are type-tested all the same; "address", "image"
    // and "seatingplan" may hold anything. "isPayedEvent" and
    // "deletetionDate" are the server's spelling, deliberately kept.
    const JsonObjectReader json(object);
    Event event;
    event.id = json.string("id");
    event.displayName = json.string("displayName");
    json.validateString("internalName");
    json.validateString("sortOrder");
    event.status = json.string("status");
    json.validateString("eventType");
    json.validateBoolean("isPayedEvent");
    event.visibility = json.string("visibility");
    json.validateInteger("maxVisitor");
    event.useDate = json.boolean("useDate");
    event.startDate = json.integer("startDate");
    event.endDate = json.integer("endDate");
    json.validateInteger("registrationUntil");
    json.validateInteger("registrationFrom");
    json.validateInteger("deletetionDate");
    json.validateBoolean("useLocation");
    json.validateObject("statistic");
    return event;
}

std::optional<qint64> Event::offeredUntilMs() const
{
    if (!endDate)
        return std::nullopt;
    // The server's integer is any 64-bit value; the sum must not wrap.
    qint64 until = 0;
    if (qAddOverflow(*endDate, kOfferAfterEndMs, &until))
        return std::numeric_limits<qint64>::max();
    return until;
}

bool Event::isOffered(qint64 nowMs) const
{
    if (status != QStringLiteral("OK") || visibility == QStringLiteral("OFFLINE") || !endDate)
        return false;
    const bool endedAWeekAgo = *offeredUntilMs() <= nowMs;
    return !(useDate == true && endedAWeekAgo);
}
