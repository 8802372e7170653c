// The root router against the stand-in server: which screen the stack
// starts with, login and logout, the route table and the navigation bar.

#include "app_fixture.h"
#include "entities/failure.h"
#include "locator.h"
#include "logging.h"
#include "modules/animations/fade_route.h"
#include "modules/animations/slide_up_route.h"
#include "modules/circular_progress_indicator.h"
#include "modules/custom_button.h"
#include "modules/custom_navbar.h"
#include "modules/sexy_textfield.h"
#include "modules/title_bar.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/guest_details_page.h"
#include "pages/guest_web_details_page.h"
#include "pages/login_page.h"
#include "pages/menu_page.h"
#include "pages/search_page.h"
#include "pages/settings_page.h"
#include "platform/async.h"
#include "server_fixture.h"
#include "services/auth_service.h"
#include "services/navigation_service.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using ShellTest::Window;

// Drives the shell window with a fresh server fixture per test and reads the outcome back from the
// route stack: route names, the type of the top page and the highlighted navbar item. Calling
// signInAs() before the Window is built decides the start: with it the stack begins at the
// check-in page, without it at the login page. The stack is missing while the router checks the
// token, so the tests wait for it before they look at pages. Navigation goes through
// NavigationService or through real clicks and keys. The logging test reads the log file instead,
// once its window is gone.
class TestRouter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    // The reset comes before the new server fixture, so nothing the fixture sets up is undone by
    // it.
    void init()
    {
        AppFixture::resetAll();
        m_server = std::make_unique<ServerFixture>();
    }
    // Each test's Window is a local of the test function and is already destroyed here, also after
    // a failed check, so no window outlives the server it talks to.
    void cleanup() { m_server.reset(); }

    void withoutTokenEveryRouteIsTheLoginScreen_data();
    void withoutTokenEveryRouteIsTheLoginScreen();
    void loginLeavesOneCheckInRoute();
    void logoutShowsTheIndicatorThenTheLoginScreen();
    void noStackWhileCheckingAndNavigationsRetry();
    void routeTable_data();
    void routeTable();
    void detailsWithoutTextArgumentShowsErrorScreen_data();
    void detailsWithoutTextArgumentShowsErrorScreen();
    void navbarTapsFollowTheirRoutes();
    void navigateBackWithNoticeRemovesTheNotice();
    void routerLogsItsWork();

private:
    static QStringList routerLogLines();
    // Lives for one test function or one data row: init() builds it, cleanup() drops it.
    std::unique_ptr<ServerFixture> m_server;
};

void TestRouter::withoutTokenEveryRouteIsTheLoginScreen_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QVariant>("argument");
    QTest::newRow("/search") << QStringLiteral("/search") << QVariant();
    // Carries a text argument, so the login screen in this row comes from the missing sign-in and
    // not from a missing visitor id.
    QTest::newRow("/details") << QStringLiteral("/details") << QVariant(QStringLiteral("v-1001"));
    QTest::newRow("/settings") << QStringLiteral("/settings") << QVariant();
    QTest::newRow("unknown") << QStringLiteral("/nirgendwo") << QVariant();
}

void TestRouter::withoutTokenEveryRouteIsTheLoginScreen()
{
    QFETCH(QString, route);
    QFETCH(QVariant, argument);
    Window window;
    // First the indicator, then a stack that starts at the login screen.
    QVERIFY(!window.stack());
    // Holds because nothing has run the event loop since the constructor; waitForStack() on the
    // next line lets the token check finish.
    QVERIFY(window.router()->progressIndicator()->isVisible());
    QVERIFY(window.waitForStack());
    QVERIFY(!window.router()->loggedIn());
    QCOMPARE(window.stack()->routeNames(), QStringList{QStringLiteral("/")});
    QVERIFY(window.topPage<LoginPage>());

    locate<NavigationService>().navigateToNamedRoute(route, argument);
    // The request is pushed, not refused: the first login screen stays below, and the second entry
    // is a login screen too, whatever route was asked for.
    QCOMPARE(window.stack()->routeCount(), 2);
    QVERIFY(window.topPage<LoginPage>());
    QVERIFY(qobject_cast<FadeRoute *>(window.top()));
}

