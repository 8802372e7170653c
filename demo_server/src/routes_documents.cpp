// Tickets, name tags and name badges as PDF documents.
#include "pdf_documents.h"
#include "routes.h"

#include <QDateTime>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace Routes {

// Builds the German date line that both the tickets and the web pages show. A null event gives an
// empty text, so callers may pass the result of a failed lookup.
QString eventWhen(const DemoEvent *event)
{
    if (!event)
        return {};
    const QJsonValue start = event->json.value("startDate"_L1);
    const QJsonValue end = event->json.value("endDate"_L1);
    // A start date counts only while "useDate" is true. If the flag is off or the start is not a
    // number, the text says that the date is by arrangement.
    if (!event->json.value("useDate"_L1).toBool() || !start.isDouble())
        return u"Termin nach Vereinbarung"_s;
    const QString format = u"dd.MM.yyyy, HH:mm"_s;
    // The milliseconds are turned into local time, so the text follows the time zone of the
    // machine the server runs on. With an end date it reads like "01.02.2025, 18:00 – 01.02.2025,
    // 22:00 Uhr", with "Uhr" once at the end.
    QString text = QDateTime::fromMSecsSinceEpoch(start.toInteger()).toString(format);
    if (end.isDouble())
        text += u" – "_s + QDateTime::fromMSecsSinceEpoch(end.toInteger()).toString(format);
    return text + u" Uhr"_s;
}

namespace {

// The base URL must end in a slash, as none is added. Person -1 gives "checkin/abc?type=main"
// after it, person 1 gives "checkin/abc?type=escort&escort=1"; checkinInfos finds the visitor id
// in this form, and personsOf reads the same query.
QString ticketText(const QString &baseUrl, const QString &visitorId, int person)
{
    const QString base = baseUrl + u"checkin/"_s + visitorId;
    return person < 0 ? base + u"?type=main"_s : base + u"?type=escort&escort="_s + QString::number(person);
}

// A negative person means the main guest, any other number is a zero-based index into
// "escortPersons". The ticket text carries the same number, so the index and the printed code have
// to stay in step.
PdfDocuments::Person personOf(const DemoVisitor &visitor, int person, const QString &baseUrl)
{
    PdfDocuments::Person out;
    if (person < 0) {
        out.name = DemoState::mainGuestName(visitor.record);
        out.role = u"Hauptgast"_s;
        out.company = visitor.company;
    } else {
        const QJsonObject escort = visitor.record.value("escortPersons"_L1).toArray().at(person).toObject();
        out.name = DemoState::escortName(escort, person);
        // Printed numbers start at 1, so the escort at index 0 becomes "Begleitperson 1".
        out.role = u"Begleitperson %1"_s.arg(person + 1);
        out.company = escort.value("company"_L1).toString();
    }
    out.ticketText = ticketText(baseUrl, visitor.id(), person);
    return out;
}

// The persons a document query names: "type=main", "type=escort&escort=N",
// or none for the whole registration. False when the query names nobody.
bool personsOf(const DemoVisitor &visitor, const QString &query, const QString &baseUrl,
               QList<PdfDocuments::Person> *persons)
{
    const QUrlQuery urlQuery(query);
    const QString type = urlQuery.queryItemValue(u"type"_s);
    const int escortCount = int(visitor.record.value("escortPersons"_L1).toArray().size());
    // A missing type and an empty one both mean the whole registration: the main guest first, then
    // the escorts in stored order.
    if (type.isEmpty()) {
        persons->append(personOf(visitor, -1, baseUrl));
        for (int i = 0; i < escortCount; ++i)
            persons->append(personOf(visitor, i, baseUrl));
        return true;
    }
    if (type == "main"_L1) {
        persons->append(personOf(visitor, -1, baseUrl));
        return true;
    }
    if (type == "escort"_L1) {
        bool ok = false;
        const int position = urlQuery.queryItemValue(u"escort"_s).toInt(&ok);
        // A missing or non-numeric position leaves ok false. With two escorts, 0 and 1 are
        // accepted and 2 is refused, which keeps personOf from building an entry for nobody.
        if (!ok || position < 0 || position >= escortCount)
            return false;
        persons->append(personOf(visitor, position, baseUrl));
        return true;
    }
    return false;
}

DemoResponse unknownVisitorPage()
{
    return DemoResponse::html(404, u"Nicht gefunden"_s, u"Zu dieser Anmeldung gibt es kein Dokument."_s);
}

} // namespace

DemoResponse invitation(RouteContext &context)
{
    const DemoVisitor *visitor = context.state.visitor(context.args.value(0));
    if (!visitor)
        return unknownVisitorPage();
    QList<PdfDocuments::Person> persons;
    if (!personsOf(*visitor, context.request.query, context.baseUrl, &persons))
        return DemoResponse::html(404, u"Nicht gefunden"_s, u"Diesen Gast gibt es in der Anmeldung nicht."_s);
    const DemoEvent *event = context.state.event(visitor->eventId);
    // A visitor whose event is not found still gets tickets, with an empty event name and an empty
    // date.
    return DemoResponse::pdf(PdfDocuments::tickets(event ? event->displayName() : QString(), eventWhen(event), persons));
}

DemoResponse visitorLabel(RouteContext &context)
{
    const DemoVisitor *visitor = context.state.visitor(context.args.value(0));
    if (!visitor)
        return unknownVisitorPage();
    const DemoEvent *event = context.state.event(visitor->eventId);
    // Unlike the invitation, name tags need the event itself, because it decides through
    // nameBadges whether there are any.
    if (!event || !event->nameBadges)
        return DemoResponse::html(404, u"Keine Namensschilder"_s,
                                  u"Für diese Veranstaltung gibt es keine Namensschilder."_s);
    QList<PdfDocuments::Person> persons;
    if (!personsOf(*visitor, context.request.query, context.baseUrl, &persons))
        return DemoResponse::html(404, u"Nicht gefunden"_s, u"Diesen Gast gibt es in der Anmeldung nicht."_s);
    return DemoResponse::pdf(PdfDocuments::nameTags(event->displayName(), persons));
}

DemoResponse badge(RouteContext &context)
{
    const DemoBadge *badge = context.state.badge(context.args.value(0));
    // An unknown badge and a badge whose visitor is not found both end in the same 404. Past that
    // check badge is not null either, since a visitor is only looked up through it.
    const DemoVisitor *visitor = badge ? context.state.visitor(badge->visitorId) : nullptr;
    if (!visitor)
        return DemoResponse::html(404, u"Nicht gefunden"_s, u"Dieses Namensschild gibt es nicht."_s);
    QList<PdfDocuments::Person> persons;
    // The persons come from the stored badge and not from the query, in the numbering of personOf.
    for (int person : badge->persons)
        persons << personOf(*visitor, person, context.baseUrl);
    const DemoEvent *event = context.state.event(visitor->eventId);
    return DemoResponse::pdf(PdfDocuments::badges(event ? event->displayName() : QString(), persons));
}

} // namespace Routes
