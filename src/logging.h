#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <chrono>
#include <memory>
#include <mutex>

class QFile;

// The process-wide output of all log handles: appends to the day's log file
// (UTF-8, never truncated) and, in every case, to the console. When the
// folder or the file cannot be created it writes to the console only and
// says so once.
class LogFileOutput
{
public:
    explicit LogFileOutput(const QString &path);
    ~LogFileOutput();

    bool writesToFile() const { return m_file != nullptr; }
    // Safe from any thread: lines never interleave.
    void writeLine(const QString &line);

private:
    QMutex m_mutex;
    std::unique_ptr<QFile> m_file;
};

// A log handle: the class tag, the line printer and the always-pass filter
// of one logging class, writing into the shared output.
class Logger
{
public:
    enum class Level { Info, Warning, Error };

    Logger(QString tag, std::shared_ptr<LogFileOutput> output);

    const QString &tag() const { return m_tag; }
    void info(const QString &message) const { write(Level::Info, message); }
    void warning(const QString &message) const { write(Level::Warning, message); }
    void error(const QString &message, const QString &errorObject = {}) const;

    // The printed line for a message at the given local time (CustomPrinter).
    static QString formatLine(std::chrono::system_clock::time_point at, Level level, const QString &tag,
                              const QString &message);
    static QString formatTime(std::chrono::system_clock::time_point at);
    static const char *levelName(Level level);

private:
    void write(Level level, const QString &message) const;

    QString m_tag;
    std::shared_ptr<LogFileOutput> m_output;
};

namespace Logging {

// Root of the application's files inside the documents directory and the
// log directory below it.
QString applicationFolder();
QString logDirectory();
QString logFileNameFor(const QDate &day);

// The shared output and the path of the current log file, created on first
// use (the first log handle of the process).
QCoro::Task<std::shared_ptr<LogFileOutput>> getFileOutput();
QString logFilePath();

// A new log handle for the class tag; it logs its two set-up lines.
QCoro::Task<std::shared_ptr<Logger>> initLogger(QString tag);

// Deletes log files dated before today minus seven days (local midnight).
// Returns the paths it asked to delete.
QCoro::Task<QStringList> deleteOutdatedLogs();
QStringList outdatedLogFiles(const QStringList &paths, const QDateTime &now);

// Renders an optional value as the log shows it ("null" when absent).
QString orNull(const std::optional<QString> &value);
QString orNull(const std::optional<qint64> &value);
QString orNull(const std::optional<bool> &value);
QString boolText(bool value);

// A text from outside (a scanned ticket, what staff typed) as it goes into a
// line of the log: control, separator and invisible format characters
// escaped ("\n", "\x1b", "\u202e") and backslashes doubled, so that the text
// can neither start a line of its own nor pass for an escape; a text longer
// than kOutsideTextLimit is cut there and ends with its length
// ("… (32767 characters)").
inline constexpr qsizetype kOutsideTextLimit = 300;
QString outsideText(const QString &text);

// Forgets the shared output so that the next handle opens a fresh one
// (tests only: a real process opens exactly one).
void resetForTests();

} // namespace Logging

// The `log` member of a logging class. It starts the class's own set-up
// (initLog) without waiting, and drops every message until the handle is
// ready, exactly like a handle that is not set yet.
class ClassLog
{
public:
    ClassLog() = default;

    // Starts initLog: the handle for `tag` is created in the background and,
    // once stored, logs `firstLine`.
    void init(const QString &tag, const QString &firstLine);

    bool isReady() const { return handle() != nullptr; }
    std::shared_ptr<Logger> handle() const;

    void info(const QString &message) const;
    void warning(const QString &message) const;
    void error(const QString &message, const QString &errorObject = {}) const;

    // A line that must not be lost: written at once when the handle is
    // ready, otherwise as soon as it is.
    void infoWhenReady(const QString &message);

private:
    // Filled in on the UI thread, read by whichever thread logs (an HTTP
    // call off the UI thread does): a std::mutex, which ThreadSanitizer
    // sees, guards both.
    struct Slot
    {
        mutable std::mutex mutex;
        std::shared_ptr<Logger> logger;
        QStringList pendingLines;
    };
    std::shared_ptr<Slot> m_slot;
};