void TestRouter::loginLeavesOneCheckInRoute()
{
    Window window;
    QVERIFY(window.waitForStack());
    auto *login = window.topPage<LoginPage>();
    QVERIFY(login);
    // Later keys go to whatever QApplication::focusWidget() returns, so typing must not start
    // before the window is active and the field has the focus.
    QTRY_VERIFY(named<SexyTextField>(login, "emailField")->lineEdit()->hasFocus());
    // Connected before the first key, so the login event cannot slip past the spy.
    QSignalSpy events(&AuthEventStream::instance(), &AuthEventStream::authEvent);

    QTest::keyClicks(named<SexyTextField>(login, "emailField")->lineEdit(), SeedCredentials::demoEmail);
    QTest::keyClick(named<SexyTextField>(login, "emailField")->lineEdit(), Qt::Key_Tab);
    // The password field is reached through the focus and not by name, so this also checks that
    // Tab leads from the email field to it.
    QTest::keyClicks(QApplication::focusWidget(), SeedCredentials::demoPassword);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(events.at(0).at(0).toBool(), true);
    // The router checks the token again: no stack meanwhile, then a fresh one.
    QTRY_VERIFY(!window.stack());
    QVERIFY(window.waitForStack());
    QVERIFY(window.router()->loggedIn());
    // One route means the login screen did not stay underneath: going back from the check-in page
    // cannot lead to it.
    QCOMPARE(window.stack()->routeNames(), QStringList{QStringLiteral("/")});
    QVERIFY(window.topPage<CheckInAppPage>());
    CustomNavbar *navbar = window.topNavbar();
    QVERIFY(navbar);
    QCOMPARE(navbar->highlightedIndex(), int(CustomNavbar::CheckinIndex));
    // Plain positions 0, 1 and 2 pin the order of the items as well as their labels.
    QCOMPARE(navbar->itemButton(0)->text(), QStringLiteral("SUCHEN"));
    QCOMPARE(navbar->itemButton(1)->text(), QStringLiteral("CHECKIN"));
    QCOMPARE(navbar->itemButton(2)->text(), QStringLiteral("MEHR"));
}

void TestRouter::logoutShowsTheIndicatorThenTheLoginScreen()
{
    m_server->signInAs();
    Window window;
    QVERIFY(window.waitForStack());
    QVERIFY(window.router()->loggedIn());
    locate<NavigationService>().navigateToNamedRoute(QStringLiteral("/menu"));
    auto *menu = window.topPage<MenuPage>();
    QVERIFY(menu);
    // The click below is aimed at the button's place on the screen, so the page change has to be
    // over first.
    QVERIFY(window.waitForSettled());
    auto *logout = menu->findChild<QAbstractButton *>(QStringLiteral("logoutButton"));
    QVERIFY(logout);

    QTest::mouseClick(logout, Qt::LeftButton);

    QTRY_VERIFY(!window.stack());
    QVERIFY(!window.router()->loginStatusLoaded());
    QVERIFY(window.router()->progressIndicator()->isVisible());
    // The navigator key follows the stack: while the router shows its indicator, other code asking
    // for the navigator gets nothing either.
    QVERIFY(!NavigationService::navigatorKey().currentState());
    QVERIFY(window.waitForStack());
    QVERIFY(!window.router()->loggedIn());
    QCOMPARE(window.stack()->routeNames(), QStringList{QStringLiteral("/")});
    QVERIFY(window.topPage<LoginPage>());
    QVERIFY(!window.stack()->canPop());

    // Going back finds no main screen, only "/" again: the login screen.
    locate<NavigationService>().navigateBack();
    // The start route is the last one and is not popped, so the count stays at 1 and does not fall
    // to 0.
    QCOMPARE(window.stack()->routeCount(), 1);
    QVERIFY(window.topPage<LoginPage>());
}

