#include "logging.h"

#include "platform/async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <utility>

namespace {

std::shared_ptr<LogFileOutput> g_sharedFileOutput;
QString g_logFilePath;

// A line with its '\n'. At a terminal every line shows at once; into a pipe
// or a file the console copy is flushed in blocks unless `flush` (one
// system call fewer per line, where the door's scans log a dozen lines).
void printToConsole(const QByteArray &line, bool flush)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    if (flush)
        std::fflush(stdout);
}

void printToConsole(const QString &line)
{
    printToConsole(line.toUtf8() + '\n', true);
}

bool consoleIsTerminal()
{
    static const bool terminal = isatty(fileno(stdout)) == 1;
    return terminal;
}

QString documentsDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// One directory level; succeeds when it already exists.
bool makeDirectory(const QString &path)
{
    return QDir().mkdir(path) || QFileInfo(path).isDir();
}

// The same, for the owner's eyes only (0700), also when it was there before.
bool makeOwnerOnlyDirectory(const QString &path)
{
    constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QDir().mkdir(path, ownerOnly) && !QFileInfo(path).isDir())
        return false;
    return QFile::setPermissions(path, ownerOnly);
}

} // namespace

LogFileOutput::LogFileOutput(const QString &path)
{
    if (path.isEmpty()) {
        printToConsole(QStringLiteral("Log file could not be created; logging to the console only."));
        return;
    }
    auto file = std::make_unique<QFile>(path);
    // Guests' names pass through the log: the owner alone may read it, also
    // a file that an older version made for others to read.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (file->open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly)) {
        file->setPermissions(ownerOnly);
        m_file = std::move(file);
    } else {
        printToConsole(QStringLiteral("Log file %1 could not be opened (%2); logging to the console only.")
                           .arg(path, file->errorString()));
    }
}

LogFileOutput::~LogFileOutput() = default;

void LogFileOutput::writeLine(const QString &line)
{
    const QMutexLocker locker(&m_mutex);
    const QByteArray bytes = line.toUtf8() + '\n';
    // The file is the lasting record and is flushed line by line; without
    // it the console is, and is flushed too.
    printToConsole(bytes, !m_file || consoleIsTerminal());
    if (!m_file)
        return;
    if (m_file->write(bytes) != bytes.size() || !m_file->flush()) {
        std::fprintf(stderr, "Writing to the log file failed: %s\n", qPrintable(m_file->errorString()));
    }
}

Logger::Logger(QString tag, std::shared_ptr<LogFileOutput> output)
    : m_tag(std::move(tag))
    , m_output(std::move(output))
{
}

void Logger::error(const QString &message, const QString &errorObject) const
{
    // The error object is kept by the caller for its own use; the line shows
    // the message only.
    Q_UNUSED(errorObject);
    write(Level::Error, message);
}

void Logger::write(Level level, const QString &message) const
{
    m_output->writeLine(formatLine(std::chrono::system_clock::now(), level, m_tag, message));
}

const char *Logger::levelName(Level level)
{
    switch (level) {
    case Level::Info:
        return "INFO";
    case Level::Warning:
        return "WARNING";
    case Level::Error:
        return "ERROR";
    }
    return "INFO";
}

QString Logger::formatTime(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(at.time_since_epoch());
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    qint64 micros = (sinceEpoch - seconds).count();
    if (micros < 0) {
        micros += 1'000'000;
        seconds -= std::chrono::seconds(1);
    }
    const std::time_t t = std::time_t(seconds.count());
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(micros / 1000));
    QString text = QString::fromLatin1(buffer);
    if (const int microPart = int(micros % 1000); microPart != 0)
        text += QStringLiteral("%1").arg(microPart, 3, 10, QLatin1Char('0'));
    return text;
}

QString Logger::formatLine(std::chrono::system_clock::time_point at, Level level, const QString &tag,
                           const QString &message)
{
    return QStringLiteral("[") + formatTime(at) + QStringLiteral("]: [") + QLatin1String(levelName(level))
        + QStringLiteral("]: [") + tag + QStringLiteral("]: ") + message;
}

