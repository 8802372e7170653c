/*
 * Reads a visitor lookup's JSON into a GuestInfo and renders a short extract of it for the log.
 * Reading goes key by key through one JsonObjectReader, and each stored value stays optional, so a
 * missing key survives as "absent" instead of turning into 0, false or an empty text. The log
 * extract relies on that distinction and covers only some of the fields.
 */
#include "entities/guest_info.h"

#include "entities/failure.h"
#include "logging.h"
#include "platform/json.h"

GuestInfo GuestInfo::fromJson(simdjson::dom::object object)
{
    // Keys in the order the server's record lists them; keys that nothing
    // reads are type-tested all the same, keys of any type are skipped.
    const JsonObjectReader json(object);
    GuestInfo info;
    info.visitorId = json.string("visitorId");
    info.firstName = json.string("firstName");
    info.lastName = json.string("lastName");
    info.email = json.string("email");
    info.status = json.string("status");
    info.internalNote = json.string("internalNote");
    info.eventInternalNote = json.string("eventInternalNote");
    info.visitorCount = json.integer("visitorCount");
    info.checkinCount = json.integer("checkinCount");
    info.checkoutCount = json.integer("checkoutCount");
    json.validateBoolean("canPrintLabels");
    json.validateBoolean("printLabelAfterCheckin");
    info.mainGuestCheckedIn = json.boolean("mainGuestCheckedIn");
    info.mainGuestCheckinDate = json.integer("mainGuestCheckinDate");
    info.mainGuestCheckedOut = json.boolean("mainGuestCheckedOut");
    json.validateInteger("mainGuestCheckoutDate");
    // Only the length is kept, the entries themselves are not examined: three dates give 3 and []
    // gives 0. Without the list the field stays absent, which callers can tell apart from 0.
    if (const auto presentDates = json.array("mainGuestPresentDates"))
        info.mainGuestPresentDatesCount = qint64(presentDates->size());
    json.validateBoolean("canCustomizeDate");
    json.validateBoolean("disableCheckin");
    info.eventTotal = json.integer("eventTotal");
    info.eventFreeSlots = json.integer("eventFreeSlots");
    info.eventSumAppearedVisitor = json.integer("eventSumAppearedVisitor");
    info.eventSumConfirmedVisitor = json.integer("eventSumConfirmedVisitor");
    info.eventSumCheckedOutVisitor = json.integer("eventSumCheckedOutVisitor");
    info.eventSumOpenVisitor = json.integer("eventSumOpenVisitor");
    // Unlike the present dates, the escorts are parsed in full, so one bad element makes the whole
    // lookup fail instead of shortening the list.
    if (const auto escorts = json.array("escortPersons"))
        info.escortPersons = EscortInfo::listFromJson(*escorts);
    json.validateString("ticketId");
    json.validateArray("additionalTicketIds");
    json.validateObject("ticketSelectedAmount");
    json.validateObject("mainTicket");
    json.validateObject("ticketOrder");
    json.validateBoolean("requireVisitorTest");
    json.validateBoolean("requireTestProcess");
    return info;
}

QString GuestInfo::toFormattedString() const
{
    // Keeps "no list" apart from "no escorts": an absent list stays absent, [] becomes 0. The
    // optional is spelled out because a plain number and std::nullopt have no common type for the
    // conditional.
    const std::optional<qint64> escortCount =
        escortPersons ? std::optional<qint64>(escortPersons->size()) : std::nullopt;
    QString text;
    // A fixed heading; together with the seven values below it makes up the eight lines that the
    // header promises, so adding a value here changes that count.
    text += QStringLiteral("GuestInfo: GuestInfo\n");
    text += QStringLiteral("firstName: ") + Logging::orNull(firstName) + u'\n';
    text += QStringLiteral("email: ") + Logging::orNull(email) + u'\n';
    // The label is shorter than the field it shows: this is internalNote, and eventInternalNote
    // does not appear in the text.
    text += QStringLiteral("note: ") + Logging::orNull(internalNote) + u'\n';
    text += QStringLiteral("visitorCount: ") + Logging::orNull(visitorCount) + u'\n';
    text += QStringLiteral("checkInCount: ") + Logging::orNull(checkinCount) + u'\n';
    text += QStringLiteral("checkOutCount: ") + Logging::orNull(checkoutCount) + u'\n';
    text += QStringLiteral("EscortLen: ") + Logging::orNull(escortCount) + u'\n';
    return text;
}
