/*
 * Fetches the account's event list with a single POST: the body asks for one page, and the shared
 * list reader logs a summary and hands over the items to be parsed.
 */
#include "services/event_service.h"

#include "entities/search_page.h"
#include "platform/json.h"
#include "services/list_answer_log.h"

#include <nlohmann/json.hpp>

EventService::EventService()
{
    log.init(QStringLiteral("EventService"), QStringLiteral("initLog(): Ready to Log!"));
}

QByteArray EventService::eventsBody()
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["paging"] = {{"perPage", kSearchPageSize}};
    return QByteArray::fromStdString(body.dump());
}

QCoro::Task<QList<Event>> EventService::getEvents()
{
    const HttpReply reply = co_await m_api.post(QStringLiteral("apiExtern/events/search"),
                                                QByteArrayLiteral("application/json"), eventsBody());
    QList<Event> events;
    // The lambda may refer to a local of this coroutine because readItems() calls it before
    // returning.
    ListAnswerLog::readItems(log, QStringLiteral("EventsRes"), reply,
                             [&events](simdjson::dom::object item) { events.append(Event::fromJson(item)); });
    co_return events;
}
