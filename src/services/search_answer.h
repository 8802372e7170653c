#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

namespace simdjson::dom {
class object;
}

// Reads the answer of the event and guest searches: a JSON object whose
// "items" is an array of objects. Hands each item to `read`, in order.
// Fails with JsonDecodeFailure when the bytes are not UTF-8 JSON, the top
// level is not an object, "items" is missing or no array, or an item is not
// an object; a failure thrown by `read` goes through. `pagingTotal`, where
// given, gets the answer's "paging" "total" when it is an integer.
void readSearchItems(const QByteArray &body, const std::function<void(simdjson::dom::object)> &read,
                     std::optional<qint64> *pagingTotal = nullptr);
