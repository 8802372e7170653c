// The guest web page in the real window on a virtual X display, against the
// stand-in server, on QtWebEngine's GPU path (the GPU block list ignored, as
// on a machine with a good driver): the loading cover, the page itself on
// screen, the error view and reloading, leaving and coming back, quitting
// with the page open, and a display without GL.
//
// The web-view module and the shared GL context exist once per process, so
// the cases that need them absent come first, and the cases that need
// another process environment run this binary again as a child.

#include "app_fixture.h"
#include "guest_app_page.h"
#include "locator.h"
#include "log_tail.h"
#include "modules/circular_progress_indicator.h"
#include "modules/custom_button.h"
#include "modules/custom_web_view.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/guest_web_details_page.h"
#include "platform/web_view_module.h"
#include "route_names.h"
#include "server_fixture.h"
#include "shell_test_support.h"
#include "platform/async.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// Qt exports these two functions but keeps them out of its public headers, so they are declared by
// hand. The getter lets the cases check whether the process already has a shared GL context.
void qt_gl_set_global_share_context(QOpenGLContext *context);
QOpenGLContext *qt_gl_global_share_context();

using ShellTest::Window;

namespace {

const QString kPageRoute = QStringLiteral("checkin/{visitor}/guestAppLogin");
// An upper bound only: the waits return as soon as their condition holds, so a generous value
// costs time only when a case fails.
constexpr int kLoadTimeoutMs = 30000;
// The header band alone covers far more than this on a 400 pixel wide window.
constexpr int kManyPixels = 4000;
// main() compares this with the first argument and branches off before QtTest sees the command
// line, which would otherwise take it for an option of its own.
const char kAppWithOpenPage[] = "--app-with-open-page";

// Looks for the library's file name among the memory mappings Linux lists for this process. That
// also catches the engine being pulled in as a dependency of something else, which
// WebViewModule::isLoaded() alone would not tell. An unreadable list counts as not mapped.
bool webEngineIsMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libQt6WebEngine");
}

