#include "app_fixture.h"
#include "logging.h"
#include "platform/async.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono;

namespace {

// Builds the instant from local wall-clock time, so the expected texts hold in whatever time zone
// the test runs. QTime stops at milliseconds, so the microseconds are added afterwards.
system_clock::time_point localTime(int y, int mo, int d, int h, int mi, int s, int ms, int us)
{
    const QDateTime local(QDate(y, mo, d), QTime(h, mi, s, ms));
    return system_clock::time_point(milliseconds(local.toMSecsSinceEpoch()) + microseconds(us));
}

// An unreadable file gives no lines at all. Empty parts are skipped, so the line break at the end
// of the file does not count as a line.
QStringList logFileLines()
{
    QFile file(Logging::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The part of a line after its time stamp: "[LEVEL]: [tag]: message".
QStringList withoutTime(const QStringList &lines)
{
    QStringList result;
    // The first "]: " closes the time stamp, and the 3 steps over it: "[2024-03-07 14:05:09.031]:
    // [INFO]: [T]: x" becomes "[INFO]: [T]: x".
    for (const QString &line : lines)
        result << line.mid(line.indexOf(QStringLiteral("]: ")) + 3);
    return result;
}

void touch(const QString &path)
{
    QFile file(path);
    // A failing QVERIFY returns from this helper only. The test is marked as failed, but its
    // caller carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestLogging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        AppFixture::resetAll();
        // Lines left over from an earlier test would shift the line counts and positions checked
        // below.
        QDir(Logging::applicationFolder()).removeRecursively();
    }

    void formatsTime_data();
    void formatsTime();
    void formatsWholeLine();
    void twoHandlesWriteIntoOneFile();
    void secondStartAppendsToTheDaysFile();
    void dropsMessagesLoggedBeforeHandleIsReady();
    void choosesOutdatedFiles_data();
    void choosesOutdatedFiles();
    void prunesFilesOnDisk();
    void logsToConsoleOnlyWhenFolderCannotBeCreated();
    void createsMissingDocumentsFolder();
    void onlyTheOwnerMayReadTheLog_data();
    void onlyTheOwnerMayReadTheLog();
    void outsideTextKeepsToOneBoundedLine_data();
    void outsideTextKeepsToOneBoundedLine();
};

// The column holds the whole fraction of the second in microseconds. 31250 is 31 ms and 250 µs and
// prints as ".031250", whereas 31000 has no rest below the millisecond and prints just three
// digits.
void TestLogging::formatsTime_data()
{
    QTest::addColumn<int>("micros");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole milliseconds") << 31000 << "2024-03-07 14:05:09.031";
    QTest::newRow("with microseconds") << 31250 << "2024-03-07 14:05:09.031250";
    QTest::newRow("one microsecond") << 1 << "2024-03-07 14:05:09.000001";
    QTest::newRow("zero") << 0 << "2024-03-07 14:05:09.000";
}

void TestLogging::formatsTime()
{
    QFETCH(int, micros);
    QFETCH(QString, expected);
    QCOMPARE(Logger::formatTime(localTime(2024, 3, 7, 14, 5, 9, 0, micros)), expected);
}

void TestLogging::formatsWholeLine()
{
    const auto at = localTime(2024, 3, 7, 14, 5, 9, 31, 0);
    QCOMPARE(Logger::formatLine(at, Logger::Level::Info, QStringLiteral("AuthService"),
                                QStringLiteral("initLog(): Ready to Log!")),
             QStringLiteral("[2024-03-07 14:05:09.031]: [INFO]: [AuthService]: initLog(): Ready to Log!"));
    // An empty message still leaves the blank after the tag's colon.
    QCOMPARE(Logger::formatLine(at, Logger::Level::Warning, QStringLiteral("T"), QString()),
             QStringLiteral("[2024-03-07 14:05:09.031]: [WARNING]: [T]: "));
    QCOMPARE(Logger::formatLine(at, Logger::Level::Error, QStringLiteral("T"), QStringLiteral("x")),
             QStringLiteral("[2024-03-07 14:05:09.031]: [ERROR]: [T]: x"));
}

void TestLogging::twoHandlesWriteIntoOneFile()
{
    // Each initLogger() call writes two lines of its own, which is why six lines are expected for
    // two messages.
    const auto first = Async::waitFor(Logging::initLogger(QStringLiteral("First")));
    const auto second = Async::waitFor(Logging::initLogger(QStringLiteral("Second")));
    first->info(QStringLiteral("one"));
    second->error(QStringLiteral("two"));

    const QString expectedPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/vantora-checkin/logs/logs-") + QDate::currentDate().toString(Qt::ISODate)
        + QStringLiteral(".txt");
    QCOMPARE(Logging::logFilePath(), expectedPath);
    // Both handles are still open at this point, so messages must be readable in the file without
    // closing anything, and in the order they were logged.
    QCOMPARE(withoutTime(logFileLines()),
             QStringList({"[INFO]: [First]: initLogger(): initialized logger",
                          "[INFO]: [First]: initLogger(): logging to file: " + expectedPath,
                          "[INFO]: [Second]: initLogger(): initialized logger",
                          "[INFO]: [Second]: initLogger(): logging to file: " + expectedPath,
                          "[INFO]: [First]: one", "[ERROR]: [Second]: two"}));
}

void TestLogging::secondStartAppendsToTheDaysFile()
{
    Async::waitFor(Logging::initLogger(QStringLiteral("Run1")))->info(QStringLiteral("first run"));
    // A new process opens the shared output anew.
    Logging::resetForTests();
    Async::waitFor(Logging::initLogger(QStringLiteral("Run2")))->info(QStringLiteral("second run"));

    const QStringList lines = withoutTime(logFileLines());
    // Each run writes two set-up lines and one message, which puts the messages at positions 2 and
    // 5. Opening the file by truncating it would leave three lines.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(2), QStringLiteral("[INFO]: [Run1]: first run"));
    QCOMPARE(lines.at(5), QStringLiteral("[INFO]: [Run2]: second run"));
}

void TestLogging::dropsMessagesLoggedBeforeHandleIsReady()
{
    ClassLog log;
    // init() returns before the handle is ready. Set-up finishes once the event loop runs, which
    // first happens in QTRY_VERIFY below, so the message in between is dropped and not queued.
    log.init(QStringLiteral("Early"), QStringLiteral("initLog()"));
    log.info(QStringLiteral("too early"));
    QVERIFY(!log.isReady());
    QTRY_VERIFY(log.isReady());
    log.info(QStringLiteral("in time"));

    const QStringList lines = withoutTime(logFileLines());
    QVERIFY(!lines.join('\n').contains(QStringLiteral("too early")));
    // Skips the two lines from initLogger(). The second argument of init() is then logged as the
    // handle's first message.
    QCOMPARE(lines.mid(2), QStringList({"[INFO]: [Early]: initLog()", "[INFO]: [Early]: in time"}));
}

void TestLogging::choosesOutdatedFiles_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("outdated");

    const QString dir = QStringLiteral("/home/u/Documents/vantora-checkin/logs/");
    // One time lies just before midnight and the other just after, to show that calendar dates
    // count and not hours. On the 14th the file of the 7th is seven days back and stays; two
    // minutes later it is eight days back and goes.
    const QDateTime march14(QDate(2024, 3, 14), QTime(23, 59));
    const QDateTime march15(QDate(2024, 3, 15), QTime(0, 0, 1));
    QTest::newRow("seven days back stays, eight go")
        << march14 << QStringList{dir + "logs-2024-03-07.txt", dir + "logs-2024-03-06.txt", dir + "logs-2024-03-14.txt"}
        << QStringList{dir + "logs-2024-03-06.txt"};
    QTest::newRow("a day later the seventh goes too")
        << march15 << QStringList{dir + "logs-2024-03-07.txt", dir + "logs-2024-03-08.txt"}
        << QStringList{dir + "logs-2024-03-07.txt"};
    // All three dates are old enough to go, but the names have the wrong ending, the wrong prefix
    // or no ending.
    QTest::newRow("names that fail the name test are never touched")
        << march15 << QStringList{dir + "logs-2024-01-01.log", dir + "old-2024-01-01.txt", dir + "logs-2024-01-01"}
        << QStringList{};
    // "logs-backup.txt" and 30 February pass the name test but give no valid date. The file listed
    // after them is still chosen, so one bad name does not stop the pass.
    QTest::newRow("an unreadable date is skipped, the others still go")
        << march15 << QStringList{dir + "logs-2024-01-01.txt", dir + "logs-backup.txt", dir + "logs-2024-02-30.txt",
                                  dir + "logs-2024-01-02.txt"}
        << QStringList{dir + "logs-2024-01-01.txt", dir + "logs-2024-01-02.txt"};
}

void TestLogging::choosesOutdatedFiles()
{
    QFETCH(QDateTime, now);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, outdated);
    QCOMPARE(Logging::outdatedLogFiles(paths, now), outdated);
}

