// Starts the real application and reads the day's log file it writes; checks
// the language set-up that start-up applies.
#include "app_fixture.h"
#include "custom_router.h"
#include "logging.h"
#include "platform/ui_language.h"
#include "vantora_scanner.h"
#include "test_main.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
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
    // Each case starts from a day without a log file, whatever ran before.
    void init() { QFile::remove(todaysLogFile()); }

    void writesSetupAndStartupLinesFirst();
    void secondStartAppendsToTheSameFile();
    void formatsByTheSupportedLocale();
    void qtOwnTextsAreGerman();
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
    QProcess first;
    runAppUntilStartupLogged(first);
    const qsizetype firstRun = logLines().size();
    QVERIFY(firstRun > 0);
    QProcess app;
    runAppUntilStartupLogged(app);
    const QStringList lines = logLines();
    QVERIFY(lines.size() > firstRun + 5);
    QCOMPARE(lines.at(firstRun), QStringLiteral("[INFO]: [VantoraScanner]: initLogger(): initialized logger"));
    QCOMPARE(lines.at(firstRun + 4), QStringLiteral("[ERROR]: [VantoraScanner]: This is an Error!"));
}

void TestStartup::formatsByTheSupportedLocale()
{
    // Whatever the desktop's language (German here), numbers and dates are
    // formatted as in English (United States).
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    UiLanguage::install(*qApp);
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
    QCOMPARE(QLocale().toString(QDate(2024, 3, 7), QLocale::ShortFormat), QStringLiteral("3/7/24"));

    // The shell carries the locale to every screen, also when the process
    // default says otherwise.
    AppFixture::resetAll();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    VantoraScanner root;
    QCOMPARE(root.locale().name(), QStringLiteral("en_US"));
    QCOMPARE(root.router()->locale().name(), QStringLiteral("en_US"));
    QLocale::setDefault(UiLanguage::supportedLocale());
}

void TestStartup::qtOwnTextsAreGerman()
{
    const bool installed = UiLanguage::install(*qApp);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    // The print dialog's own texts.
    QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Drucken"));
    QVERIFY(installed);
}

VANTORA_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