// What the X server shows of the window: the GL-drawn page included.
QImage onScreen(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

// Both colours must pass the threshold, so a half-drawn page or one stray coloured widget is not
// enough. On a window 400 pixels wide, 4000 pixels are ten full rows.
bool pageColoursOnScreen(QWidget *window)
{
    const QImage image = onScreen(window);
    return ShellTest::pixelsOf(image, QColor::fromRgba(GuestAppPage::kHeaderColour)) > kManyPixels
        && ShellTest::pixelsOf(image, QColor::fromRgba(GuestAppPage::kAccentColour)) > kManyPixels;
}

// The search directories outlive a single case, so init() calls this each time; otherwise the
// empty directory set by the missing-module case would still apply to the next one.
void useModuleFromTheBuild()
{
    WebViewModule::setSearchDirectoriesForTests({QStringLiteral(VANTORA_WEBVIEW_MODULE_DIR)});
}

// The real window with the guest web page of `visitorId` pushed on top, as
// nothing in the application opens it.
GuestWebDetailsPage *openGuestPage(Window &window, const QString &visitorId)
{
    // Settle first, so that the push does not run into the start page's own transition. A null
    // result means that one of the steps timed out or that another page is on top, and callers
    // must check for it.
    if (!window.waitForStack() || !window.waitForSettled())
        return nullptr;
    window.stack()->pushNamed(RouteNames::more, visitorId);
    GuestWebDetailsPage *page = window.topPage<GuestWebDetailsPage>();
    // The page creates its CustomWebView some time after being pushed. A non-null result promises
    // only this wrapper: the engine's view inside it, view->webView(), may still be null.
    if (!page || !QTest::qWaitFor([page] { return page->webView() != nullptr; }))
        return nullptr;
    return page;
}

// True means that loading has stopped, not that it succeeded. Callers check hasError() afterwards
// to tell a shown page from the error view.
bool waitForLoadEnd(CustomWebView *view)
{
    return QTest::qWaitFor([view] { return !view->isLoading(); }, kLoadTimeoutMs);
}

// The run of a child: the application's own start-up and event loop, with
// the page opened, left, opened again and then quit while it is shown.
int runAppWithOpenPage(int argc, char **argv)
{
    setupLocator();
    QApplication app(argc, argv);
    ShellTest::installTheme();
    AppFixture::resetAll();
    useModuleFromTheBuild();
    ServerFixture server;
    server.signInAs();
    int result = 1;
    {
        // The inner scope destroys the window, and with it the open page, while the server and the
        // application still exist and before Async::shutdown() runs.
        Window window;
        // The exit code names the step that failed: 11 or 12 for a load that failed in round 1 or
        // 2, 21 or 22 for a page that never reached the screen, 30 for a back button that did not
        // lead back.
        for (int round = 1; round <= 2; ++round) {
            GuestWebDetailsPage *page = openGuestPage(window, SeedData::freshWithTwoEscorts);
            if (!page || !waitForLoadEnd(page->webView()) || page->webView()->hasError())
                return 10 + round;
            if (!QTest::qWaitFor([&window] { return pageColoursOnScreen(window.widget()); }, kLoadTimeoutMs))
                return 20 + round;
            // The parent searches standard output for this line. Output to a pipe is buffered in
            // blocks, so without the flush a crash while quitting would also swallow the proof
            // that the page had been shown.
            std::printf("page shown, round %d\n", round);
            std::fflush(stdout);
            // Only the first round leaves the page. The second keeps it open, so that quitting
            // below happens with a live web view.
            if (round == 1) {
                QTest::mouseClick(named<QPushButton>(page->webView(), "webViewBackButton"), Qt::LeftButton);
                if (!QTest::qWaitFor([&window] { return window.topPage<CheckInAppPage>() != nullptr; }))
                    return 30;
            }
        }
        // A quit() before exec() would have no effect. The zero timer fires only once the event
        // loop runs, so the application ends the way it does when a user quits.
        QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
        result = app.exec();
    }
    Async::shutdown();
    return result;
}

} // namespace

// QtTest runs the private slots in the order they are declared here, with init() and cleanup()
// around each case and each data row. Moving a case therefore changes which process-wide state it
// finds.
class TestGuestWebPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    // Before anything loads the module.
    void nothingOfTheWebViewAtStart();
    void missingModuleGivesTheErrorViewAndReloadRetries();
    void errorViewWithoutGl();

    void loadingCoverUntilThePageHasLoaded();
    void pageIsShownWithoutToken();
    void failedLoadsShowTheErrorView_data();
    void failedLoadsShowTheErrorView();
    void reloadAfterAFailureShowsThePage();
    void backButtonLeavesAndTheReopenedPageRenders();
    void backOrEscapeLeavesWhileThePageLoads_data();
    void backOrEscapeLeavesWhileThePageLoads();
    void quitWithThePageOpenExitsCleanly();

private:
    GuestWebDetailsPage *open(const QString &visitorId);

    // Members are destroyed in reverse order, so even without cleanup() the window would go before
    // the server it talks to.
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

// Each case gets a fresh server, so delays, forced answers and recorded requests do not leak into
// the next one. The window is left to the cases, because many must set a server switch before
// anything is loaded.
void TestGuestWebPage::init()
{
    AppFixture::resetAll();
    useModuleFromTheBuild();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
}

// QtTest also calls this after a failed check has returned early from a case. The window goes
// first, so that no page is left talking to a server that is gone.
void TestGuestWebPage::cleanup()
{
    m_window.reset();
    m_server.reset();
}

// Server switches must be set before this call, since opening the page starts the load. Returns
// null under the same conditions as openGuestPage().
GuestWebDetailsPage *TestGuestWebPage::open(const QString &visitorId)
{
    m_window = std::make_unique<Window>();
    return openGuestPage(*m_window, visitorId);
}

