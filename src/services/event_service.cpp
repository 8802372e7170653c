#include "services/event_service.h"

#include "platform/json.h"
#include "services/list_answer_log.h"
#include "services/search_answer.h"

#include <nlohmann/json.hpp>

EventService::EventService()
{
    log.init(QStringLiteral("EventService"), QStringLiteral("initLog(): Ready to Log!"));
}

QByteArray EventService::eventsBody()
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["paging"] = {{"perPage", 9999}};
    return QByteArray::fromStdString(body.dump());
}

QCoro::Task<QList<Event>> EventService::getEvents()
{
    const HttpReply reply = co_await m_api.post(QStringLiteral("apiExtern/events/search"),
                                                QByteArrayLiteral("application/json"), eventsBody());
    QList<Event> events;
    try {
        readSearchItems(reply.body, [&events](simdjson::dom::object item) { events.append(Event::fromJson(item)); });
    } catch (...) {
        ListAnswerLog::write(log, QStringLiteral("EventsRes"), reply, std::nullopt);
        throw;
    }
    ListAnswerLog::write(log, QStringLiteral("EventsRes"), reply, events.size());
    co_return events;
}
