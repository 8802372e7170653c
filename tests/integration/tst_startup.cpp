// Starts the real application and reads the day's log file it writes.
#include "logging.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

QString todaysLogFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/vantora-checkin/logs/") + Logging::logFileNameFor(QDate::currentDate());
}

QStringList logLines()
{
    QFile file(todaysLogFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.mid(line.indexOf(QStringLiteral("]: ")) + 3); // without the time stamp
    return lines;
}

qsizetype routerReadyLines()
{
    return logLines().count(QStringLiteral("[INFO]: [CustomAuthRouter]: VantoppScanner@initLog()"));
}

// Runs the app until its root router has logged that it is ready, so that
// the start-up has reached the first screen.
void runAppUntilStartupLogged(QProcess &app)
{
    const qsizetype before = routerReadyLines();
    app.setProgram(QStringLiteral(VANTORA_APP_BINARY));
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start();
    QVERIFY(app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(routerReadyLines() > before, 20000);
    app.kill();
    app.waitForFinished();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesSetupAndStartupLinesFirst();
    void secondStartAppendsToTheSameFile();
};

void TestStartup::writesSetupAndStartupLinesFirst()
{
    QProcess app;
    runAppUntilStartupLogged(app);
    const QStringList lines = logLines();
    QVERIFY(lines.size() >= 5);
    QCOMPARE(lines.mid(0, 5),
             QStringList({"[INFO]: [VantoraScanner]: initLogger(): initialized logger",
                          "[INFO]: [VantoraScanner]: initLogger(): logging to file: " + todaysLogFile(),
                          "[INFO]: [VantoraScanner]: This is MAIN!!!",
                          "[WARNING]: [VantoraScanner]: This is a Warning",
                          "[ERROR]: [VantoraScanner]: This is an Error!"}));
    QVERIFY(lines.contains(QStringLiteral("[INFO]: [VantoraScanner]: VantoppScanner@initLog()")));
}

void TestStartup::secondStartAppendsToTheSameFile()
{
    const qsizetype firstRun = logLines().size();
    QVERIFY(firstRun > 0);
    QProcess app;
    runAppUntilStartupLogged(app);
    const QStringList lines = logLines();
    QVERIFY(lines.size() > firstRun + 5);
    QCOMPARE(lines.at(firstRun), QStringLiteral("[INFO]: [VantoraScanner]: initLogger(): initialized logger"));
    QCOMPARE(lines.at(firstRun + 4), QStringLiteral("[ERROR]: [VantoraScanner]: This is an Error!"));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