// Starts the ordinary window without opening the guest page, to show that normal use does not pull
// in the engine. It can only hold as the first case, because later ones load the module for the
// rest of the process.
void TestGuestWebPage::nothingOfTheWebViewAtStart()
{
    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack());
    QVERIFY(m_window->waitForSettled());
    QVERIFY(m_window->topPage<CheckInAppPage>());
    QVERIFY(!webEngineIsMapped());
    QVERIFY(!WebViewModule::isLoaded());
    QCOMPARE(qt_gl_global_share_context(), nullptr);
}

void TestGuestWebPage::missingModuleGivesTheErrorViewAndReloadRetries()
{
    QTemporaryDir empty;
    WebViewModule::setSearchDirectoriesForTests({empty.path()});
    GuestWebDetailsPage *page = open(SeedData::freshWithTwoEscorts);
    QVERIFY(page);
    CustomWebView *view = page->webView();
    // The spy can be attached this late because the wrapper exists before it reports, through the
    // event loop, whether the engine's view could be created. The signal's first argument is that
    // result.
    QSignalSpy created(view, &CustomWebView::webViewCreated);
    QVERIFY(created.wait());
    QCOMPARE(created.first().first().toBool(), false);
    QVERIFY(view->hasError());
    QVERIFY(!view->isLoading());
    QVERIFY(named<QWidget>(view, "webViewErrorView")->isVisible());
    // As on a machine where the package of the web view is not installed.
    QCOMPARE(named<QLabel>(view, "webViewErrorMessage")->text(),
             QStringLiteral("Die Webansicht ist nicht installiert: Paket „vantora-checkin-webview“ fehlt."));
    QVERIFY(!named<QWidget>(view, "webViewLoadingCover")->isVisible());
    QCOMPARE(view->webView(), nullptr);
    QVERIFY(!webEngineIsMapped());
    // Creating the view failed before any address was loaded, so the server must not have seen a
    // single request.
    QVERIFY(m_server->server().requestsTo(kPageRoute).isEmpty());

    // Once the module can be found, "Neu Laden" creates the view and loads.
    useModuleFromTheBuild();
    QTest::mouseClick(named<CustomButton>(view, "webViewReloadButton"), Qt::LeftButton);
    // Checked without waiting: mouseClick() delivers the event directly, so the click handler
    // itself must switch from the error view to the cover.
    QVERIFY(view->isLoading());
    QVERIFY(named<QWidget>(view, "webViewLoadingCover")->isVisible());
    QVERIFY(!named<QWidget>(view, "webViewErrorView")->isVisible());
    // The same spy still holds the failed first attempt. This waits for a second emission, and
    // last() reads that one, where first() would still return false.
    QVERIFY(created.wait());
    QCOMPARE(created.last().first().toBool(), true);
    QVERIFY(waitForLoadEnd(view));
    QVERIFY(!view->hasError());
    QVERIFY(webEngineIsMapped());
    // The counterpart to the first case: the shared context appears together with the first view
    // that is really created.
    QVERIFY(qt_gl_global_share_context());
}