void TestRouter::noStackWhileCheckingAndNavigationsRetry()
{
    m_server->signInAs();
    Window window;
    QVERIFY(!window.stack());
    QVERIFY(!locate<NavigationService>().getCurrentRoute());
    // A notice finds no stack and fails quietly.
    QVERIFY_THROWS_EXCEPTION(Failure, Async::waitFor(locate<SnackbarService>().showSnackBar(QStringLiteral("x"))));
    // A navigation asked for now is carried out once the stack is there.
    locate<NavigationService>().navigateToNamedRoute(QStringLiteral("/search"));
    QVERIFY(window.waitForStack());
    // The postponed route lands on top of the start route instead of replacing it. The retry may
    // come a little after the stack appears, hence the polling compare.
    QTRY_COMPARE(window.stack()->routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/search")}));
}

void TestRouter::routeTable_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("screen");
    // Whether the page sits inside a CustomNavbar. Unframed rows give -1 as "highlighted", which
    // is never compared.
    QTest::addColumn<bool>("framed");
    QTest::addColumn<bool>("slidesUp");
    QTest::addColumn<int>("highlighted");

    QTest::newRow("/search") << QStringLiteral("/search") << QVariant() << QStringLiteral("SearchPage") << true
                             << false << int(CustomNavbar::SearchIndex);
    QTest::newRow("/menu") << QStringLiteral("/menu") << QVariant() << QStringLiteral("MenuPage") << true << false
                           << int(CustomNavbar::MoreIndex);
    QTest::newRow("/") << QStringLiteral("/") << QVariant() << QStringLiteral("CheckInAppPage") << true << false
                       << int(CustomNavbar::CheckinIndex);
    // The details page has no navbar item of its own; the check-in item is highlighted for it.
    QTest::newRow("/details") << QStringLiteral("/details") << QVariant(QStringLiteral("v-1001"))
                              << QStringLiteral("GuestDetailsPage") << true << false
                              << int(CustomNavbar::CheckinIndex);
    // Not the page behind the "MEHR" item: that one is "/menu". This route takes a visitor id, as
    // "/details" does.
    QTest::newRow("/more") << QStringLiteral("/more") << QVariant(QStringLiteral("v-1001"))
                           << QStringLiteral("GuestWebDetailsPage") << false << false << -1;
    QTest::newRow("/settings") << QStringLiteral("/settings") << QVariant() << QStringLiteral("SettingsPage") << false
                               << true << -1;
    // Being signed in does not redirect this route: the login page still opens.
    QTest::newRow("/login signed in") << QStringLiteral("/login") << QVariant() << QStringLiteral("LoginPage")
                                      << false << false << -1;
}

void TestRouter::routeTable()
{
    QFETCH(QString, route);
    QFETCH(QVariant, argument);
    QFETCH(QString, screen);
    QFETCH(bool, framed);
    QFETCH(bool, slidesUp);
    QFETCH(int, highlighted);

    m_server->signInAs();
    Window window;
    QVERIFY(window.waitForStack());
    locate<NavigationService>().navigateToNamedRoute(route, argument);
    QVERIFY(window.waitForSettled());

    Route *top = window.top();
    QCOMPARE(top->name(), std::optional<QString>(route));
    // Together with the next check this demands exactly one transition type: a route that is
    // neither a SlideUpRoute nor a FadeRoute fails in both kinds of rows.
    QCOMPARE(bool(qobject_cast<SlideUpRoute *>(top)), slidesUp);
    QCOMPARE(bool(qobject_cast<FadeRoute *>(top)), !slidesUp);
    CustomNavbar *navbar = window.topNavbar();
    QCOMPARE(navbar != nullptr, framed);
    // A framed route's view wraps the page in the navbar, so the page is taken from there. For
    // "/search" that gives navbar->page(); for "/settings" there is no navbar and the view itself
    // is the page.
    QWidget *page = navbar ? navbar->page() : top->view();
    QCOMPARE(QString::fromLatin1(page->metaObject()->className()), screen);
    if (navbar)
        QCOMPARE(navbar->highlightedIndex(), highlighted);
    // Applies to the "/details" row, the next check to "/more": both must hand the argument on
    // unchanged. In the other rows the casts give null.
    if (auto *details = qobject_cast<GuestDetailsPage *>(page))
        QCOMPARE(details->visitorId(), QStringLiteral("v-1001"));
    if (auto *web = qobject_cast<GuestWebDetailsPage *>(page))
        QCOMPARE(web->visitorId(), QStringLiteral("v-1001"));
}

