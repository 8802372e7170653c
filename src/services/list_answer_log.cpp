#include "services/list_answer_log.h"

#include "logging.h"

namespace ListAnswerLog {

QString sizeText(qint64 bytes)
{
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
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
    return qEnvironmentVariable("VANTORA_LOG_BODIES") == QLatin1String("1");
}

void write(const ClassLog &log, const QString &label, const HttpReply &reply, std::optional<qsizetype> items)
{
    log.info(summary(label, reply, items));
    if (bodiesWanted())
        log.info(reply.bodyText());
}

} // namespace ListAnswerLog