void TestGuestWebPage::errorViewWithoutGl()
{
    // Without the variable, this process starts itself with the case's name as argument, so QtTest
    // runs only this case there. The child finds "none", skips this block and does the checks
    // below, so the restart happens only once.
    if (qgetenv("QT_XCB_GL_INTEGRATION") != "none") {
        // The display's GL is chosen at start: run this case in a child.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("errorViewWithoutGl")});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // QtTest's exit code is the number of failed tests, so 0 means that the child's checks
        // passed. Its messages appear in this run's output through the forwarded channels.
        QCOMPARE(child.exitCode(), 0);
        return;
    }
    GuestWebDetailsPage *page = open(SeedData::freshWithTwoEscorts);
    QVERIFY(page);
    CustomWebView *view = page->webView();
    QVERIFY(QTest::qWaitFor([view] { return view->hasError(); }));
    QVERIFY(named<QWidget>(view, "webViewErrorView")->isVisible());
    // The module is there; only the display lacks GL.
    QCOMPARE(named<QLabel>(view, "webViewErrorMessage")->text(), QStringLiteral("Hopla, da ist etwas schief gelaufen!"));
    QCOMPARE(view->webView(), nullptr);
    QVERIFY(!webEngineIsMapped());
    QCOMPARE(qt_gl_global_share_context(), nullptr);
    // Reloading tries again and ends in the error view, not under the cover.
    QSignalSpy created(view, &CustomWebView::webViewCreated);
    // The spy was set up after the first failure, so the signal it waits for can only come from
    // this reload.
    QTest::mouseClick(named<CustomButton>(view, "webViewReloadButton"), Qt::LeftButton);
    QVERIFY(created.wait());
    QVERIFY(view->hasError());
    QVERIFY(!named<QWidget>(view, "webViewLoadingCover")->isVisible());
    QVERIFY(!webEngineIsMapped());
}

void TestGuestWebPage::loadingCoverUntilThePageHasLoaded()
{
    const LogTail log;
    // Holds the answer back for 1.5 seconds, so that the state between the creation of the view
    // and the end of the load lasts long enough to be checked.
    m_server->server().setDelay(kPageRoute, 1500);
    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack());
    QVERIFY(m_window->waitForSettled());
    // Pushed by hand instead of through open(), which returns only once the wrapper exists. The
    // loading text checked next is visible only before that.
    m_window->stack()->pushNamed(RouteNames::more, SeedData::freshWithTwoEscorts);
    GuestWebDetailsPage *page = m_window->topPage<GuestWebDetailsPage>();
    QVERIFY(page);
    QCOMPARE(named<QLabel>(page, "guestWebLoadingText")->text(), QStringLiteral("Lade Seite..."));
    QVERIFY(QTest::qWaitFor([page] { return page->webView() != nullptr; }));
    QVERIFY(!named<QLabel>(page, "guestWebLoadingText")->isVisible());
    QCOMPARE(page->pageUrl(), m_server->baseUrl() + QStringLiteral("checkin/v-1001/guestAppLogin"));

    // Before the view exists: the cover over the stand-in text.
    CustomWebView *view = page->webView();
    QCOMPARE(view->url(), page->pageUrl());
    QCOMPARE(view->backgroundColor(), QColor::fromRgba(0xFF00C853));
    QCOMPARE(named<QLabel>(view, "webViewPlaceholder")->text(), QStringLiteral("Loading WebView..."));
    QVERIFY(view->isLoading());
    QVERIFY(named<QWidget>(view, "webViewLoadingCover")->isVisible());
    auto *indicator = named<QWidget>(view, "webViewLoadingCover")->findChild<CircularProgressIndicator *>();
    QVERIFY(indicator && indicator->isVisible());
    QCOMPARE(indicator->color(), QColor(Qt::black));
    QVERIFY(!named<QWidget>(view, "webViewErrorView")->isVisible());
    // The way back is there from the start.
    QVERIFY(named<QPushButton>(view, "webViewBackButton")->isVisible());

    // The view exists and the server is still answering: the cover stays.
    QVERIFY(QTest::qWaitFor([view] { return view->webView() != nullptr; }, kLoadTimeoutMs));
    QVERIFY(named<QWidget>(view, "webViewLoadingCover")->isVisible());
    QVERIFY(!view->webView()->isVisible());

    // The delayed answer keeps the load pending here. Had loadEnded already been emitted, the spy
    // would miss it and wait() would run into its timeout.
    QSignalSpy ended(view, &CustomWebView::loadEnded);
    QVERIFY(ended.wait(kLoadTimeoutMs));
    QCOMPARE(ended.first().first().toBool(), true);
    QVERIFY(!view->isLoading());
    QVERIFY(!view->hasError());
    QVERIFY(!named<QWidget>(view, "webViewLoadingCover")->isVisible());
    QVERIFY(!named<QWidget>(view, "webViewErrorView")->isVisible());
    QVERIFY(view->webView()->isVisible());
    QVERIFY(named<QPushButton>(view, "webViewBackButton")->isVisible());
    QVERIFY(log.text().contains(QStringLiteral("[INFO]: [CustomWebView]: CustomWebView@initLog()")));
}

