/*
 * Logs a list answer as one line of label, status, size and, once its items were read, their
 * count. readItems() parses first and logs after, on success and failure alike.
 */
#include "services/list_answer_log.h"

#include "logging.h"
#include "platform/json.h"
#include "services/search_answer.h"

namespace ListAnswerLog {

QString sizeText(qint64 bytes)
{
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    // Decimal units, chosen before rounding: 999 gives "999 bytes", 1500 gives "1.5 kB", and
    // 999999 still gives "1000.0 kB".
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 kB").arg(double(bytes) / 1e3, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
}

QString summary(const QString &label, const HttpReply &reply, std::optional<qsizetype> items)
{
    QString line = label + QStringLiteral(": %1, ").arg(reply.status) + sizeText(reply.body.size());
    if (items)
        line += QStringLiteral(", %1 items").arg(*items);
    return line;
}

bool bodiesWanted()
{
    // Only the exact value "1" turns bodies on; it is read anew at each call.
    return qEnvironmentVariable("VANTORA_LOG_BODIES") == QLatin1String("1");
}

void write(const ClassLog &log, const QString &label, const HttpReply &reply, std::optional<qsizetype> items)
{
    log.info(summary(label, reply, items));
    if (bodiesWanted())
        log.info(reply.bodyText());
}

void readItems(const ClassLog &log, const QString &label, const HttpReply &reply,
               const std::function<void(simdjson::dom::object)> &read)
{
    qsizetype count = 0;
    try {
        readSearchItems(reply.body, [&read, &count](simdjson::dom::object item) {
            read(item);
            ++count;
        });
    } catch (...) {
        // A failed read is logged without a count, since items before the bad one were already
        // passed on; the caller still gets the exception.
        write(log, label, reply, std::nullopt);
        throw;
    }
    write(log, label, reply, count);
}

} // namespace ListAnswerLog