void TestRouter::detailsWithoutTextArgumentShowsErrorScreen_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QVariant>("argument");
    QTest::newRow("details without argument") << QStringLiteral("/details") << QVariant();
    // QVariant could turn 1001 into the text "1001", and the one-element list below into "v-1".
    // The error screen is expected all the same, so the argument's type counts and not whether it
    // converts.
    QTest::newRow("details with a number") << QStringLiteral("/details") << QVariant(1001);
    QTest::newRow("more without argument") << QStringLiteral("/more") << QVariant();
    QTest::newRow("more with a list") << QStringLiteral("/more") << QVariant(QStringList{QStringLiteral("v-1")});
    // Has a valid text argument, so here the route name alone leads to the error screen.
    QTest::newRow("unknown route") << QStringLiteral("/gibtsnicht") << QVariant(QStringLiteral("v-1"));
}

void TestRouter::detailsWithoutTextArgumentShowsErrorScreen()
{
    QFETCH(QString, route);
    QFETCH(QVariant, argument);
    m_server->signInAs();
    Window window;
    QVERIFY(window.waitForStack());
    // Puts a route between the start and the error screen. With three routes on the stack, the
    // button's jump to the start differs from a single step back, which would end on "/search".
    locate<NavigationService>().navigateToNamedRoute(QStringLiteral("/search"));
    locate<NavigationService>().navigateToNamedRoute(route, argument);
    QVERIFY(window.waitForSettled());

    QWidget *error = window.top()->view();
    QCOMPARE(error->objectName(), QStringLiteral("errorScreen"));
    QVERIFY(!window.topNavbar());
    auto *title = error->findChild<TitleBar *>();
    QVERIFY(title);
    QCOMPARE(title->title(), QStringLiteral("ERROR"));
    auto *message = error->findChild<QLabel *>(QStringLiteral("errorMessage"));
    QCOMPARE(message->text(), QStringLiteral("Fehler bei der Navigation."));
    auto *back = error->findChild<CustomButton *>(QStringLiteral("backToStartButton"));
    QVERIFY(back);
    QCOMPARE(back->text(), QStringLiteral("Zurück zur Startseite"));
    // The theme colours are packed ARGB values; fromRgba() keeps their alpha, which the plain
    // QColor constructor would drop.
    QCOMPARE(back->color(), QColor::fromRgba(AppTheme::kGreen));
    QCOMPARE(back->textColor(), QColor::fromRgba(AppTheme::kGrey));
    QVERIFY(!back->borderless());

    QTest::mouseClick(back, Qt::LeftButton);

    // Compared without waiting: the two upper routes leave the list of names within the click
    // itself.
    QCOMPARE(window.stack()->routeNames(), QStringList{QStringLiteral("/")});
    QVERIFY(window.topPage<CheckInAppPage>());
}

void TestRouter::navbarTapsFollowTheirRoutes()
{
    m_server->signInAs();
    Window window;
    QVERIFY(window.waitForStack());
    QVERIFY(window.waitForSettled());

    // The navbar is fetched anew for each tap, because the one on top belongs to the page on top
    // and changes with it.
    QTest::mouseClick(window.topNavbar()->itemButton(CustomNavbar::SearchIndex), Qt::LeftButton);
    QVERIFY(window.waitForSettled());
    QCOMPARE(window.topNavbar()->highlightedIndex(), int(CustomNavbar::SearchIndex));
    // The highlighted item acts again: a second search screen.
    QTest::mouseClick(window.topNavbar()->itemButton(CustomNavbar::SearchIndex), Qt::LeftButton);
    QVERIFY(window.waitForSettled());
    QCOMPARE(window.stack()->routeNames(),
             (QStringList{QStringLiteral("/"), QStringLiteral("/search"), QStringLiteral("/search")}));

    QTest::mouseClick(window.topNavbar()->itemButton(CustomNavbar::MoreIndex), Qt::LeftButton);
    QVERIFY(window.waitForSettled());
    // The start, two search screens and the new page: this tap pushes as well.
    QCOMPARE(window.stack()->routeCount(), 4);
    QCOMPARE(window.topNavbar()->highlightedIndex(), int(CustomNavbar::MoreIndex));

    QTest::mouseClick(window.topNavbar()->itemButton(CustomNavbar::CheckinIndex), Qt::LeftButton);
    // The check-in item goes back instead of pushing: three routes go and the start remains, where
    // a push would have made five.
    QCOMPARE(window.stack()->routeNames(), QStringList{QStringLiteral("/")});
    QVERIFY(window.waitForSettled());
    QCOMPARE(window.topNavbar()->highlightedIndex(), int(CustomNavbar::CheckinIndex));
}