void TestGuestWebPage::pageIsShownWithoutToken()
{
    GuestWebDetailsPage *page = open(SeedData::freshWithTwoEscorts);
    QVERIFY(page);
    QVERIFY(waitForLoadEnd(page->webView()));
    QVERIFY(!page->webView()->hasError());
    // The end of a load does not mean that the first frame has reached the X server, so the screen
    // is polled instead of being grabbed once.
    QVERIFY(QTest::qWaitFor([this] { return pageColoursOnScreen(m_window->widget()); }, kLoadTimeoutMs));

    const QList<RecordedRequest> requests = m_server->server().requestsTo(kPageRoute);
    // Without this check the loop below would pass with nothing to look at. init() has signed a
    // user in, so a token exists that could have been sent along.
    QVERIFY(!requests.isEmpty());
    for (const RecordedRequest &request : requests) {
        QVERIFY(request.header("authorization").isEmpty());
        QVERIFY(request.header("cookie").isEmpty());
    }
}

void TestGuestWebPage::failedLoadsShowTheErrorView_data()
{
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<int>("forcedStatus"); // 0: the server's own answer; -1: connection dropped
    QTest::newRow("unknown visitor") << QStringLiteral("v-9999") << 0;
    // The forced answer carries an HTML body that a browser would display. The status alone must
    // make the view treat the load as failed.
    QTest::newRow("server error") << SeedData::freshWithTwoEscorts << 500;
    QTest::newRow("connection dropped") << SeedData::freshWithTwoEscorts << -1;
}

void TestGuestWebPage::failedLoadsShowTheErrorView()
{
    QFETCH(QString, visitorId);
    QFETCH(int, forcedStatus);
    // The switch must be in place before open() starts the load. For 0 neither branch runs, and
    // the server itself answers for the unknown visitor.
    if (forcedStatus > 0)
        m_server->server().forceResponse(kPageRoute, forcedStatus, "<!doctype html><p>Fehler</p>", "text/html");
    else if (forcedStatus < 0)
        m_server->server().dropConnection(kPageRoute);
    GuestWebDetailsPage *page = open(visitorId);
    QVERIFY(page);
    CustomWebView *view = page->webView();
    QSignalSpy ended(view, &CustomWebView::loadEnded);
    QVERIFY(ended.wait(kLoadTimeoutMs));
    QCOMPARE(ended.last().first().toBool(), false);
    QVERIFY(view->hasError());
    QVERIFY(!view->isLoading());
    QVERIFY(named<QWidget>(view, "webViewErrorView")->isVisible());
    QVERIFY(!named<QWidget>(view, "webViewLoadingCover")->isVisible());
    // Here the engine's view exists and is only hidden, unlike in the missing-module case, where
    // webView() is null.
    QVERIFY(!view->webView()->isVisible());
    QVERIFY(named<QPushButton>(view, "webViewBackButton")->isVisible());
    auto *message = named<QWidget>(view, "webViewErrorView")->findChild<QLabel *>(QStringLiteral("webViewErrorMessage"));
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("Hopla, da ist etwas schief gelaufen!"));
    QCOMPARE(named<CustomButton>(view, "webViewReloadButton")->text(), QStringLiteral("Neu Laden"));
}

