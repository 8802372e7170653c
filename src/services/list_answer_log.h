#pragma once

#include "platform/http_client.h"

#include <QString>

#include <optional>

class ClassLog;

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

} // namespace ListAnswerLog