void TestRouter::navigateBackWithNoticeRemovesTheNotice()
{
    m_server->signInAs();
    Window window;
    QVERIFY(window.waitForStack());
    locate<NavigationService>().navigateToNamedRoute(QStringLiteral("/search"));
    // Started without waiting for its result; the notice is already up when the call returns, as
    // the next line checks.
    Async::startDetached(locate<SnackbarService>().showSnackBar(QStringLiteral("Kein Internet"), true));
    QCOMPARE(window.notices().size(), 1);
    // While a notice is up no current route is reported, although the stack holds two.
    QVERIFY(!locate<NavigationService>().getCurrentRoute());

    locate<NavigationService>().navigateBack();

    // The step back was spent on the notice, so "/search" is still there; a second one would be
    // needed to leave it.
    QCOMPARE(window.stack()->routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/search")}));
    QVERIFY(window.notices().isEmpty());
}

void TestRouter::routerLogsItsWork()
{
    m_server->signInAs();
    {
        // The inner scope destroys the window before the log is read, so the router's dispose line
        // is in the file by then.
        Window window;
        QVERIFY(window.waitForStack());
        locate<NavigationService>().navigateToNamedRoute(QStringLiteral("/details"));
        QVERIFY(window.waitForSettled());
    }
    // The window is gone: no stack is handed out any more.
    QVERIFY(!NavigationService::navigatorKey().currentState());

    // This window's router only: the file holds the earlier tests' lines too.
    QStringList lines = routerLogLines();
    lines = lines.mid(lines.lastIndexOf(QStringLiteral("VantoppScanner@initLog()")));
    // Each generated route logs four messages in a row: the method, the route name, the argument
    // ("null" if there is none) and the case taken.
    const QStringList root = {QStringLiteral("CustomRouter@generateRoute"), QStringLiteral("/"),
                              QStringLiteral("null"), QStringLiteral("CASE: /CheckIn")};
    const QStringList details = {QStringLiteral("CustomRouter@generateRoute"), QStringLiteral("/details"),
                                 QStringLiteral("null"), QStringLiteral("CASE: Details")};
    const qsizetype at = lines.indexOf(root.first());
    // Index 0 is the start marker, so a match lies above it; -1 means the block is missing. This
    // also stops the test before lines.last() can meet an empty list.
    QVERIFY(at > 0);
    QCOMPARE(lines.mid(at, 4), root);
    // The second block must follow the first directly: a router message between the two
    // navigations would shift it and fail here.
    QCOMPARE(lines.mid(at + 4, 4), details);
    QCOMPARE(lines.last(), QStringLiteral("CustomAuthRouterState@dispose"));
}

// Returns the router's messages in file order, cut behind the tag: a line ending in "]:
// [CustomAuthRouter]: CASE: Details" gives "CASE: Details". Lines of other loggers are dropped. A
// file that cannot be opened gives an empty list, which the caller's index check turns into a
// failure.
QStringList TestRouter::routerLogLines()
{
    QFile file(Logging::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    const QString tag = QStringLiteral("]: [CustomAuthRouter]: ");
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(tag);
        if (at >= 0)
            messages << line.mid(at + tag.size());
    }
    return messages;
}

// The test class is declared in a source file, so its meta-object code has to come in through the
// .moc include that follows.
VANTORA_TEST_MAIN(TestRouter)
#include "tst_router.moc"