void TestLogging::prunesFilesOnDisk()
{
    QDir().mkpath(Logging::logDirectory());
    // deleteOutdatedLogs() takes no date, so the file names are built around today: seven days
    // back must survive, eight must go.
    const QDate today = QDate::currentDate();
    const QString dir = Logging::logDirectory() + QLatin1Char('/');
    const QString today_ = dir + Logging::logFileNameFor(today);
    const QString weekOld = dir + Logging::logFileNameFor(today.addDays(-7));
    const QString tooOld = dir + Logging::logFileNameFor(today.addDays(-8));
    const QString stray = dir + QStringLiteral("logs-notadate.txt");
    const QString other = dir + QStringLiteral("notes.txt");
    for (const QString &path : {today_, weekOld, tooOld, stray, other})
        touch(path);

    const QStringList deleted = Async::waitFor(Logging::deleteOutdatedLogs());
    // The result lists the full paths of the files that were deleted.
    QCOMPARE(deleted, QStringList{tooOld});
    QVERIFY(!QFile::exists(tooOld));
    for (const QString &path : {today_, weekOld, stray, other})
        QVERIFY2(QFile::exists(path), qPrintable(path));
}

void TestLogging::logsToConsoleOnlyWhenFolderCannotBeCreated()
{
    // A file where the application folder should be makes the folder
    // impossible to create.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    touch(Logging::applicationFolder());

    const auto logger = Async::waitFor(Logging::initLogger(QStringLiteral("NoFile")));
    QVERIFY(logger);
    logger->info(QStringLiteral("still works"));
    // Failing to create the folder is no error for the caller: a working handle comes back, and
    // the shared output reports that it has no file.
    QVERIFY(!Async::waitFor(Logging::getFileOutput())->writesToFile());
    QVERIFY(QFileInfo(Logging::applicationFolder()).isFile());
    // init() removes a folder, not a plain file, so this obstacle would otherwise still block the
    // log folder in the next test.
    QFile::remove(Logging::applicationFolder());
}

