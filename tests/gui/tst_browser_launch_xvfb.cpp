// The browser launch on its real path, without a recording double: Qt's
// desktop services on an X display (the offscreen platform opens nothing),
// which look for xdg-open, then for a browser, on the PATH. A machine without
// either gives the notice "Kein Browser gefunden" with the address; with
// xdg-open on the PATH the address reaches it.
//
// Qt keeps the launcher it has found for the rest of the process, so the case
// without any comes first.

#include "app_fixture.h"
#include "log_tail.h"
#include "named_widget.h"
#include "pages/login_page.h"
#include "server_fixture.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using ShellTest::Window;

namespace {

// Sets the PATH (and clears the variables that name a browser) while it
// exists.
class SearchPath
{
public:
    explicit SearchPath(const QString &path)
        : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(path));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~SearchPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

} // namespace

class TestBrowserLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    void withoutAnyBrowserALinkGivesANotice();
    void xdgOpenGetsTheAddress();

private:
    LoginPage *openLoginScreen();

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<QSignalSpy> m_notices;
};

void TestBrowserLaunch::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_notices = std::make_unique<QSignalSpy>(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown);
}

void TestBrowserLaunch::cleanup()
{
    m_window.reset();
    m_notices.reset();
    m_server.reset();
}

LoginPage *TestBrowserLaunch::openLoginScreen()
{
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled())
        return nullptr;
    return m_window->topPage<LoginPage>();
}

void TestBrowserLaunch::withoutAnyBrowserALinkGivesANotice()
{
    QTemporaryDir emptyFolder;
    SearchPath path(emptyFolder.path());
    LoginPage *page = openLoginScreen();
    QVERIFY(page);
    LogTail logTail;

    QTest::mouseClick(named<QToolButton>(page, "infoButton"), Qt::LeftButton);

    const QString address = LoginPage::infoPageUrl();
    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(m_notices->first().at(0).toString(), QStringLiteral("Kein Browser gefunden: ") + address);
    QCOMPARE(m_notices->first().at(1).toBool(), true);
    QTRY_COMPARE(m_window->notices().size(), 1);
    QTRY_VERIFY(logTail.text().contains(QStringLiteral("[INFO]: [BrowserService]: BrowserService@openUrl: "
                                                       "no browser could open ")
                                        + address));
}

void TestBrowserLaunch::xdgOpenGetsTheAddress()
{
    QTemporaryDir bin;
    const QString opened = bin.filePath(QStringLiteral("opened"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(opened).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SearchPath path(bin.path());
    LoginPage *page = openLoginScreen();
    QVERIFY(page);

    QTest::mouseClick(named<QToolButton>(page, "infoButton"), Qt::LeftButton);

    QTRY_VERIFY(QFileInfo(opened).size() > 0);
    QFile file(opened);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), LoginPage::infoPageUrl() + QLatin1Char('\n'));
    QCOMPARE(m_notices->size(), 0);
}

VANTORA_TEST_MAIN(TestBrowserLaunch)
#include "tst_browser_launch_xvfb.moc"
