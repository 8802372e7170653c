// One running app per user and data folder, with real processes of the app
// binary: a second start says so and brings the first window forward, a
// killed app's lock does not block the next start, and another data folder
// runs beside.
#include "logging.h"
#include "platform/local_database.h"
#include "platform/single_instance.h"
#include "test_main.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kRouterReady = QStringLiteral("[INFO]: [CustomAuthRouter]: VantoppScanner@initLog()");
const QString kBroughtToFront =
    QStringLiteral("[INFO]: [VantoraScanner]: bringToFront(): another start of the app asked for the window");

QString todaysLogFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/vantora-checkin/logs/") + Logging::logFileNameFor(QDate::currentDate());
}

qsizetype logLinesEndingWith(const QString &text)
{
    QFile file(todaysLogFile());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qsizetype count = 0;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        count += line.endsWith(text) ? 1 : 0;
    return count;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each case counts the lines of its own apps.
    void init() { QFile::remove(todaysLogFile()); }
    void cleanup();

    void secondStartSaysSoAndBringsTheFirstForward();
    void killedAppDoesNotBlockTheNextStart();
    void anotherDataFolderRunsBeside();

private:
    // Starts the app binary; with `untilReady` waits until its first screen
    // is there.
    QProcess *start(bool untilReady, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    std::vector<std::unique_ptr<QProcess>> m_apps;
};

void TestSingleInstance::cleanup()
{
    for (const std::unique_ptr<QProcess> &app : m_apps) {
        app->kill();
        app->waitForFinished();
    }
    m_apps.clear();
}

QProcess *TestSingleInstance::start(bool untilReady, const QProcessEnvironment &environment)
{
    const qsizetype readyBefore = logLinesEndingWith(kRouterReady);
    auto app = std::make_unique<QProcess>();
    app->setProgram(QStringLiteral(VANTORA_APP_BINARY));
    app->setProcessEnvironment(environment);
    // A running app's console lines would fill a pipe nobody reads.
    if (untilReady) {
        app->setStandardOutputFile(QProcess::nullDevice());
        app->setStandardErrorFile(QProcess::nullDevice());
    }
    app->start();
    if (!app->waitForStarted())
        return nullptr;
    if (untilReady && !QTest::qWaitFor([readyBefore] { return logLinesEndingWith(kRouterReady) > readyBefore; }, 20000))
        return nullptr;
    m_apps.push_back(std::move(app));
    return m_apps.back().get();
}

void TestSingleInstance::secondStartSaysSoAndBringsTheFirstForward()
{
    QProcess *first = start(true);
    QVERIFY(first);
    QVERIFY(QFile::exists(SingleInstance::lockFilePath(LocalDatabase::folder())));

    QProcess *second = start(false);
    QVERIFY(second);
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 1);
    QVERIFY(
        QString::fromUtf8(second->readAllStandardError()).contains(QStringLiteral("vantora-checkin läuft bereits")));
    // It built no window of its own, and the first one came forward.
    QCOMPARE(logLinesEndingWith(kRouterReady), 1);
    QTRY_COMPARE(logLinesEndingWith(kBroughtToFront), 1);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestSingleInstance::killedAppDoesNotBlockTheNextStart()
{
    QProcess *killed = start(true);
    QVERIFY(killed);
    // kill -9: no chance to remove its lock or its socket.
    killed->kill();
    QVERIFY(killed->waitForFinished());
    QVERIFY(QFile::exists(SingleInstance::lockFilePath(LocalDatabase::folder())));

    QProcess *next = start(true);
    QVERIFY(next);
    QCOMPARE(logLinesEndingWith(kRouterReady), 2);
    // It holds the lock now, and answers on the socket the killed one left.
    QProcess *third = start(false);
    QVERIFY(third);
    QVERIFY(third->waitForFinished(20000));
    QCOMPARE(third->exitCode(), 1);
    QTRY_COMPARE(logLinesEndingWith(kBroughtToFront), 1);
    QCOMPARE(next->state(), QProcess::Running);
}

void TestSingleInstance::anotherDataFolderRunsBeside()
{
    QVERIFY(start(true));
    QTemporaryDir otherData;
    QVERIFY(otherData.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), otherData.path());
    QProcess *beside = start(true, environment);
    QVERIFY(beside);
    QCOMPARE(logLinesEndingWith(kRouterReady), 2);
    QCOMPARE(beside->state(), QProcess::Running);
}

VANTORA_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