void TestGuestWebPage::reloadAfterAFailureShowsThePage()
{
    m_server->server().forceResponse(kPageRoute, 503, "<!doctype html><p>Wartung</p>", "text/html");
    GuestWebDetailsPage *page = open(SeedData::freshWithTwoEscorts);
    QVERIFY(page);
    CustomWebView *view = page->webView();
    QVERIFY(waitForLoadEnd(view));
    QVERIFY(view->hasError());

    m_server->server().clearSwitches();
    // Counted after the failed load, so that growth proves that the reload asked the server again.
    // The later check uses "greater than", because one load may cause more than one request.
    const qsizetype before = m_server->server().requestsTo(kPageRoute).size();
    QTest::mouseClick(named<CustomButton>(view, "webViewReloadButton"), Qt::LeftButton);
    QVERIFY(view->isLoading());
    QVERIFY(!view->hasError());
    QVERIFY(named<QWidget>(view, "webViewLoadingCover")->isVisible());
    QVERIFY(!named<QWidget>(view, "webViewErrorView")->isVisible());
    QVERIFY(waitForLoadEnd(view));
    QVERIFY(!view->hasError());
    QVERIFY(view->webView()->isVisible());
    QVERIFY(m_server->server().requestsTo(kPageRoute).size() > before);
    QVERIFY(QTest::qWaitFor([this] { return pageColoursOnScreen(m_window->widget()); }, kLoadTimeoutMs));
}

void TestGuestWebPage::backButtonLeavesAndTheReopenedPageRenders()
{
    const LogTail log;
    GuestWebDetailsPage *page = open(SeedData::freshWithTwoEscorts);
    QVERIFY(page);
    QVERIFY(waitForLoadEnd(page->webView()));
    QVERIFY(QTest::qWaitFor([this] { return pageColoursOnScreen(m_window->widget()); }, kLoadTimeoutMs));

    // A QPointer turns null when its object is deleted, so the checks below can watch the view
    // disappear without touching a dangling pointer.
    QPointer<CustomWebView> view = page->webView();
    QTest::mouseClick(named<QPushButton>(view, "webViewBackButton"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([this] { return m_window->topPage<CheckInAppPage>() != nullptr; }));
    QVERIFY(m_window->waitForSettled());
    // Reaching the start page is not yet the end of the view, which may be deleted only by a later
    // pass of the event loop. Hence the repeated check.
    QTRY_VERIFY(view.isNull());
    QTRY_VERIFY(log.text().contains(QStringLiteral("[INFO]: [CustomWebView]: dispose")));
    QVERIFY(!pageColoursOnScreen(m_window->widget()));

    // Pushed onto the same window instead of calling open(), which would build a new one. The
    // point is that a second view renders where the first was torn down.
    m_window->stack()->pushNamed(RouteNames::more, SeedData::checkedInWithEscort);
    page = m_window->topPage<GuestWebDetailsPage>();
    QVERIFY(page);
    QVERIFY(QTest::qWaitFor([page] { return page->webView() != nullptr; }));
    QVERIFY(waitForLoadEnd(page->webView()));
    QVERIFY(!page->webView()->hasError());
    QVERIFY(QTest::qWaitFor([this] { return pageColoursOnScreen(m_window->widget()); }, kLoadTimeoutMs));
}

void TestGuestWebPage::backOrEscapeLeavesWhileThePageLoads_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("back button") << false;
    QTest::newRow("Escape") << true;
}

