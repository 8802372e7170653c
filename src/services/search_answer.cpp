#include "services/search_answer.h"

#include "entities/failure.h"
#include "platform/json.h"

#include <QScopeGuard>

void readSearchItems(const QByteArray &body, const std::function<void(simdjson::dom::object)> &read,
                     std::optional<qint64> *pagingTotal)
{
    // A large event's answer is read once: its buffers go when it is read.
    const auto release = qScopeGuard(&Json::releaseLargeBuffers);
    const simdjson::dom::object answer = Json::parseObject(body);
    int64_t total = 0;
    if (pagingTotal && answer.at_pointer("/paging/total").get(total) == simdjson::SUCCESS)
        *pagingTotal = total;
    simdjson::dom::element items;
    simdjson::dom::array list;
    if (answer.at_key("items").get(items) || items.get_array().get(list))
        throw JsonDecodeFailure(QStringLiteral("Antwort des Servers enthält keine Liste \"items\""));
    for (const simdjson::dom::element element : list) {
        simdjson::dom::object item;
        if (element.get_object().get(item))
            throw JsonDecodeFailure(QStringLiteral("Antwort des Servers: Eintrag in \"items\" ist kein JSON-Objekt"));
        read(item);
    }
}
