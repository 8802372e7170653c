// The web view costs nothing until it is opened: neither the application
// binary nor a started application has any QtWebEngine library, and no
// shared GL context exists after start-up. Only the web-view module needs
// QtWebEngine.
#include "app_fixture.h"
#include "custom_router.h"
#include "logging.h"
#include "modules/navigation_stack.h"
#include "platform/web_view_module.h"
#include "vantora_scanner.h"
#include "test_main.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Qt exports these two functions without a public header, hence the declarations by hand. They
// must match Qt's own signatures, or the test does not link.
void qt_gl_set_global_share_context(QOpenGLContext *context);
QOpenGLContext *qt_gl_global_share_context();

namespace {

// The shared libraries an ELF file names as needed (its NEEDED entries).
QStringList neededLibraries(const QString &file)
{
    QProcess objdump;
    objdump.start(QStringLiteral("objdump"), {QStringLiteral("-p"), file});
    // A missing objdump, a timeout and an unreadable file all give an empty list, just like a file
    // without needed libraries. A caller that expects something to be absent must therefore also
    // check for a library that has to be there.
    if (!objdump.waitForFinished(30000) || objdump.exitCode() != 0)
        return {};
    QStringList needed;
    for (const QByteArray &line : objdump.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A line such as "  NEEDED      libQt6Widgets.so.6" simplifies to two fields, of which the
        // second is the library. Headers and other entries fail one of the two conditions.
        if (fields.size() == 2 && fields[0] == "NEEDED")
            needed << QString::fromUtf8(fields[1]);
    }
    return needed;
}

QStringList withWebEngine(const QStringList &libraries)
{
    return libraries.filter(QStringLiteral("WebEngine"));
}

QString todaysLogFile()
{
    return Logging::logDirectory() + QLatin1Char('/') + Logging::logFileNameFor(QDate::currentDate());
}

qsizetype routerReadyLines()
{
    QFile file(todaysLogFile());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A count rather than a yes or no, because the day's file may already hold lines of earlier
    // starts. Callers compare it with the count taken before their own start.
    return QString::fromUtf8(file.readAll()).count(QStringLiteral("[CustomAuthRouter]: VantoppScanner@initLog()"));
}

} // namespace

class TestWebViewStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applicationNeedsNoWebEngine();
    void moduleIsWhereTheApplicationLooks();
    void startedApplicationMapsNoWebEngine();
    void shownWindowHasNoSharedGlContext();
};

void TestWebViewStartup::applicationNeedsNoWebEngine()
{
    const QStringList needed = neededLibraries(QStringLiteral(VANTORA_APP_BINARY));
    // Proves that objdump ran and its output was understood; without this, the empty result
    // expected below could also come from a failed call.
    QVERIFY2(needed.contains(QStringLiteral("libQt6Widgets.so.6")), qPrintable(needed.join(QLatin1Char(' '))));
    QCOMPARE(withWebEngine(needed), QStringList());
}

void TestWebViewStartup::moduleIsWhereTheApplicationLooks()
{
    // Beside the application binary, as the application looks first.
    const QString module = QFileInfo(QStringLiteral(VANTORA_APP_BINARY)).dir().filePath(WebViewModule::fileName());
    QVERIFY(QFileInfo::exists(module));
    // The filter matches "WebEngine" anywhere in a name, while contains() on the resulting list
    // asks for the exact library name.
    QVERIFY(withWebEngine(neededLibraries(module)).contains(QStringLiteral("libQt6WebEngineWidgets.so.6")));
}

void TestWebViewStartup::startedApplicationMapsNoWebEngine()
{
    QDir().mkpath(Logging::logDirectory());
    // Taken before the process starts. With two ready lines from earlier runs, for example, the
    // wait below ends at the third.
    const qsizetype before = routerReadyLines();
    QProcess app;
    app.setProgram(QStringLiteral(VANTORA_APP_BINARY));
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start();
    QVERIFY(app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(routerReadyLines() > before, 20000);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    // Has to be read while the application is still running, since its /proc entry goes away with
    // the process.
    const QByteArray mapped = maps.readAll();
    app.kill();
    app.waitForFinished();
    // Shows that the map was really read, so that the missing WebEngine entry below means
    // something.
    QVERIFY(mapped.contains("libQt6Widgets"));
    QVERIFY(!mapped.contains("WebEngine"));
}

void TestWebViewStartup::shownWindowHasNoSharedGlContext()
{
    AppFixture::resetAll();
    VantoraScanner window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The navigation stack is created some time after the window is shown. Waiting for it makes
    // the checks below apply to a finished start-up and not to an empty shell.
    QTRY_VERIFY(window.router()->navigationStack());
    QCOMPARE(qt_gl_global_share_context(), nullptr);
    QVERIFY(!WebViewModule::isLoaded());
    // The window lives in the test's own process here, so this also fails if the test binary
    // itself comes to link QtWebEngine.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY(!maps.readAll().contains("WebEngine"));
}

VANTORA_TEST_MAIN(TestWebViewStartup)
#include "tst_web_view_startup.moc"