void TestGuestWebPage::backOrEscapeLeavesWhileThePageLoads()
{
    QFETCH(bool, byEscape);
    const LogTail log;
    // The server takes its time: the page is still loading throughout.
    m_server->server().setDelay(kPageRoute, 20000);
    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack());
    QVERIFY(m_window->waitForSettled());
    if (!QApplication::focusWidget()) {
        // The virtual display has no window manager to activate the window:
        // do what one does, so that the keys go where they go on a desktop.
        QApplication::setActiveWindow(m_window->widget());
    }
    // The window needs a focus widget before the page is pushed. The Escape row later checks that
    // the focus has moved from there into the web view.
    QTRY_VERIFY(QApplication::focusWidget());
    GuestWebDetailsPage *page = openGuestPage(*m_window, SeedData::freshWithTwoEscorts);
    QVERIFY(page);
    QPointer<CustomWebView> view = page->webView();
    QVERIFY(QTest::qWaitFor([view] { return view->webView() != nullptr; }, kLoadTimeoutMs));
    QVERIFY(m_window->waitForSettled());
    // Once the request has arrived, the load is truly under way at the server and not merely
    // queued in the engine.
    QVERIFY(QTest::qWaitFor([this] { return !m_server->server().requestsTo(kPageRoute).isEmpty(); }, kLoadTimeoutMs));
    QVERIFY(view->isLoading());
    QVERIFY(named<QWidget>(view, "webViewLoadingCover")->isVisible());
    QVERIFY(named<QPushButton>(view, "webViewBackButton")->isVisible());

    if (byEscape) {
        // The key goes where the keyboard's keys go: the window's focus
        // widget (kept by the window also while the bare virtual display
        // leaves it inactive).
        QWidget *focused = m_window->widget()->focusWidget();
        // The focus may sit on the wrapper or on any widget inside it. The message names the
        // widget that holds the keys instead, which is the first thing to know when this fails.
        QVERIFY2(focused && (focused == view || view->isAncestorOf(focused)),
                 qPrintable(QStringLiteral("the keys are with %1")
                                .arg(focused ? QString::fromLatin1(focused->metaObject()->className()) + u' '
                                             + focused->objectName()
                                             : QStringLiteral("nobody"))));
        // keyClick() sends the event straight to the given widget, whatever has the focus. Only
        // the check above shows that a real key press would arrive there.
        QTest::keyClick(focused, Qt::Key_Escape);
    } else {
        QTest::mouseClick(named<QPushButton>(view, "webViewBackButton"), Qt::LeftButton);
    }
    // This wait uses Qt's default limit of five seconds, well below the server's 20, so leaving
    // must not depend on the answer coming in.
    QVERIFY(QTest::qWaitFor([this] { return m_window->topPage<CheckInAppPage>() != nullptr; }));
    QVERIFY(m_window->waitForSettled());
    QTRY_VERIFY(view.isNull());
    // Exactly one page was removed: a key or click handled twice would have changed the stack
    // below it as well.
    QCOMPARE(m_window->stack()->routeNames(), QStringList {RouteNames::checkIn});
    QTRY_VERIFY(log.text().contains(QStringLiteral("[INFO]: [CustomWebView]: dispose")));
}

void TestGuestWebPage::quitWithThePageOpenExitsCleanly()
{
    QProcess child;
    // The channels stay apart because standard output is searched for the marker, while standard
    // error is kept to explain a failure.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kAppWithOpenPage)});
    QVERIFY(child.waitForFinished(180000));
    const QByteArray output = child.readAllStandardOutput();
    // Checked before the exit state, to separate a child that never got as far as the second page
    // from one that failed while quitting.
    QVERIFY2(output.contains("page shown, round 2"), output.constData());
    // On a failure, the end of the child's console says why.
    const QByteArray errors = child.readAllStandardError().right(4000);
    // A crash shows up here as an abnormal exit. The exit code below covers a child that ended by
    // itself but returned one of the step codes, such as 12.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, errors.constData());
    QVERIFY2(child.exitCode() == 0, errors.constData());
}

// Serves as the test runner and as the child application. The engine's flags are set before either
// path starts, and child processes inherit them through the environment.
int main(int argc, char **argv)
{
    // QtWebEngine's GPU path, as with a good driver: Mesa is on its block list.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist");
    if (argc > 1 && qstrcmp(argv[1], kAppWithOpenPage) == 0)
        return runAppWithOpenPage(argc, argv);
    setupLocator();
    QApplication app(argc, argv);
    int status = 0;
    {
        // The inner scope ends the test object, with any window or server it still holds, before
        // Async::shutdown() and while the application object is alive.
        TestGuestWebPage test;
        status = QTest::qExec(&test, argc, argv);
    }
    Async::shutdown();
    return status;
}

#include "tst_guest_web_page_xvfb.moc"