void TestLogging::createsMissingDocumentsFolder()
{
    // A fresh account: the home has no documents folder at all.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With the documents folder itself gone, initLogger() has to create every level down to the
    // log folder.
    QVERIFY(QDir(documents).removeRecursively());
    QVERIFY(!QFileInfo::exists(documents));

    const auto logger = Async::waitFor(Logging::initLogger(QStringLiteral("FreshAccount")));
    logger->info(QStringLiteral("first line"));

    QVERIFY(Async::waitFor(Logging::getFileOutput())->writesToFile());
    QCOMPARE(Logging::logFilePath(), documents + QStringLiteral("/vantora-checkin/logs/")
                                         + Logging::logFileNameFor(QDate::currentDate()));
    QCOMPARE(withoutTime(logFileLines()).last(), QStringLiteral("[INFO]: [FreshAccount]: first line"));
}

void TestLogging::onlyTheOwnerMayReadTheLog_data()
{
    QTest::addColumn<bool>("madeBefore"); // by an older version, readable by all
    QTest::newRow("new folder and file") << false;
    QTest::newRow("folder and file readable by all before") << true;
}

void TestLogging::onlyTheOwnerMayReadTheLog()
{
    QFETCH(bool, madeBefore);
    // Built by hand because the file has to exist with its wide permissions before the first
    // logger opens it.
    const QString file = Logging::logDirectory() + QLatin1Char('/') + Logging::logFileNameFor(QDate::currentDate());
    if (madeBefore) {
        QVERIFY(QDir().mkpath(Logging::logDirectory()));
        touch(file);
        const auto everyone =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // A folder needs the execute bits as well, or it cannot be entered.
        QVERIFY(QFile::setPermissions(
            Logging::logDirectory(), everyone | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        QVERIFY(QFile::setPermissions(file, everyone));
    }

    Async::waitFor(Logging::initLogger(QStringLiteral("Modes")))->info(QStringLiteral("Anna Schmidt"));

    QCOMPARE(Logging::logFilePath(), file);
    // Qt reports the owner's bits and those of the current user separately. The test user owns the
    // folder, so mode 0700 shows up as six flags. Group and others must have none, also where the
    // folder existed before.
    QCOMPARE(QFileInfo(Logging::logDirectory()).permissions(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                 | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // The file gets 0600: the same rule without the execute bits.
    QCOMPARE(QFileInfo(file).permissions(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(withoutTime(logFileLines()).last(), QStringLiteral("[INFO]: [Modes]: Anna Schmidt"));
}

void TestLogging::outsideTextKeepsToOneBoundedLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");

    const QString ticket = QStringLiteral("https://checkin.example/checkin/v-1001?type=main");
    QTest::newRow("a ticket as it is") << ticket << ticket;
    QTest::newRow("umlauts stay") << QStringLiteral("Jürgen Öztürk") << QStringLiteral("Jürgen Öztürk");
    QTest::newRow("line feed forging a line")
        << ticket + QStringLiteral("\n[2027-01-03 04:00:00.000]: [INFO]: [AuthService]: signed in")
        << ticket + QStringLiteral("\\n[2027-01-03 04:00:00.000]: [INFO]: [AuthService]: signed in");
    QTest::newRow("carriage return and tab") << QStringLiteral("a\rb\tc") << QStringLiteral("a\\rb\\tc");
    QTest::newRow("terminal escape") << QStringLiteral("\x1b[2Jv-1") << QStringLiteral("\\x1b[2Jv-1");
    QTest::newRow("NUL and DEL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0x7f)
                                 << QStringLiteral("a\\x00b\\x7f");
    QTest::newRow("C1 next line") << QStringLiteral("a\u0085b") << QStringLiteral("a\\x85b");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\\u2028b");
    QTest::newRow("right-to-left override") << QStringLiteral("v-\u202e1001") << QStringLiteral("v-\\u202e1001");
    // A backslash of the text cannot pass for an escape.
    QTest::newRow("backslash doubled") << QStringLiteral("a\\nb") << QStringLiteral("a\\\\nb");

    const qsizetype limit = Logging::kOutsideTextLimit;
    QTest::newRow("at the limit, whole") << QString(limit, u'a') << QString(limit, u'a');
    QTest::newRow("one more, cut with its length")
        << QString(limit + 1, u'a') << QString(limit, u'a') + QStringLiteral("… (%1 characters)").arg(limit + 1);
    QTest::newRow("the longest scan, cut with its length")
        << QString(32767, u'x') << QString(limit, u'x') + QStringLiteral("… (32767 characters)");
    // Cut before a character of two halves rather than through it.
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("cut keeps a character whole")
        << QString(limit - 1, u'a') + emoji + QStringLiteral("b")
        << QString(limit - 1, u'a') + QStringLiteral("… (%1 characters)").arg(limit + 2);
}

void TestLogging::outsideTextKeepsToOneBoundedLine()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(Logging::outsideText(text), logged);

    // Through a handle into the file: one line, as logged.
    const std::shared_ptr<Logger> handle = Async::waitFor(Logging::initLogger(QStringLiteral("Scan")));
    handle->info(QStringLiteral("submit(): ") + Logging::outsideText(text));
    const QStringList lines = withoutTime(logFileLines());
    QCOMPARE(lines.last(), QStringLiteral("[INFO]: [Scan]: submit(): ") + logged);
}

VANTORA_TEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
