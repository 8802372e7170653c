#pragma once

#include "platform/http_client.h"

#include <QString>

#include <functional>
#include <optional>

class ClassLog;
namespace simdjson::dom {
class object;
}

// The log line of a list answer (the events, a guest search): one summary
// instead of the body, which for a large event runs to megabytes of names,
// e-mail addresses and notes. With VANTORA_LOG_BODIES=1 in the environment
// the body follows it, for debugging.
namespace ListAnswerLog {

// "812 bytes", "3.2 kB", "16.5 MB" (decimal units).
QString sizeText(qint64 bytes);
// "GuestsRes: 200, 16.5 MB, 9999 items"; without a count (the answer was
// not read) the last part is left out.
QString summary(const QString &label, const HttpReply &reply, std::optional<qsizetype> items);
bool bodiesWanted();
void write(const ClassLog &log, const QString &label, const HttpReply &reply, std::optional<qsizetype> items);
// Hands the answer's items to `read` (readSearchItems), then writes the
// line with the count of items; an answer that cannot be read gets the line
// without a count, and its failure goes on.
void readItems(const ClassLog &log, const QString &label, const HttpReply &reply,
               const std::function<void(simdjson::dom::object)> &read);

} // namespace ListAnswerLog