namespace Logging {

QString applicationFolder()
{
    return documentsDirectory() + QStringLiteral("/vantora-checkin");
}

QString logDirectory()
{
    return applicationFolder() + QStringLiteral("/logs");
}

QString logFileNameFor(const QDate &day)
{
    return QStringLiteral("logs-") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

QCoro::Task<std::shared_ptr<LogFileOutput>> getFileOutput()
{
    if (g_sharedFileOutput)
        co_return g_sharedFileOutput;

    QString path;
    // A fresh or kiosk account may have no documents folder yet.
    if (QDir().mkpath(documentsDirectory()) && makeDirectory(applicationFolder())
        && makeOwnerOnlyDirectory(logDirectory()))
        path = logDirectory() + QLatin1Char('/') + logFileNameFor(QDate::currentDate());
    g_logFilePath = path;
    g_sharedFileOutput = std::make_shared<LogFileOutput>(path);
    co_return g_sharedFileOutput;
}

QString logFilePath()
{
    return g_logFilePath;
}

QCoro::Task<std::shared_ptr<Logger>> initLogger(QString tag)
{
    // The handle becomes ready only after the code that asked for it has
    // returned to the event loop: what a class logs before that is dropped.
    co_await Async::delay(std::chrono::milliseconds(0));
    // (No co_await inside a conditional expression: g++ 12 miscompiles it.)
    std::shared_ptr<LogFileOutput> output = g_sharedFileOutput;
    if (!output)
        output = co_await getFileOutput();
    auto logger = std::make_shared<Logger>(std::move(tag), output);
    logger->info(QStringLiteral("initLogger(): initialized logger"));
    logger->info(QStringLiteral("initLogger(): logging to file: ") + g_logFilePath);
    co_return logger;
}

QStringList outdatedLogFiles(const QStringList &paths, const QDateTime &now)
{
    const QDateTime deadline(now.addSecs(-604800).date().startOfDay());
    QStringList outdated;
    for (const QString &path : paths) {
        const qsizetype nameStart = path.indexOf(QStringLiteral("/logs/logs-"));
        const qsizetype extension = path.indexOf(QStringLiteral(".txt"));
        if (nameStart <= 0 || extension <= 0)
            continue;
        const qsizetype dateStart = nameStart + 11;
        const QString dateText = extension >= dateStart ? path.mid(dateStart, extension - dateStart) : QString();
        QDateTime dated(QDate::fromString(dateText, Qt::ISODate).startOfDay());
        if (!dated.isValid())
            dated = QDateTime::fromString(dateText, Qt::ISODate);
        if (!dated.isValid()) {
            // A stray file must not stop the pruning of the others.
            printToConsole(QStringLiteral("Skipping log file with unreadable date: ") + path);
            continue;
        }
        if (dated < deadline)
            outdated << path;
    }
    return outdated;
}

QCoro::Task<QStringList> deleteOutdatedLogs()
{
    co_await Async::delay(std::chrono::milliseconds(0));
    const QDir directory(logDirectory());
    QStringList paths;
    for (const QFileInfo &entry :
         directory.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort))
        paths << entry.absoluteFilePath();

    printToConsole(QStringLiteral("List of files in: ") + documentsDirectory());
    const QDateTime now = QDateTime::currentDateTime();
    printToConsole(QStringLiteral("Delete Deadline: ")
                   + now.addSecs(-604800).date().toString(QStringLiteral("yyyy-MM-dd")));

    const QStringList outdated = outdatedLogFiles(paths, now);
    for (const QString &path : outdated) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            QDir().rmdir(path);
        else
            QFile::remove(path);
    }
    co_return outdated;
}

QString orNull(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

QString orNull(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString orNull(const std::optional<bool> &value)
{
    return value ? boolText(*value) : QStringLiteral("null");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

namespace {

// Whether a character would break the line or hide what the line says:
// control characters, line and paragraph separators, and invisible format
// characters such as the right-to-left override.
bool needsEscape(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

void appendEscaped(QString &out, QChar c)
{
    switch (c.unicode()) {
    case '\n':
        out += QLatin1String("\\n");
        return;
    case '\r':
        out += QLatin1String("\\r");
        return;
    case '\t':
        out += QLatin1String("\\t");
        return;
    default:
        break;
    }
    if (c.unicode() < 0x100)
        out += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
    else
        out += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
}

} // namespace

QString outsideText(const QString &text)
{
    qsizetype kept = std::min(text.size(), kOutsideTextLimit);
    // A cut never splits a character made of two halves.
    if (kept < text.size() && kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    QString out;
    out.reserve(kept + 32);
    for (qsizetype i = 0; i < kept; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (needsEscape(c))
            appendEscaped(out, c);
        else
            out += c;
    }
    if (kept < text.size())
        out += QStringLiteral("\u2026 (%1 characters)").arg(text.size());
    return out;
}

void resetForTests()
{
    g_sharedFileOutput.reset();
    g_logFilePath.clear();
}

} // namespace Logging

void ClassLog::init(const QString &tag, const QString &firstLine)
{
    auto slot = std::make_shared<Slot>();
    m_slot = slot;
    Async::startDetached(
        [](std::shared_ptr<Slot> target, QString tagName, QString line) -> QCoro::Task<> {
            auto logger = co_await Logging::initLogger(tagName);
            QStringList pendingLines;
            {
                const std::lock_guard lock(target->mutex);
                target->logger = logger;
                pendingLines = std::exchange(target->pendingLines, {});
            }
            logger->info(line);
            for (const QString &pending : std::as_const(pendingLines))
                logger->info(pending);
        }(slot, tag, firstLine),
        QStringLiteral("initLog"));
}

std::shared_ptr<Logger> ClassLog::handle() const
{
    if (!m_slot)
        return nullptr;
    const std::lock_guard lock(m_slot->mutex);
    return m_slot->logger;
}

void ClassLog::infoWhenReady(const QString &message)
{
    if (!m_slot)
        return;
    std::shared_ptr<Logger> logger;
    {
        const std::lock_guard lock(m_slot->mutex);
        logger = m_slot->logger;
        if (!logger)
            m_slot->pendingLines << message;
    }
    if (logger)
        logger->info(message);
}

void ClassLog::info(const QString &message) const
{
    if (auto h = handle())
        h->info(message);
}

void ClassLog::warning(const QString &message) const
{
    if (auto h = handle())
        h->warning(message);
}

void ClassLog::error(const QString &message, const QString &errorObject) const
{
    if (auto h = handle())
        h->error(message, errorObject);
}
