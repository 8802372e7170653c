// The three check-in endpoints.
#include "routes.h"

#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Routes {

// Shared with the search endpoints, so that a body that does not parse as a JSON object gets the
// same 400 answer there as in checkInOut.
DemoResponse invalidJsonBody()
{
    return DemoResponse::apiError(400, u"BAD_REQUEST"_s, u"Der Inhalt der Anfrage ist kein gültiges JSON."_s);
}

DemoResponse checkinInfos(RouteContext &context)
{
    const QJsonDocument document = QJsonDocument::fromJson(context.request.body);
    // For a body that is no object, object() is empty and the value undefined, so reading it
    // before the check below does no harm.
    const QJsonValue data = document.object().value("data"_L1);
    if (!document.isObject() || !data.isString())
        return DemoResponse::apiError(400, u"BAD_REQUEST"_s, u"Es wurden keine Ticketdaten übermittelt."_s);
    // Without the abort flag Qt skips characters outside the Base64 alphabet and would return
    // garbage instead of an error.
    const auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return DemoResponse::apiError(400, u"BAD_REQUEST"_s, u"Die Ticketdaten sind nicht lesbar."_s);

    // The ticket names the visitor as ".../checkin/<visitorId>", whatever host precedes it.
    static const QRegularExpression visitorPattern(u"checkin/([^?#/&\\s]+)"_s);
    // The capture stops at the first "?", "#", "/", "&" or white space:
    // ".../checkin/abc?type=escort&escort=0" yields "abc". Which person the ticket names is
    // dropped, and the answer is the record of the whole registration.
    const QRegularExpressionMatch match = visitorPattern.match(QString::fromUtf8(*decoded));
    const DemoVisitor *visitor = match.hasMatch() ? context.state.visitor(match.captured(1)) : nullptr;
    if (!visitor)
        return DemoResponse::apiError(404, u"NOT_FOUND"_s, u"Zu diesem Ticket wurde kein Gast gefunden."_s);
    return DemoResponse::json(200, context.state.visitorRecord(*visitor));
}

DemoResponse visitorById(RouteContext &context)
{
    const DemoVisitor *visitor = context.state.visitor(context.args.value(0));
    if (!visitor)
        return DemoResponse::apiError(404, u"NOT_FOUND"_s, u"Es wurde kein Gast mit dieser ID gefunden."_s);
    return DemoResponse::json(200, context.state.visitorRecord(*visitor));
}

DemoResponse checkInOut(RouteContext &context)
{
    const QJsonDocument document = QJsonDocument::fromJson(context.request.body);
    if (!document.isObject())
        return invalidJsonBody();
    // Without a signed-in user the agency id stays empty, and checkInOut of the state decides what
    // that means. Its status and body are passed on unchanged.
    const QString agencyId = context.user ? context.state.currentAgencyId(*context.user) : QString();
    const DemoState::Outcome outcome = context.state.checkInOut(context.args.value(0), document.object(), agencyId);
    return DemoResponse::json(outcome.status, outcome.body);
}

} // namespace Routes
