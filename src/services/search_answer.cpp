/*
 * Parses a search answer and passes the objects of its "items" to a callback one at a time. They
 * refer to the parser's buffers, so the callback must copy what it wants to keep.
 */
#include "services/search_answer.h"

#include "entities/failure.h"
#include "platform/json.h"

void readSearchItems(const QByteArray &body, const std::function<void(simdjson::dom::object)> &read,
                     std::optional<qint64> *pagingTotal)
{
    // A list of megabytes: its parser's buffers go when the items are read.
    simdjson::dom::parser parser;
    const simdjson::dom::object answer = Json::parseObject(body, parser);
    int64_t total = 0;
    // Without an integer total the caller's value stays untouched.
    if (pagingTotal && answer.at_pointer("/paging/total").get(total) == simdjson::SUCCESS)
        *pagingTotal = total;
    simdjson::dom::element items;
    simdjson::dom::array list;
    // get() returns an error code, nonzero on failure; the array is tried only when the key
    // exists.
    if (answer.at_key("items").get(items) || items.get_array().get(list))
        throw JsonDecodeFailure(QStringLiteral("Antwort des Servers enthält keine Liste \"items\""));
    for (const simdjson::dom::element element : list) {
        simdjson::dom::object item;
        // Items before a bad one have already been handed to read.
        if (element.get_object().get(item))
            throw JsonDecodeFailure(QStringLiteral("Antwort des Servers: Eintrag in \"items\" ist kein JSON-Objekt"));
        read(item);
    }
}
