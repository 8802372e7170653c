// Event search and guest search.
#include "routes.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace Routes {

namespace {

// Pages count from 0. The values here also apply when the request has no usable "paging" object.
struct Paging
{
    qint64 page = 0;
    qint64 perPage = 20;
};

Paging readPaging(const QJsonObject &body)
{
    Paging paging;
    const QJsonObject object = body.value("paging"_L1).toObject();
    // At least 1, because pageAnswer divides by perPage; a request for 0 or -5 entries gets pages
    // of one. A negative page becomes the first one.
    paging.perPage = std::max<qint64>(1, object.value("perPage"_L1).toInteger(20));
    paging.page = std::max<qint64>(0, object.value("page"_L1).toInteger(0));
    return paging;
}

// Cuts one page out of the complete result, so total counts every match. With 45 entries and 20
// per page, page 2 holds entries 40 to 44, and totalPages is (45 + 19) / 20 = 3. A page past the
// end has no items but the same totals; an empty result has 0 pages.
QJsonObject pageAnswer(const QJsonArray &all, const Paging &paging)
{
    QJsonArray items;
    const qint64 first = paging.page * paging.perPage;
    for (qint64 i = first; i < all.size() && i < first + paging.perPage; ++i)
        items.append(all.at(i));
    const qint64 total = all.size();
    return QJsonObject{
        {"items"_L1, items},
        {"paging"_L1, QJsonObject{{"page"_L1, paging.page},
                                  {"perPage"_L1, paging.perPage},
                                  {"total"_L1, total},
                                  {"totalPages"_L1, (total + paging.perPage - 1) / paging.perPage}}},
    };
}

} // namespace

DemoResponse eventSearch(RouteContext &context)
{
    QJsonObject body;
    // An empty or blank body is a valid search with default paging; anything else must be a JSON
    // object.
    if (!context.request.body.trimmed().isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(context.request.body);
        if (!document.isObject())
            return invalidJsonBody();
        body = document.object();
    }
    QJsonArray all;
    // Needs a signed-in user, as context.user is dereferenced here. The list is limited to the
    // agency that user currently works in.
    for (const DemoEvent *event : context.state.eventsOfAgency(context.state.currentAgencyId(*context.user)))
        all.append(context.state.eventJson(*event));
    return DemoResponse::json(200, pageAnswer(all, readPaging(body)));
}

DemoResponse visitorSearch(RouteContext &context)
{
    const QJsonDocument document = QJsonDocument::fromJson(context.request.body);
    if (!document.isObject())
        return invalidJsonBody();
    const QJsonObject body = document.object();
    const QString eventId = context.args.value(0);
    const DemoEvent *event = context.state.event(eventId);
    if (!event)
        return DemoResponse::apiError(404, u"NOT_FOUND"_s, u"Die Veranstaltung wurde nicht gefunden."_s);
    // Tested after the lookup, so an unknown event answers 404 and one of another agency 403.
    if (event->agencyId != context.state.currentAgencyId(*context.user))
        return DemoResponse::apiError(403, u"FORBIDDEN"_s,
                                      u"Die Veranstaltung gehört nicht zum aktuellen Account."_s);

    // No value means that the request has no status array, which searchVisitors can tell apart
    // from an array that is empty.
    std::optional<QStringList> statuses;
    if (body.value("status"_L1).isArray()) {
        QStringList list;
        for (const QJsonValue &value : body.value("status"_L1).toArray())
            list << value.toString();
        statuses = list;
    }
    QJsonArray all;
    for (const DemoVisitor *visitor :
         context.state.searchVisitors(eventId, statuses, body.value("name"_L1).toString()))
        all.append(context.state.guestJson(*visitor));
    return DemoResponse::json(200, pageAnswer(all, readPaging(body)));
}

} // namespace Routes
