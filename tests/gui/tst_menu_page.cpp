// The menu in the real window against the stand-in server: its entries, the
// addresses it hands to the browser, settings, logout and the account
// switcher, tapped with the mouse; the door's offline section (the local
// list, its gaps, the conflicts) and the question before leaving a sign-in
// with offline check-ins still waiting.

#include "app_config.h"
#include "app_fixture.h"
#include "browser_recorder.h"
#include "locator.h"
#include "log_tail.h"
#include "modules/account_switcher.h"
#include "modules/app_info_footer.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_button.h"
#include "modules/material_icon.h"
#include "modules/menu_entry.h"
#include "modules/offline_menu_section.h"
#include "modules/pending_check_ins_question.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/login_page.h"
#include "pages/menu_page.h"
#include "pages/settings_page.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "server_fixture.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/check_in_queue.h"
#include "services/door_session.h"
#include "services/event_service.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using ShellTest::Window;

namespace {

const QString kAccountsRoute = QStringLiteral("auth/accounts");
const QString kUserDetailsRoute = QStringLiteral("proxy/userDetails");
const QString kSelectRoute = QStringLiteral("auth/select/{account}");
const QString kEventSearchRoute = QStringLiteral("apiExtern/events/search");
const QString kGuestSearchRoute = QStringLiteral("apiExtern/events/{event}/visitors/search");
const QString kCheckInOutRoute = QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut");

// Builds one entry of the account list, or the "currentAccount" of the user details.
// QJsonValue::Undefined leaves the key out altogether, which is not the same as sending null.
// account("acc-2", Undefined) gives the id "acc-2", an agency with the id "ag-acc-2" and no
// "displayName"; with an undefined id the agency's id is just "ag-".
QJsonObject account(const QJsonValue &id, const QJsonValue &displayName)
{
    QJsonObject agency{{"id", "ag-" + id.toString()}};
    if (!displayName.isUndefined())
        agency.insert("displayName", displayName);
    QJsonObject object{{"agency", agency}, {"userRole", "MANAGER"}};
    if (!id.isUndefined())
        object.insert("id", id);
    return object;
}

// Takes an array or an object, because QJsonDocument has no constructor for a bare QJsonValue.
// Anything else would go through toObject() and come out as an empty object.
QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson();
}

// The buttons of the open account sheet, which the tests pick by position and expect in the order
// of the server's list. Without a sheet the result is empty, so a caller that uses at() must first
// have had a switcher back from openSheet.
QList<CustomButton *> sheetButtons(AccountSwitcher *switcher)
{
    QWidget *sheet = switcher->sheetContent();
    return sheet ? sheet->findChildren<CustomButton *>(QStringLiteral("accountButton")) : QList<CustomButton *>();
}

// Looked up on each call, so that no reference is carried from one test into the next.
OfflineDoor &door()
{
    return locate<OfflineDoor>();
}

// The offline mode as the settings screen stores it ("Offline-Betrieb":
// "Bei Verbindungsausfall"), written before the window opens.
void storeOfflineMode(bool automatic)
{
    // Writes the stored text itself, the same "auto" and "off" that
    // offlineRefreshEntryOnlyInAutomaticMode tries out. With the window already open,
    // conflictsAreListed changes the mode through OfflineSettings instead.
    PreferencesStore::instance().setString(QStringLiteral("offline_mode"),
                                           automatic ? QStringLiteral("auto") : QStringLiteral("off"));
}

// The local list has been fetched (or has failed) and no refresh runs.
bool waitForListRefreshed(bool failed = false)
{
    // Polls until the fetch has ended in the expected way and gives up after 15 seconds with
    // false. Before the first fetch has begun there is neither a stand nor a failure, so the wait
    // covers its start too. A first fetch that fails while success is expected uses up the whole
    // time.
    return QTest::qWaitFor(
        [failed] {
            // The running refresh is ruled out first: until it ends, a stand or a failure could
            // still be that of the fetch before it.
            OfflineDoor &offline = door();
            if (offline.isRefreshing())
                return false;
            return failed ? !offline.refreshFailure().isEmpty() : offline.listStand().has_value();
        },
        15000);
}

// The ticket of a registration's main guest.
QString mainTicket(const QString &baseUrl, const QString &visitorId)
{
    // No slash is put in between, so the base address has to end in one. For the visitor "v-1991"
    // the part added to it is "checkin/v-1991?type=main".
    return baseUrl + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
}

// The check-in of a main guest as another door sends it.
QJsonObject mainGuestCheckIn()
{
    // The default QJsonValue is null, so both escort keys are sent with the value null rather than
    // left out. conflictsAreListed hands this object straight to the server's state, which works
    // while the server is off the network and adds no request to the recorded ones.
    return QJsonObject {{QStringLiteral("checkinGuests"),
                         QJsonArray {QJsonObject {{QStringLiteral("mainGuest"), true},
                                                  {QStringLiteral("escortPerson"), QJsonValue()},
                                                  {QStringLiteral("escortPersonNumber"), QJsonValue()}}}}};
}

// The question sheet that the stack holds now; nullptr when none is open.
PendingCheckInsQuestion *openQuestion(ShellTest::Window &window)
{
    // A question that has been answered can remain a child of the window for a while after its
    // route is gone. Asking the stack for the route tells the open one from such a leftover.
    for (auto *question : window.widget()->findChildren<PendingCheckInsQuestion *>()) {
        if (window.stack()->routeHolding(question))
            return question;
    }
    return nullptr;
}

} // namespace

class TestMenuPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    void entriesInOrder_data();
    void entriesInOrder();
    void linksOpenInTheBrowser_data();
    void linksOpenInTheBrowser();
    // Borrows the rows of linksOpenInTheBrowser, so a link added there is also tried without a
    // browser.
    void linkWithoutABrowserGivesANotice_data() { linksOpenInTheBrowser_data(); }
    void linkWithoutABrowserGivesANotice();
    void settingsThenCloseLeadToCheckIn();
    void logoutKeepsTheChosenServer();
    void accountSheet_data();
    void accountSheet();
    void noSheetWithoutTheServer_data();
    void noSheetWithoutTheServer();
    void switchingWithRealClicks();
    void refusedSwitchIsReportedAfterTheSheetClosed();
    void accountWithoutIdKeepsTheSheetOpen();
    void footerNamesVersionUserAgencyAndServer();
    void footerWithoutUserDetails_data();
    void footerWithoutUserDetails();
    void footerFollowsASwitchedAccount();

    void offlineRefreshEntryOnlyInAutomaticMode_data();
    void offlineRefreshEntryOnlyInAutomaticMode();
    void offlineRefreshEntryTapRefreshesTheList();
    void offlineListStandText_data();
    void offlineListStandText();
    void incompleteListIsNamed_data();
    void incompleteListIsNamed();
    void conflictsAreListed_data();
    void conflictsAreListed();
    void logoutWithWaitingCheckInsAsks_data();
    void logoutWithWaitingCheckInsAsks();
    void logoutWithAnUnreadableQueueAsks();
    void logoutWithoutWaitingCheckInsAsksNothing_data();
    void logoutWithoutWaitingCheckInsAsksNothing();
    void switchWithWaitingCheckInsAsks_data();
    void switchWithWaitingCheckInsAsks();

private:
    bool openWindow();
    MenuPage *openMenuPage();
    MenuPage *openMenu();
    // Opens the window in the automatic offline mode and waits for the
    // first fetch of the local list.
    bool openWindowWithList();
    // Takes the server off the network and scans the main guests' tickets
    // at the door, which admits them from the local list into the queue.
    // The server stays away.
    bool admitWhileServerGone(const QStringList &visitorIds);
    bool waitForFooter();
    AccountSwitcher *openSheet();

    // Created before the window and destroyed after it, since the pages send their requests here.
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<BrowserRecorder> m_browser;
    // Points into the window's widgets and is not owned. It has to be read again after another
    // menu page has been opened.
    MenuPage *m_menu = nullptr;
    // Message and error flag of each notice, in the order they were announced. A notice stays in
    // this list after it has left the screen.
    QList<QPair<QString, bool>> m_notices;
    // Kept so that cleanup can cut it. The sender and this object both outlive a single test, so
    // without the cut the second test would record every notice twice, the third one three times.
    QMetaObject::Connection m_noticeConnection;
};

// Leaves a signed-in user, a server on the network and an empty record of notices, but no window
// yet: each test chooses its faults and settings before it opens one.
void TestMenuPage::init()
{
    // Goes first, because the steps below and the tests themselves build their state on top of the
    // reset one. The first interval after it, 60 * 60 * 1000 ms, is one hour, so what it times
    // does not come due during a test; conflictsAreListed raises the second to the same length.
    AppFixture::resetAll();
    // The door asks every 200 ms whether the service is back.
    OfflineDoor::setIntervalsForTests(60 * 60 * 1000, 200);
    m_server = std::make_unique<ServerFixture>();
    // The stored sign-in is what lets openWindow reach a page with the navigation bar rather than
    // the login page.
    m_server->signInAs();
    m_browser = std::make_unique<BrowserRecorder>();
    m_notices.clear();
    // Listens to the announcement and not to the widgets, so a notice that has already closed is
    // still found, and the exact number of notices can be compared.
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool isError) { m_notices.append({message, isError}); });
}

// Runs after failed tests as well, so it assumes nothing about how far the test came and checks
// what exists.
void TestMenuPage::cleanup()
{
    // Tests can end with the server away. It is brought back first, so that a refresh still
    // running gets its answer and the wait below comes to an end.
    if (m_server)
        m_server->server().setReachable(true);
    // Asks whether the door exists before using it, so a test that did without the door is not
    // made to wait for one here.
    if (locator().isConstructed<OfflineDoor>())
        QTRY_VERIFY(!door().isRefreshing());
    // The window goes before the browser recorder and the server, because its pages use both.
    // m_menu pointed into the window and is cleared along with it.
    m_window.reset();
    m_menu = nullptr;
    disconnect(m_noticeConnection);
    m_browser.reset();
    m_server.reset();
    OfflineDoor::setIntervalsForTests(0, 0);
}

// The three checks run in this order and stop at the first that fails. True therefore also means
// that the top page has a navigation bar, which openMenuPage uses without checking.
bool TestMenuPage::openWindow()
{
    m_window = std::make_unique<Window>();
    return m_window->waitForStack() && m_window->waitForSettled() && m_window->topNavbar();
}

// Needs a window that openWindow has reported as ready. The bar's slot is called directly instead
// of being clicked. If another page lies on top afterwards, m_menu and the result are both null,
// so callers wrap the call in QVERIFY.
MenuPage *TestMenuPage::openMenuPage()
{
    m_window->topNavbar()->onMorePressed();
    if (!m_window->waitForSettled())
        return nullptr;
    m_menu = m_window->topPage<MenuPage>();
    return m_menu;
}

// For tests that have nothing to do between window and menu. Those that admit guests offline call
// openWindowWithList and openMenuPage separately, with the admissions in between.
MenuPage *TestMenuPage::openMenu()
{
    return openWindow() ? openMenuPage() : nullptr;
}

bool TestMenuPage::openWindowWithList()
{
    // Has to come before the window is made, since the fetch awaited here is the one that follows
    // the opening. The result is false if the window does not come up or the list is not there
    // within 15 seconds.
    storeOfflineMode(true);
    return openWindow() && waitForListRefreshed();
}

// Needs the local list, so openWindowWithList comes first. The guests go through the door's
// session one after the other, in the order given, which is also the order conflictsAreListed
// expects in the queue. It stops at the first guest who is not admitted.
bool TestMenuPage::admitWhileServerGone(const QStringList &visitorIds)
{
    if (!m_server->server().setReachable(false))
        return false;
    DoorSession &session = locate<DoorSession>();
    for (const QString &visitorId : visitorIds) {
        // The panel of the guest before is still up and has to be acknowledged before the next
        // ticket is handed in.
        if (session.panel().holdsInput() || session.panel().kind == DoorPanel::Kind::Success)
            session.acknowledge();
        // Counted anew for each guest, so every single scan has to add exactly one entry.
        const int before = door().waitingCount();
        session.submit(mainTicket(m_server->baseUrl(), visitorId));
        // The success panel alone would not show that the check-in is stored, and the count alone
        // would not show that the door let the guest in. Both have to hold at the same moment.
        const bool admitted = QTest::qWaitFor(
            [&] { return session.panel().kind == DoorPanel::Kind::Success && door().waitingCount() == before + 1; },
            10000);
        // The caller sees only false, so the visitor and the state of the panel are written to the
        // test's output.
        if (!admitted) {
            qWarning("%s not admitted (panel %d)", qPrintable(visitorId), int(session.panel().kind));
            return false;
        }
    }
    return true;
}

// Waits until the footer's lines hold what the server answered.
bool TestMenuPage::waitForFooter()
{
    // The footer starts out with its loading text and replaces it on a failed answer too, by
    // kUnknown. True means that the request is over, not that it succeeded. m_menu must be set.
    AppInfoFooter *footer = named<AppInfoFooter>(m_menu, "appInfoFooter");
    return QTest::qWaitFor([footer] { return footer->agencyText() != AppInfoFooter::kLoading; }, 5000);
}

// Taps the button and waits for the sheet, which comes only after the account list has been
// answered. Gives nullptr if nothing opens within 5 seconds or the window does not settle. The
// switcher is returned because its sheetContent leads to the buttons.
AccountSwitcher *TestMenuPage::openSheet()
{
    AccountSwitcher *switcher = named<AccountSwitcher>(m_menu, "AccountSwitcher");
    auto *button = switcher->findChild<CustomButton *>(QStringLiteral("accountSwitcherButton"));
    // Growth is measured against the count before the tap, as the stack can already hold notices,
    // which are routes of their own.
    const int routesBefore = m_window->stack()->routeCount();
    QTest::mouseClick(button, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return m_window->stack()->routeCount() > routesBefore; }, 5000))
        return nullptr;
    return m_window->waitForSettled() ? switcher : nullptr;
}

// The icons and texts are the fixed rows of the menu; the row that appears with the offline mode
// is not among them and has tests of its own.
void TestMenuPage::entriesInOrder_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QRgb>("titleColour");

    // The names of the rows count from 1, while the first column is an index into entries() and
    // counts from 0: "3" is entries().at(2).
    QTest::newRow("1") << 0 << "Checkin-Einstellungen" << "Wie soll die App beim Checkin reagieren" << "settings"
                       << AppTheme::kGreen;
    QTest::newRow("2") << 1 << "Events verwalten" << "Zur Verwaltung Deiner Events" << "edit_calendar"
                       << AppTheme::kGreen;
    QTest::newRow("3") << 2 << QStringLiteral("Über vantora") << QString::fromUtf8(AppConfig::publicWebsiteHost)
                       << "link" << AppTheme::kPaleGrey;
    QTest::newRow("4") << 3 << "Impressum" << "Wer steckt hinter vantora" << "link" << AppTheme::kPaleGrey;
    QTest::newRow("5") << 4 << "Datenschutzinfo" << "Alles zum Thema Datenschutz" << "link" << AppTheme::kPaleGrey;
}

void TestMenuPage::entriesInOrder()
{
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, icon);
    QFETCH(QRgb, titleColour);
    QVERIFY(openMenu());
    QCOMPARE(m_window->stack()->routeNames().last(), QStringLiteral("/menu"));
    QCOMPARE(m_window->topNavbar()->getCurrentIndex(), 2);

    // entries() holds only the fixed rows, so the number is five whatever the offline section
    // shows.
    const QList<MenuEntry *> entries = m_menu->entries();
    QCOMPARE(entries.size(), 5);
    MenuEntry *entry = entries.at(row);
    QCOMPARE(entry->title(), title);
    QCOMPARE(entry->subtitle(), subtitle);
    QCOMPARE(entry->iconName(), icon);
    // Comparing names would also pass for an icon that the icon set does not have; this makes sure
    // there is something to draw.
    QVERIFY(MaterialIcon::has(icon));
    // The table holds plain QRgb values, which AppTheme::color turns into the QColor that the
    // entry reports. The position check below maps the switcher into the parent of the rows,
    // because y() counts from the widget's own parent.
    QCOMPARE(entry->titleColor(), AppTheme::color(titleColour));
    // The account switcher and the red logout button come after the rows.
    QVERIFY(entries.last()->y()
            < named<AccountSwitcher>(m_menu, "AccountSwitcher")->mapTo(entries.last()->parentWidget(), QPoint()).y());
    auto *logout = m_menu->findChild<CustomButton *>(QStringLiteral("logoutButton"));
    QVERIFY(logout);
    QCOMPARE(logout->color(), AppTheme::color(AppTheme::kRed));
    QVERIFY(logout->borderless());
    // Here y() is compared directly, which is meaningful only while the switcher and the logout
    // button have the same parent.
    QVERIFY(named<AccountSwitcher>(m_menu, "AccountSwitcher")->y() < logout->y());
}

// Row 0 is left out because it opens the settings page inside the app. The events are managed on
// the web app's host, the other three links lead to the public website, and each address carries
// the same origin parameter.
void TestMenuPage::linksOpenInTheBrowser_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("address");

    const QString web = QStringLiteral("https://") + QString::fromUtf8(AppConfig::publicWebsiteHost);
    const QString app = QStringLiteral("https://") + QString::fromUtf8(AppConfig::webAppHost);
    QTest::newRow("Events verwalten") << 1 << app + "?origin=androidApp";
    QTest::newRow("Über vantora") << 2 << web + "?origin=androidApp";
    QTest::newRow("Impressum") << 3 << web + "/impressum?origin=androidApp";
    QTest::newRow("Datenschutzinfo") << 4 << web + "/datenschutzerklaerung?origin=androidApp";
}

void TestMenuPage::linksOpenInTheBrowser()
{
    QFETCH(int, row);
    QFETCH(QString, address);
    // Another server is chosen: the links do not follow it.
    QVERIFY(openMenu());

    QTest::mouseClick(m_menu->entries().at(row), Qt::LeftButton);

    // Comparing the whole list also rules out that one tap opens the address twice.
    QCOMPARE(m_browser->opened, QList<QUrl>{QUrl(address)});
    // The text is compared as well, so the address reaches the browser spelled exactly as in the
    // table.
    QCOMPARE(m_browser->opened.first().toString(), address);
    QCOMPARE(m_window->stack()->routeNames().last(), QStringLiteral("/menu"));
}

// The same taps with a recorder that reports no browser. The notice has to be announced, shown on
// screen and matched by a line in the log, and the address must not count as opened.
void TestMenuPage::linkWithoutABrowserGivesANotice()
{
    QFETCH(int, row);
    QFETCH(QString, address);
    QVERIFY(openMenu());
    m_browser->browserFound = false;
    // Made before the tap, so that the line caused by the tap falls into what it reads.
    LogTail logTail;

    QTest::mouseClick(m_menu->entries().at(row), Qt::LeftButton);

    // A red notice names the address, so that it can be typed elsewhere.
    const QString notice = QStringLiteral("Kein Browser gefunden: ") + address;
    QTRY_COMPARE(m_notices, (QList<QPair<QString, bool>> {{notice, true}}));
    // m_notices tells what was announced, this tells what the window shows. The notice has to
    // arrive in both.
    QTRY_COMPARE(m_window->notices().size(), 1);
    QCOMPARE(m_window->notices().first()->message(), notice);
    QVERIFY(m_browser->opened.isEmpty());
    // The line feed at the end pins the end of the address; with anything appended to it the text
    // would not be found.
    QTRY_VERIFY(logTail.text().contains(QStringLiteral("]: [INFO]: [BrowserService]: BrowserService@openUrl: "
                                                       "no browser could open ")
                                        + address + QLatin1Char('\n')));
    // The notice stands above the menu, which stays.
    QCOMPARE(m_window->stack()->routeNames().filter(QStringLiteral("/")).last(), QStringLiteral("/menu"));
}

void TestMenuPage::settingsThenCloseLeadToCheckIn()
{
    QVERIFY(openMenu());
    QTest::mouseClick(m_menu->entries().first(), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    QTRY_COMPARE(m_window->stack()->routeNames(), (QStringList{"/", "/menu", "/settings"}));
    SettingsPage *settings = m_window->topPage<SettingsPage>();
    QVERIFY(settings);

    // Closing the settings takes the menu away too: the stack goes from three routes to the first
    // one alone, which is the check-in page.
    QTest::mouseClick(named<QAbstractButton>(settings, "closeButton"), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    QTRY_COMPARE(m_window->stack()->routeNames(), QStringList{"/"});
    QTRY_VERIFY(m_window->topPage<CheckInAppPage>());
}

void TestMenuPage::logoutKeepsTheChosenServer()
{
    // Remembered before the logout, to compare with what is stored afterwards.
    const QString chosen = m_server->baseUrl();
    QVERIFY(openMenu());
    auto *logout = m_menu->findChild<CustomButton *>(QStringLiteral("logoutButton"));

    QTest::mouseClick(logout, Qt::LeftButton);

    // The logout runs on after the tap and ends in a different page, so both conditions are polled
    // together until they hold.
    QTRY_VERIFY(m_window->waitForStack() && m_window->topPage<LoginPage>());
    // With a single route on the stack there is nothing to go back to, so the menu of the ended
    // sign-in cannot be reached again.
    QCOMPARE(m_window->stack()->routeCount(), 1);
    QVERIFY(m_notices.contains({QStringLiteral("Erfolgreich ausgelogt."), false}));
    // The logout removes the token but not the chosen server, so the next sign-in goes to the same
    // one.
    QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("current_domain")), std::optional(chosen));
    AuthTokenService tokens;
    const AuthToken token = Async::waitFor(tokens.getAuthToken());
    QVERIFY(token.accessToken.isEmpty());
    QVERIFY(!locate<AuthService>().isLoggedIn(token));
}

void TestMenuPage::accountSheet_data()
{
    // Besides the values named here, a row can give "500" for the user details, which makes the
    // server refuse them. "seed" means that nothing is forced and the server answers from its own
    // data.
    QTest::addColumn<QString>("accounts");    // "seed", "401", "dropped", or the JSON array to answer
    QTest::addColumn<QString>("userDetails"); // "seed" or the JSON object to answer
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<bool>>("current");
    QTest::addColumn<QStringList>("errorNotices");

    QTest::newRow("the demo user's two agencies")
        << "seed" << "seed" << QStringList{"Eventhaus Rheinland GmbH", "Spreeforum Veranstaltungen"}
        << QList<bool>{true, false} << QStringList();
    // A 401 is an answer of the service itself, so the sheet still opens, only without buttons.
    // The faults of noSheetWithoutTheServer, where the service is not reached, open no sheet at
    // all.
    QTest::newRow("list refused with 401: empty sheet, no notice")
        << "401" << "seed" << QStringList() << QList<bool>() << QStringList();
    // Sent with status 200, so it is the body that cannot be read as JSON, not the request that
    // failed.
    QTest::newRow("list unreadable: empty sheet and the notice")
        << "<html>" << "seed" << QStringList() << QList<bool>()
        << QStringList{QStringLiteral("Fehler beim laden der Accounts.")};

    const QJsonArray nameless{account("acc-1", "Eventhaus"), account("acc-2", QJsonValue::Undefined)};
    const QJsonObject firstCurrent{{"currentAccount", account("acc-1", "Eventhaus")}};
    // The second account has an id but no name for its agency, so its button falls back to a fixed
    // text and remains usable.
    QTest::newRow("agency without a name")
        << QString::fromUtf8(json(nameless)) << QString::fromUtf8(json(firstCurrent))
        << QStringList{"Eventhaus", "Agentur ohne Namen"} << QList<bool>{true, false} << QStringList();
    const QJsonArray two{account("acc-1", "Eventhaus"), account("acc-2", "Spreeforum")};
    const QJsonObject secondCurrent{{"currentAccount", account("acc-2", "Spreeforum")}};
    QTest::newRow("second account current") << QString::fromUtf8(json(two)) << QString::fromUtf8(json(secondCurrent))
                                            << QStringList{"Eventhaus", "Spreeforum"} << QList<bool>{false, true}
                                            << QStringList();
    // With the user details refused there is no current id to compare with. "acc-1" differs from
    // no id and stays white; the account that has no id itself matches and turns green.
    QTest::newRow("no user info: only an account without id counts as current")
        << QString::fromUtf8(json(QJsonArray{account("acc-1", "Eventhaus"), account(QJsonValue::Undefined, "Ohne Id")}))
        << "500" << QStringList{"Eventhaus", "Ohne Id"} << QList<bool>{false, true} << QStringList();
}

// Forces the two answers, opens the sheet and compares three things with the table: the buttons
// with their colours, the error notices, and the order of the requests.
void TestMenuPage::accountSheet()
{
    QFETCH(QString, accounts);
    QFETCH(QString, userDetails);
    QFETCH(QStringList, labels);
    QFETCH(QList<bool>, current);
    QFETCH(QStringList, errorNotices);
    DemoServer &server = m_server->server();
    // Set before the menu opens. For "seed" no branch applies and the server answers normally.
    if (accounts == QLatin1String("401"))
        server.forceResponse(kAccountsRoute, 401, R"({"error":"invalid_token"})");
    else if (accounts == QLatin1String("dropped"))
        server.dropConnection(kAccountsRoute);
    else if (accounts != QLatin1String("seed"))
        server.forceResponse(kAccountsRoute, 200, accounts.toUtf8());
    // This has to be in place before openMenu, because the footer asks for the same details as
    // soon as the menu is shown.
    if (userDetails == QLatin1String("500"))
        server.forceResponse(kUserDetailsRoute, 500, "{}");
    else if (userDetails != QLatin1String("seed"))
        server.forceResponse(kUserDetailsRoute, 200, userDetails.toUtf8());
    QVERIFY(openMenu());
    // The footer asks for the user on its own; the sheet's calls come after.
    QVERIFY(waitForFooter());
    // Drops the footer's request from the record. Otherwise the user details would come before the
    // account list in the order compared at the end.
    server.clearRequests();

    AccountSwitcher *switcher = openSheet();
    QVERIFY(switcher);

    QStringList shownLabels;
    QList<bool> shownCurrent;
    for (CustomButton *button : sheetButtons(switcher)) {
        shownLabels << button->text();
        // The colour is the only mark of the current account on the button, so it serves as the
        // value compared with the table's list of flags.
        const bool green = button->color() == AppTheme::color(AppTheme::kGreen);
        shownCurrent << green;
        // The current one is green with white text and no outline; the others white with a dark outline.
        QCOMPARE(button->textColor(), green ? QColor(Qt::white) : AppTheme::color(AppTheme::kDarkGrey));
        QCOMPARE(button->borderless(), green);
    }
    QCOMPARE(shownLabels, labels);
    QCOMPARE(shownCurrent, current);
    QStringList shownErrors;
    // Keeps only the errors, in the order they were announced, so an ordinary notice does not
    // disturb the comparison.
    for (const auto &[message, isError] : m_notices) {
        if (isError)
            shownErrors << message;
    }
    QCOMPARE(shownErrors, errorNotices);
    // The list first, then the user.
    const QList<RecordedRequest> calls = server.requests();
    QStringList order;
    // Other requests may run at the same time, for instance those of the door, so only the two
    // paths in question are kept.
    for (const RecordedRequest &call : calls) {
        if (call.path == kAccountsRoute || call.path == kUserDetailsRoute)
            order << call.path;
    }
    // Keeps the first occurrence of each path: list, list, user becomes list, user. The order of
    // the first calls is what counts.
    order.removeDuplicates(); // a dropped connection is sent again by Qt itself
    // This holds for every row, so the user is asked for even after a list that was refused or
    // unreadable.
    QCOMPARE(order, (QStringList{kAccountsRoute, kUserDetailsRoute}));
}

void TestMenuPage::noSheetWithoutTheServer_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("notice");
    // Three different faults share this text, because for the user they mean the same: the service
    // itself did not answer.
    const QString offline = QStringLiteral("Agentur kann offline nicht gewechselt werden – keine Verbindung zum Server");
    QTest::newRow("server unreachable") << "unreachable" << offline;
    QTest::newRow("connection dropped while the list loads") << "dropped" << offline;
    // The gateway does answer, but in place of the service, so this counts as no connection.
    QTest::newRow("gateway's 502 page") << "502" << offline;
    // Status 511 stands for "Network Authentication Required": the network wants a sign-in of its
    // own, and the notice says so instead of speaking of a lost connection.
    QTest::newRow("captive portal's 511")
        << "511" << QStringLiteral("Netzwerk verlangt eine Anmeldung (WLAN-Portal?) – bitte im Browser anmelden");
}

void TestMenuPage::noSheetWithoutTheServer()
{
    QFETCH(QString, fault);
    QFETCH(QString, notice);
    DemoServer &server = m_server->server();
    QVERIFY(openMenu());
    // The menu loads while all is well. The fault starts only after the footer's answer, so the
    // tap on the button is what meets it.
    QVERIFY(waitForFooter());
    server.clearRequests();
    // The names "502" and "511" are turned into the status by toInt() in the last branch, which
    // answers with an HTML page as a gateway or portal would.
    if (fault == QLatin1String("unreachable"))
        QVERIFY(server.setReachable(false));
    else if (fault == QLatin1String("dropped"))
        server.dropConnection(kAccountsRoute);
    else
        server.forceResponse(kAccountsRoute, fault.toInt(), "<html><body>Bitte anmelden</body></html>", "text/html");
    AccountSwitcher *switcher = named<AccountSwitcher>(m_menu, "AccountSwitcher");
    // When no sheet opens there is no new route to wait for. This signal marks the end of the
    // attempt, so the checks below do not run too early.
    QSignalSpy unavailable(switcher, &AccountSwitcher::choiceUnavailable);
    const int routesBefore = m_window->stack()->routeCount();

    QTest::mouseClick(switcher->findChild<CustomButton *>(QStringLiteral("accountSwitcherButton")), Qt::LeftButton);

    QTRY_COMPARE(unavailable.size(), 1);
    QVERIFY(m_window->waitForSettled());
    // One notice says why; no sheet, empty or not, and no question for the user's details.
    QCOMPARE(m_notices, (QList<QPair<QString, bool>> {{notice, true}}));
    // Each visible notice is a route itself. With one notice on screen the stack may have grown by
    // exactly one; anything more would be a sheet.
    QCOMPARE(m_window->stack()->routeCount(), routesBefore + int(m_window->notices().size()));
    for (Route *route : m_window->stack()->routes())
        QVERIFY(!qobject_cast<BottomSheetRoute *>(route));
    QVERIFY(!switcher->sheetContent());
    // The attempt ends with the failed list, unlike in accountSheet, where the user is asked for
    // afterwards.
    QVERIFY(server.requestsTo(kUserDetailsRoute).isEmpty());

    // With the server back, the same button lists the agencies.
    server.clearSwitches();
    // clearSwitches takes back the forced answers and dropped connections, this puts the server
    // back on the network. Both run for every row, whichever fault it used.
    QVERIFY(server.setReachable(true));
    QVERIFY(openSheet());
    QCOMPARE(sheetButtons(switcher).size(), 2);
}

void TestMenuPage::switchingWithRealClicks()
{
    QVERIFY(openMenu());
    AccountSwitcher *switcher = openSheet();
    QVERIFY(switcher);
    // The count with the sheet open; one less right after the tap means that the sheet alone has
    // gone.
    const int withSheet = m_window->stack()->routeCount();
    QList<CustomButton *> buttons = sheetButtons(switcher);
    QCOMPARE(buttons.size(), 2);

    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    // The sheet goes at once; the switch goes on without it.
    QCOMPARE(m_window->stack()->routeCount(), withSheet - 1);
    // The request leaves some time after the sheet has closed, hence the polling, whereas the
    // route count above is compared at once.
    QTRY_COMPARE(m_server->server().requestsTo(kSelectRoute).size(), 1);
    QVERIFY(m_window->waitForSettled());

    // Opening the sheet again asks the server for the accounts anew, so the green button shows
    // what the server now holds as current.
    switcher = openSheet();
    QVERIFY(switcher);
    buttons = sheetButtons(switcher);
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0)->color(), QColor(Qt::white));
    QCOMPARE(buttons.at(1)->color(), AppTheme::color(AppTheme::kGreen));
    QVERIFY(m_notices.isEmpty()); // no success notice
}

void TestMenuPage::refusedSwitchIsReportedAfterTheSheetClosed()
{
    m_server->server().forceResponse(kSelectRoute, 403, R"({"errorType":"FORBIDDEN"})");
    QVERIFY(openMenu());
    AccountSwitcher *switcher = openSheet();
    QVERIFY(switcher);
    const int withSheet = m_window->stack()->routeCount();
    const LogTail log;

    QTest::mouseClick(sheetButtons(switcher).at(1), Qt::LeftButton);

    // The sheet closes before the answer is known. That is why the refusal can only be told by a
    // notice and not in the sheet.
    QCOMPARE(m_window->stack()->routeCount(), withSheet - 1);
    QTRY_VERIFY(m_notices.contains({QStringLiteral("Fehler beim wechseln des Accounts."), true}));
    // Compared without waiting: once the notice is there, the line has to be in the log already.
    QVERIFY(log.text().contains(QStringLiteral("[INFO]: [AccountService]: Error: Failed to switch account!")));
}

void TestMenuPage::accountWithoutIdKeepsTheSheetOpen()
{
    // The account without an id comes first, the usable one second, so one open sheet serves both
    // taps.
    const QJsonArray accounts{account(QJsonValue::Undefined, "Ohne Id"), account("acc-2", "Spreeforum")};
    m_server->server().forceResponse(kAccountsRoute, 200, json(accounts));
    // These accounts are made up here and not taken from the server's own data, so the answer to
    // the switch is supplied as well.
    m_server->server().forceResponse(kSelectRoute, 200, "{}");
    QVERIFY(openMenu());
    AccountSwitcher *switcher = openSheet();
    QVERIFY(switcher);
    const int withSheet = m_window->stack()->routeCount();
    // Remembered as a widget, because the notice that follows changes the route count and the
    // stack has to be asked for this very sheet.
    QWidget *sheet = switcher->sheetContent();

    QTest::mouseClick(sheetButtons(switcher).at(0), Qt::LeftButton);
    QTRY_VERIFY(m_notices.contains({QStringLiteral("Keine AgenturId gefunden!"), true}));
    // Without an id there is nothing to put into the path, so no request may leave the app.
    QVERIFY(m_server->server().requestsTo(kSelectRoute).isEmpty());
    QVERIFY(m_window->stack()->routeCount() > withSheet - 1);
    QVERIFY(m_window->stack()->routeHolding(sheet));

    // With the notice still above it, another account closes the sheet itself.
    QTest::mouseClick(sheetButtons(switcher).at(1), Qt::LeftButton);
    QTRY_COMPARE(m_server->server().requestsTo(kSelectRoute).size(), 1);
    // At this moment the notice lies on top of the sheet. The sheet itself has to go, and the next
    // line makes sure the notice was not taken away in its place.
    QVERIFY(!m_window->stack()->routeHolding(sheet));
    QVERIFY(!m_window->notices().isEmpty());
}

void TestMenuPage::footerNamesVersionUserAgencyAndServer()
{
    QVERIFY(openMenu());
    AppInfoFooter *footer = named<AppInfoFooter>(m_menu, "appInfoFooter");
    QVERIFY(footer);
    QVERIFY(waitForFooter());

    QCOMPARE(footer->versionText(), QString::fromUtf8(AppConfig::appVersion));
    QVERIFY(!footer->versionText().isEmpty());
    QCOMPARE(footer->userText(), QStringLiteral("Lea Hoffmann"));
    QCOMPARE(footer->agencyText(), QStringLiteral("Eventhaus Rheinland GmbH"));
    // The server's address is known to the app; only user and agency come from the answer that
    // waitForFooter awaits.
    QCOMPARE(footer->serverText(), m_server->baseUrl());
    QVERIFY(m_notices.isEmpty());

    // Small grey plain-text lines below the logout button, in this order.
    const QList<QLabel *> lines = footer->findChildren<QLabel *>();
    QCOMPARE(lines.size(), 4);
    QStringList texts;
    // Starts below zero so that a first line at y 0 passes the check for growing positions.
    int previousY = -1;
    for (QLabel *line : lines) {
        texts << line->text();
        // Plain text matters because names come from the server: markup in them is shown as typed
        // and not interpreted.
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QCOMPARE(line->palette().color(QPalette::WindowText), AppTheme::color(AppTheme::kGrey));
        // QFont reports -1 as pixel size when the size was set in points, so the first half makes
        // sure the upper limit is compared with a real value.
        QVERIFY(line->font().pixelSize() > 0 && line->font().pixelSize() < 14); // smaller than the entries
        QVERIFY(line->isVisibleTo(m_menu));
        QVERIFY(line->y() > previousY);
        previousY = line->y();
    }
    QCOMPARE(texts, (QStringList{"Version: " + QString::fromUtf8(AppConfig::appVersion), "Benutzer: Lea Hoffmann",
                                 "Agentur: Eventhaus Rheinland GmbH", "Server: " + m_server->baseUrl()}));
    auto *logout = m_menu->findChild<CustomButton *>(QStringLiteral("logoutButton"));
    // The two may have different parents, so both are mapped into the menu: the lower edge of the
    // button must not lie below the upper edge of the footer.
    QVERIFY(logout->mapTo(m_menu, QPoint(0, logout->height())).y() <= footer->mapTo(m_menu, QPoint()).y());
}

void TestMenuPage::footerWithoutUserDetails_data()
{
    QTest::addColumn<QString>("answer"); // "dropped", a status, or a JSON object answered with 200
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("agency");

    const QString unknown = AppInfoFooter::kUnknown;
    // The first four rows fail in different ways and have the same result: both lines show the
    // placeholder.
    QTest::newRow("token refused") << "401" << unknown << unknown;
    QTest::newRow("server error") << "500" << unknown << unknown;
    QTest::newRow("connection dropped") << "dropped" << unknown << unknown;
    QTest::newRow("not JSON") << "<html>" << unknown << unknown;
    // Without a first and last name the account's id takes the user's place.
    QTest::newRow("account without names")
        << R"({"currentAccount":{"id":"acc-7","agency":{"displayName":"Eventhaus"}}})" << "acc-7" << "Eventhaus";
    // A last name of a single space adds nothing: "Lea" and " " give "Lea" without a space at the
    // end. The agency exists but has no name, so it is shown as unknown.
    QTest::newRow("agency without a name")
        << R"({"currentAccount":{"id":"acc-7","firstName":"Lea","lastName":" ","agency":{}}})" << "Lea" << unknown;
    // The object is split into two adjacent literals that the language joins into one. First and
    // last name are put together with a space, and the tags have to come out unchanged.
    QTest::newRow("markup stays text") << R"({"currentAccount":{"firstName":"<b>Lea</b>","lastName":"<img src=x>",)"
                                          R"("agency":{"displayName":"<i>A</i>"}}})"
                                       << "<b>Lea</b> <img src=x>" << "<i>A</i>";
}

void TestMenuPage::footerWithoutUserDetails()
{
    QFETCH(QString, answer);
    QFETCH(QString, user);
    QFETCH(QString, agency);
    DemoServer &server = m_server->server();
    bool isStatus = false;
    // toInt() reports through isStatus whether the text was a number: "401" gives 401 and true,
    // while "dropped" and the JSON texts give false and are told apart by the branches below.
    const int status = answer.toInt(&isStatus);
    if (answer == QLatin1String("dropped"))
        server.dropConnection(kUserDetailsRoute);
    else if (isStatus)
        server.forceResponse(kUserDetailsRoute, status, "{}");
    else
        server.forceResponse(kUserDetailsRoute, 200, answer.toUtf8());

    // The footer sends its request as soon as the menu opens, so the answer has to be arranged
    // before this.
    QVERIFY(openMenu());
    QVERIFY(waitForFooter());

    AppInfoFooter *footer = named<AppInfoFooter>(m_menu, "appInfoFooter");
    QCOMPARE(footer->userText(), user);
    QCOMPARE(footer->agencyText(), agency);
    // Version and server do not depend on the answer; nothing pops up.
    QCOMPARE(footer->versionText(), QString::fromUtf8(AppConfig::appVersion));
    QCOMPARE(footer->serverText(), m_server->baseUrl());
    // A notice might come slightly after the footer's text has changed. The short wait gives it
    // time to appear before the list is found empty.
    QTest::qWait(50);
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(m_window->stack()->routeNames().last(), QStringLiteral("/menu"));
}

void TestMenuPage::footerFollowsASwitchedAccount()
{
    QVERIFY(openMenu());
    QVERIFY(waitForFooter());
    AccountSwitcher *switcher = openSheet();
    QVERIFY(switcher);
    AppInfoFooter *footer = named<AppInfoFooter>(m_menu, "appInfoFooter");
    QCOMPARE(footer->agencyText(), QStringLiteral("Eventhaus Rheinland GmbH"));
    // Installed after the first load has ended, so it counts only the reload that the switch
    // brings about.
    QSignalSpy reloaded(footer, &AppInfoFooter::loaded);
    QTest::mouseClick(sheetButtons(switcher).at(1), Qt::LeftButton);
    QTRY_COMPARE(m_server->server().requestsTo(kSelectRoute).size(), 1);
    QVERIFY(m_window->waitForSettled());

    // The menu still shown names the new agency once the server has switched.
    QTRY_COMPARE(reloaded.size(), 1);
    QCOMPARE(footer->agencyText(), QStringLiteral("Spreeforum Veranstaltungen"));
    QCOMPARE(footer->userText(), QStringLiteral("Lea Hoffmann"));
    // Asked after the switch was answered, not before (the door's list of
    // the new agency is fetched meanwhile too).
    const QList<RecordedRequest> calls = m_server->server().requests();
    // -1 means not found. The loop notes the position of the switch and then the last request for
    // the user after it. In a record of user, accounts, user, switch, search, user the results are
    // 3 and 5; without a request after the switch askedAfter stays at -1 and the last check fails.
    qsizetype selected = -1;
    qsizetype askedAfter = -1;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls[i].path.startsWith(QStringLiteral("auth/select/")))
            selected = i;
        else if (calls[i].path == kUserDetailsRoute && selected >= 0)
            askedAfter = i;
    }
    QVERIFY(selected >= 0);
    QVERIFY(askedAfter > selected);

    // The next menu asks the server again and names the new agency.
    m_window->topNavbar()->onMorePressed();
    QVERIFY(m_window->waitForSettled());
    // m_menu still pointed to the earlier page, whose footer had already been updated. Only the
    // new page shows that a fresh menu asks again.
    m_menu = m_window->topPage<MenuPage>();
    QVERIFY(m_menu);
    QVERIFY(waitForFooter());
    QCOMPARE(named<AppInfoFooter>(m_menu, "appInfoFooter")->agencyText(), QStringLiteral("Spreeforum Veranstaltungen"));
    QCOMPARE(named<AppInfoFooter>(m_menu, "appInfoFooter")->userText(), QStringLiteral("Lea Hoffmann"));
}

void TestMenuPage::offlineRefreshEntryOnlyInAutomaticMode_data()
{
    QTest::addColumn<QString>("stored"); // "offline_mode" as stored; empty: not stored
    QTest::addColumn<bool>("shown");

    // The row appears for the stored text "auto" alone; each other case, a text nobody knows
    // included, leaves the menu without it.
    QTest::newRow("never set") << QString() << false;
    QTest::newRow("off") << "off" << false;
    QTest::newRow("Bei Verbindungsausfall") << "auto" << true;
    QTest::newRow("unknown text counts as off") << "immer" << false;
}

void TestMenuPage::offlineRefreshEntryOnlyInAutomaticMode()
{
    QFETCH(QString, stored);
    QFETCH(bool, shown);
    // The rest of the start is the same for all rows, so a setting that was never stored is tested
    // by writing nothing.
    if (!stored.isEmpty())
        PreferencesStore::instance().setString(QStringLiteral("offline_mode"), stored);
    QVERIFY(openMenu());

    OfflineMenuSection *section = m_menu->offlineSection();
    QVERIFY(section);
    MenuEntry *refresh = section->refreshEntry();
    QCOMPARE(refresh->isVisibleTo(m_menu), shown);
    // Nothing else to show: without the row the section takes no room.
    QCOMPARE(section->isVisibleTo(m_menu), shown);
    QVERIFY(!section->incompleteNotice()->isVisibleTo(m_menu));
    QVERIFY(!section->conflictsBox()->isVisibleTo(m_menu));
    // The fixed rows stay as they are.
    const QList<MenuEntry *> entries = m_menu->entries();
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries.at(0)->title(), QStringLiteral("Checkin-Einstellungen"));
    QCOMPARE(entries.at(1)->title(), QStringLiteral("Events verwalten"));
    // The position of a hidden row says nothing, so the checks of text and place below are for the
    // automatic mode only.
    if (!shown)
        return;
    QCOMPARE(refresh->title(), QStringLiteral("Offline-Liste aktualisieren"));
    QCOMPARE(refresh->titleColor(), AppTheme::color(AppTheme::kGreen));
    QVERIFY(MaterialIcon::has(refresh->iconName()));
    // Right below the door's settings, above the links.
    QWidget *body = entries.first()->parentWidget();
    // The refresh row lies inside the offline section, so its position is mapped into the parent
    // of the fixed rows. The next two lines allow no gap: with the first row at y 0 and 64 high,
    // the refresh row starts at 64 and the second fixed row at 64 plus its height.
    const int refreshY = refresh->mapTo(body, QPoint()).y();
    QCOMPARE(refreshY, entries.at(0)->y() + entries.at(0)->height());
    QCOMPARE(entries.at(1)->y(), refreshY + refresh->height());
}

void TestMenuPage::offlineRefreshEntryTapRefreshesTheList()
{
    // The first fetch after the sign-in fails: the row says so.
    DemoServer &server = m_server->server();
    // Forced before the window opens, since the list is fetched without any tap once the window is
    // up in this mode.
    server.forceResponse(kEventSearchRoute, 500, R"({"errorType":"INTERNAL_ERROR","errorMessage":"Wartung"})");
    storeOfflineMode(true);
    QVERIFY(openMenu());
    // Waits for the failure, not for a list: a plain wait for a stand would run into its time
    // limit here.
    QVERIFY(waitForListRefreshed(true));
    MenuEntry *refresh = m_menu->offlineSection()->refreshEntry();
    QCOMPARE(refresh->subtitle(), QStringLiteral("Noch nicht geladen"));
    QCOMPARE(refresh->note(), QStringLiteral("Nicht aktualisiert: ") + door().refreshFailure());
    QCOMPARE(refresh->noteColor(), AppTheme::color(AppTheme::kRed));
    // Kept to show later that the note takes up room only while there is one.
    const int heightWithNote = refresh->height();

    // The service answers again (a little slowly); a tap fetches the list.
    server.clearSwitches();
    // Without the delay the loading text could come and go between two looks of the polling check
    // below.
    server.setDelay(kEventSearchRoute, 300);
    // The failed fetch has been recorded already, so the tap is measured by the difference: one
    // tap, one more search for events.
    const int searchesBefore = int(server.requestsTo(kEventSearchRoute).size());
    const QDateTime tapped = QDateTime::currentDateTime();
    QTest::mouseClick(refresh, Qt::LeftButton);

    QTRY_COMPARE(refresh->subtitle(), QStringLiteral("Wird geladen …"));
    QVERIFY(refresh->note().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(refresh->subtitle().startsWith(QStringLiteral("Stand ")), 15000);
    QVERIFY(refresh->note().isEmpty());
    QVERIFY(refresh->height() < heightWithNote);
    QCOMPARE(server.requestsTo(kEventSearchRoute).size(), searchesBefore + 1);
    QVERIFY(!server.requestsTo(kGuestSearchRoute).isEmpty());

    const std::optional<QDateTime> stand = door().listStand();
    QVERIFY(stand);
    // The stand has to belong to the fetch after the tap, with a tolerance of one millisecond; an
    // older one is turned down.
    QVERIFY(*stand >= tapped.addMSecs(-1));
    const QList<OfflineEvent> events = door().events();
    // More than one event, and below more than one guest but fewer than 1000, keep the expected
    // text simple: both nouns are plural and the number needs no thousands dot, which arg() would
    // not write. The other forms are covered by offlineListStandText.
    QVERIFY(events.size() > 1);
    qint64 guests = 0;
    for (const OfflineEvent &event : events)
        guests += event.kept;
    QVERIFY(guests > 1 && guests < 1000);
    QCOMPARE(refresh->subtitle(),
             QStringLiteral("Stand %1 · %2 Events · %3 Gäste")
                 .arg(stand->toString(QStringLiteral("HH:mm")))
                 .arg(events.size())
                 .arg(guests));
    QVERIFY(!m_menu->offlineSection()->incompleteNotice()->isVisibleTo(m_menu));
}

void TestMenuPage::offlineListStandText_data()
{
    QTest::addColumn<QDateTime>("stand");
    QTest::addColumn<QList<qint64>>("kept"); // per event
    QTest::addColumn<QString>("text");

    const QDate today(2026, 12, 16);
    // The guests of all events are added up: 1200 + 34 = 1234, written as "1.234".
    QTest::newRow("thousands with a dot") << QDateTime(today, QTime(19, 42)) << QList<qint64> {1200, 34}
                                          << QStringLiteral("Stand 19:42 · 2 Events · 1.234 Gäste");
    // Hour and minute have two digits, so 8:05 becomes "08:05", and both nouns turn to the
    // singular at one.
    QTest::newRow("one of each") << QDateTime(today, QTime(8, 5)) << QList<qint64> {1}
                                 << QStringLiteral("Stand 08:05 · 1 Event · 1 Gast");
    // The day before December 16 is added as "(15.12.)", because the time alone would look like
    // today's. Zero guests take the plural.
    QTest::newRow("a list of yesterday names its date")
        << QDateTime(today.addDays(-1), QTime(23, 59)) << QList<qint64> {0}
        << QStringLiteral("Stand 23:59 (15.12.) · 1 Event · 0 Gäste");
}

void TestMenuPage::offlineListStandText()
{
    QFETCH(QDateTime, stand);
    QFETCH(QList<qint64>, kept);
    QFETCH(QString, text);
    QList<OfflineEvent> events;
    for (qint64 count : kept) {
        OfflineEvent event;
        event.kept = count;
        event.total = count;
        events << event;
    }
    // The present moment is handed in instead of read from the clock, so the rows with and without
    // a date give the same text on any day. No window is needed for this.
    const QDateTime now(QDate(2026, 12, 16), QTime(20, 0));
    QCOMPARE(OfflineMenuSection::listStandText(stand, events, now), text);
}

void TestMenuPage::incompleteListIsNamed_data()
{
    QTest::addColumn<int>("largeEventExtra"); // registrations beyond the large event's 9,999; -1: no large event
    QTest::addColumn<bool>("sendsPaging");    // the search answers say "paging" (with "total")
    QTest::addColumn<QStringList>("lines");

    const QString large = QStringLiteral("Stadtfest Köln (Großveranstaltung)");
    // Used wherever the real number is not known: the line then says only that some guests may be
    // left out.
    const QString unknown = large + QStringLiteral(" (9.999 Gäste, vielleicht nicht alle)");
    QTest::newRow("every registration fits") << -1 << true << QStringList();
    QTest::newRow("every registration fits, no paging") << -1 << false << QStringList();
    // A full page may have left some out, whatever its paging says.
    QTest::newRow("9,999 fill the page") << 0 << true << QStringList {unknown};
    QTest::newRow("9,999 fill the page, no paging") << 0 << false << QStringList {unknown};
    // The extras are added to 9,999: one more makes 10,000 and 2001 more make 12,000. These totals
    // reach the app through "paging"; without it the same data can only give the vaguer line.
    QTest::newRow("one registration more than the page")
        << 1 << true << QStringList {large + " (9.999 von 10.000 Gästen)"};
    QTest::newRow("one more, no paging") << 1 << false << QStringList {unknown};
    QTest::newRow("two thousand more") << 2001 << true << QStringList {large + " (9.999 von 12.000 Gästen)"};
    QTest::newRow("two thousand more, no paging") << 2001 << false << QStringList {unknown};
}

void TestMenuPage::incompleteListIsNamed()
{
    QFETCH(int, largeEventExtra);
    QFETCH(bool, sendsPaging);
    QFETCH(QStringList, lines);
    DemoServer &server = m_server->server();
    // This and the registrations below have to be in place before openWindowWithList, which
    // fetches the list the test looks at.
    if (!sendsPaging)
        server.leaveOutMember(kGuestSearchRoute, QStringLiteral("paging"));
    if (largeEventExtra >= 0) {
        server.addLargeEvent();
        // One registration serves as the pattern for all extras. Only the id changes, so that each
        // copy counts as a registration of its own.
        const QJsonObject base = server.visitor(SeedData::emailOnly);
        for (int i = 0; i < largeEventExtra; ++i) {
            QJsonObject extra = base;
            extra.insert(QStringLiteral("visitorId"), QStringLiteral("v-stadtfest-extra-%1").arg(i));
            server.putVisitor(extra, QStringLiteral("ev-stadtfest"));
        }
    }
    // Fetches a list with up to 12,000 registrations of one event for the largest rows, within the
    // time limit of waitForListRefreshed.
    QVERIFY(openWindowWithList());
    QVERIFY(openMenuPage());

    OfflineMenuSection *section = m_menu->offlineSection();
    QCOMPARE(section->incompleteLines(), lines);
    QWidget *notice = section->incompleteNotice();
    // Checks both directions: the notice is there when lines are expected and takes no room when
    // none are.
    QCOMPARE(notice->isVisibleTo(m_menu), !lines.isEmpty());
    if (lines.isEmpty())
        return;
    auto *heading = notice->findChild<QLabel *>(QStringLiteral("heading"));
    QCOMPARE(heading->text(), QStringLiteral("Offline-Liste unvollständig"));
    QCOMPARE(heading->palette().color(QPalette::WindowText), AppTheme::color(AppTheme::kAmber));
    // The event's name is the server's text: shown as it is.
    auto *text = notice->findChild<QLabel *>(QStringLiteral("offlineIncompleteText"));
    QCOMPARE(text->text(), lines.join(QLatin1Char('\n')));
    QCOMPARE(text->textFormat(), Qt::PlainText);
    // The refresh row counts what the list holds, not what the server has.
    qint64 kept = 0;
    // The sum over what is kept per event is worked out here independently. The German locale then
    // writes it with the thousands dot, as the row does.
    for (const OfflineEvent &event : door().events())
        kept += event.kept;
    QVERIFY(section->refreshEntry()->subtitle().endsWith(
        QStringLiteral(" · ") + QLocale(QLocale::German, QLocale::Germany).toString(kept) + QStringLiteral(" Gäste")));
    // Below the refresh row, above the links.
    QWidget *body = m_menu->entries().first()->parentWidget();
    // Mapped into the parent of the fixed rows, as the notice lies inside the offline section. It
    // must end above the second fixed row.
    const int noticeY = notice->mapTo(body, QPoint()).y();
    QVERIFY(noticeY > section->refreshEntry()->mapTo(body, QPoint()).y());
    QVERIFY(noticeY + notice->height() < m_menu->entries().at(1)->y());
}

void TestMenuPage::conflictsAreListed_data()
{
    // names and messages are compared by position, so they follow the order of the admissions.
    QTest::addColumn<QStringList>("admitted"); // offline check-ins, in this order
    QTest::addColumn<QStringList>("otherDoor"); // of these, checked in at another door before the queue goes
    QTest::addColumn<bool>("modeOffFirst"); // "Offline-Betrieb" turned off before the queue goes
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("messages");

    const QString disabled = QStringLiteral("Der Check-in ist für diese Veranstaltung deaktiviert.");
    // The same guest is in both lists: admitted offline first, then let in by another door while
    // this one was away. The server turns the late entry down, and its text is shown.
    QTest::newRow("came in at another door meanwhile")
        << QStringList {SeedData::freshWithTwoEscorts} << QStringList {SeedData::freshWithTwoEscorts} << false
        << QStringList {QStringLiteral("Anna Schmidt")}
        << QStringList {QStringLiteral("Anna Schmidt ist bereits eingecheckt.")};
    // The door admits from the local list although the event has check-in turned off; the refusal
    // comes only when the queue is sent.
    QTest::newRow("check-in disabled for the event")
        << QStringList {SeedData::checkinDisabledVisitor} << QStringList() << false
        << QStringList {QStringLiteral("Monika Meyer")} << QStringList {disabled};
    // The test itself puts "v-1991" and "v-1992" on the server, so both ids exist only here.
    QTest::newRow("registration without a name")
        << QStringList {QStringLiteral("v-1991")} << QStringList() << false
        << QStringList {QStringLiteral("Gast ohne Name")} << QStringList {disabled};
    QTest::newRow("markup in a name stays text")
        << QStringList {QStringLiteral("v-1992")} << QStringList() << false
        << QStringList {QStringLiteral("<b>Fett</b> <img src=x>")} << QStringList {disabled};
    // Monika Meyer is admitted before Anna Schmidt and has to stay first. Turning the mode off
    // stops neither the sending nor the list of conflicts, it only hides the refresh row.
    QTest::newRow("oldest first, also with the mode turned off")
        << QStringList {SeedData::checkinDisabledVisitor, SeedData::freshWithTwoEscorts}
        << QStringList {SeedData::freshWithTwoEscorts} << true
        << QStringList {QStringLiteral("Monika Meyer"), QStringLiteral("Anna Schmidt")}
        << QStringList {disabled, QStringLiteral("Anna Schmidt ist bereits eingecheckt.")};
}

void TestMenuPage::conflictsAreListed()
{
    QFETCH(QStringList, admitted);
    QFETCH(QStringList, otherDoor);
    QFETCH(bool, modeOffFirst);
    QFETCH(QStringList, names);
    QFETCH(QStringList, messages);
    // Two registrations of the event whose check-in is disabled, one without
    // any name or address, one with markup in its names.
    DemoServer &server = m_server->server();
    // A copy of an existing registration of that event, so everything but the removed keys stays
    // as the server would send it.
    QJsonObject nameless = server.visitor(SeedData::checkinDisabledVisitor);
    nameless.insert(QStringLiteral("visitorId"), QStringLiteral("v-1991"));
    for (const char *key : {"firstName", "lastName", "email", "salutation", "company"})
        nameless.remove(QLatin1String(key));
    nameless.insert(QStringLiteral("escortPersons"), QJsonArray());
    server.putVisitor(nameless, SeedData::checkinDisabledEventId);
    // Starts from the nameless copy, so the two name fields set below are all there is to show for
    // this guest.
    QJsonObject markup = nameless;
    markup.insert(QStringLiteral("visitorId"), QStringLiteral("v-1992"));
    markup.insert(QStringLiteral("firstName"), QStringLiteral("<b>Fett</b>"));
    markup.insert(QStringLiteral("lastName"), QStringLiteral("<img src=x>"));
    server.putVisitor(markup, SeedData::checkinDisabledEventId);
    // With the main guest only, each scan makes one entry, for registrations with escorts too.
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.mainGuestOnly"));
    // No probe while the server is away: the first attempt to send reaches
    // the server (an attempt without an answer is confirmed by a read
    // later, and a guest already inside then counts as sent).
    OfflineDoor::setIntervalsForTests(60 * 60 * 1000, 60 * 60 * 1000);
    QVERIFY(openWindowWithList());
    QVERIFY(admitWhileServerGone(admitted));
    // Taken while the entries still wait: the times compared further down come from here, after
    // the queue has been sent.
    const QList<QueuedCheckIn> entries = door().queue().waiting(door().owner());
    QCOMPARE(entries.size(), admitted.size());
    QVERIFY(openMenuPage());
    OfflineMenuSection *section = m_menu->offlineSection();
    QVERIFY(!section->conflictsBox()->isVisibleTo(m_menu));

    // Meanwhile another door lets the same guests in.
    for (const QString &visitorId : otherDoor)
        QCOMPARE(server.state().checkInOut(visitorId, mainGuestCheckIn(), QString()).status, 200);
    // Done through OfflineSettings because the window is already open and has read the stored
    // mode.
    if (modeOffFirst)
        OfflineSettings::instance().setMode(OfflineMode::Off);
    // The server comes back; the app's next call finds it, and the door
    // sends its queue. The menu on screen follows.
    QVERIFY(server.setReachable(true));
    Async::waitFor(locate<EventService>().getEvents());

    // The sending starts in the background after the call above, so the rows are awaited here.
    QTRY_COMPARE(section->conflictRows().size(), names.size());
    QVERIFY(section->conflictsBox()->isVisibleTo(m_menu));
    QCOMPARE(section->refreshEntry()->isVisibleTo(m_menu), !modeOffFirst);
    auto *heading = section->conflictsBox()->findChild<QLabel *>(QStringLiteral("heading"));
    QCOMPARE(heading->text(), QStringLiteral("Konflikte"));
    QCOMPARE(heading->palette().color(QPalette::WindowText), AppTheme::color(AppTheme::kRed));
    for (int i = 0; i < names.size(); ++i) {
        QWidget *row = section->conflictRows().at(i);
        auto *name = row->findChild<QLabel *>(QStringLiteral("conflictGuest"));
        auto *time = row->findChild<QLabel *>(QStringLiteral("conflictTime"));
        auto *message = row->findChild<QLabel *>(QStringLiteral("conflictMessage"));
        QCOMPARE(name->text(), names.at(i));
        // The time shown is that of the check-in at the door, not the moment when the server
        // refused it.
        QCOMPARE(time->text(),
                 QDateTime::fromMSecsSinceEpoch(entries.at(i).createdAt).toString(QStringLiteral("HH:mm")));
        QCOMPARE(message->text(), messages.at(i));
        QCOMPARE(message->palette().color(QPalette::WindowText), AppTheme::color(AppTheme::kRed));
        for (QLabel *label : {name, time, message})
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // A row put into a shown box shows on the next turn of the event loop.
        QTRY_VERIFY(row->isVisibleTo(m_menu));
    }
    // Oldest first, below the refresh row and above the links.
    QWidget *body = m_menu->entries().first()->parentWidget();
    // Each row is mapped into one common widget before comparing, so the result does not depend on
    // how the rows are nested.
    for (int i = 1; i < names.size(); ++i)
        QVERIFY(section->conflictRows().at(i)->mapTo(body, QPoint()).y()
                > section->conflictRows().at(i - 1)->mapTo(body, QPoint()).y());
    const QWidget *box = section->conflictsBox();
    QVERIFY(box->mapTo(body, QPoint()).y() + box->height() < m_menu->entries().at(1)->y());

    // A menu opened afterwards shows the same (the door's notice of the
    // conflict may still lie above the page).
    CustomNavbar *navbar = nullptr;
    // Notices are routes too, but no pages, and are passed over. Each page replaces the one found
    // before, so the last page of the stack remains, which is the menu.
    for (Route *route : m_window->stack()->routes()) {
        if (route->isPage())
            navbar = qobject_cast<CustomNavbar *>(route->view());
    }
    QVERIFY(navbar);
    navbar->onMorePressed();
    QVERIFY(m_window->waitForSettled());
    // The new page has to build the rows from what the door has stored; the earlier page had
    // followed the change while open.
    m_menu = m_window->topPage<MenuPage>();
    QVERIFY(m_menu);
    QCOMPARE(m_menu->offlineSection()->conflictRows().size(), names.size());
    auto *firstName =
        m_menu->offlineSection()->conflictRows().first()->findChild<QLabel *>(QStringLiteral("conflictGuest"));
    QCOMPARE(firstName->text(), names.first());
}

void TestMenuPage::logoutWithWaitingCheckInsAsks_data()
{
    QTest::addColumn<QStringList>("admitted");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("leave"); // "Trotzdem abmelden", else "Warten"
    QTest::addColumn<bool>("twice"); // the second click of a double click follows at once

    // One and three entries are used because the title has a singular and a plural form.
    const QStringList one {SeedData::freshWithTwoEscorts};
    const QStringList three {SeedData::freshWithTwoEscorts, SeedData::lastNameOnly, SeedData::emailOnly};
    QTest::newRow("one waits, Warten") << one << "1 Check-in noch nicht übertragen" << false << false;
    QTest::newRow("three wait, Trotzdem abmelden") << three << "3 Check-ins noch nicht übertragen" << true << false;
    // The second click of the pair arrives when the first has already closed the question, so it
    // may hit the menu beneath or the page that follows. It must not trigger anything there.
    QTest::newRow("double click on Warten") << one << "1 Check-in noch nicht übertragen" << false << true;
    QTest::newRow("double click on Trotzdem abmelden") << three << "3 Check-ins noch nicht übertragen" << true << true;
}

void TestMenuPage::logoutWithWaitingCheckInsAsks()
{
    QFETCH(QStringList, admitted);
    QFETCH(QString, title);
    QFETCH(bool, leave);
    QFETCH(bool, twice);
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.mainGuestOnly"));
    QVERIFY(openWindowWithList());
    QVERIFY(admitWhileServerGone(admitted));
    // Remembered while signed in: after the logout the queue is asked for this account by its
    // owner text.
    const QString owner = door().owner();
    QCOMPARE(door().waitingCount(), admitted.size());
    QVERIFY(openMenuPage());
    // The offline admissions may have left notices. Emptied here, the list shows only what the
    // logout causes.
    m_notices.clear();

    QTest::mouseClick(m_menu->findChild<CustomButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    PendingCheckInsQuestion *question = openQuestion(*m_window);
    QVERIFY(question);
    QCOMPARE(question->title(), title);
    QCOMPARE(question->message(),
             QStringLiteral("Sie werden übertragen, sobald der Server erreichbar ist. Abgemeldet bleiben sie "
                            "gespeichert und werden bei der nächsten Anmeldung dieses Kontos übertragen."));
    QCOMPARE(named<CustomButton>(question, "waitButton")->text(), QStringLiteral("Warten"));
    QCOMPARE(named<CustomButton>(question, "leaveButton")->text(), QStringLiteral("Trotzdem abmelden"));
    QVERIFY(question->isVisible());
    // Nothing has happened yet.
    QCOMPARE(m_window->topPage<MenuPage>(), m_menu);
    // The tap on logout has only asked so far: no notice, the same page, and all entries still
    // waiting.
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(door().waitingCount(), admitted.size());

    // Clicked through the window, as a finger would: a second click lands on
    // whatever is at that place by then.
    CustomButton *button =
        leave ? named<CustomButton>(question, "leaveButton") : named<CustomButton>(question, "waitButton");
    // The events go to the native window and not to a widget, so Qt itself decides which widget
    // lies under the point at each click.
    QWindow *window = m_window->widget()->windowHandle();
    // Worked out before the first click, because the button may be gone by the second.
    const QPoint at = button->mapTo(m_window->widget(), button->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    // Nothing is awaited between the two clicks, so the second one comes while the question is
    // still closing.
    if (twice)
        QTest::mouseClick(window, Qt::LeftButton, {}, at);

    DemoServer &server = m_server->server();
    if (leave) {
        QTRY_VERIFY(m_window->waitForStack() && m_window->topPage<LoginPage>());
        // Exactly one: a second click that reached the logout again would announce it twice.
        QTRY_COMPARE(m_notices.count({QStringLiteral("Erfolgreich ausgelogt."), false}), 1);
        AuthTokenService tokens;
        QVERIFY(Async::waitFor(tokens.getAuthToken()).accessToken.isEmpty());
        // The entries wait in the queue's file for the next sign-in of this
        // account; nobody sends them when the server comes back.
        server.clearRequests();
        QVERIFY(server.setReachable(true));
        // Long enough for more than two rounds of the 200 ms interval set in init, so a door still
        // sending would have been noticed.
        QTest::qWait(500);
        QVERIFY(server.requestsTo(kCheckInOutRoute).isEmpty());
        // A queue object made just for this count, apart from the one the door uses, asked with
        // the owner from before the logout.
        QCOMPARE(CheckInQueue().waitingCount(owner), admitted.size());
        // Counted again after the wait, in case a late second logout had been set off by the
        // double click.
        QCOMPARE(m_notices.count({QStringLiteral("Erfolgreich ausgelogt."), false}), 1);
        return;
    }
    // Warten: the question goes, the sign-in and the entries stay.
    QVERIFY(m_window->waitForSettled());
    QVERIFY(!openQuestion(*m_window));
    QCOMPARE(m_window->stack()->routeNames(), (QStringList {"/", "/menu"}));
    QCOMPARE(m_window->topPage<MenuPage>(), m_menu);
    QCOMPARE(door().waitingCount(), admitted.size());
    AuthTokenService tokens;
    // The token has to be there still: whoever chooses to wait stays signed in.
    QVERIFY(!Async::waitFor(tokens.getAuthToken()).accessToken.isEmpty());
    // As the question said: sent once the server is back.
    server.clearRequests();
    QVERIFY(server.setReachable(true));
    // No call is made to wake the door; it finds the server by its own check every 200 ms and
    // empties the queue.
    QTRY_COMPARE(door().waitingCount(), 0);
    // One request per entry: none is sent twice and none is merged with another.
    QCOMPARE(server.requestsTo(kCheckInOutRoute).size(), admitted.size());
    QVERIFY(!m_notices.contains({QStringLiteral("Erfolgreich ausgelogt."), false}));
    // Only the first route name is compared, because notices may lie above the pages by now.
    QCOMPARE(m_window->stack()->routeNames().first(), QStringLiteral("/"));
    QCOMPARE(m_window->topPage<MenuPage>(), m_menu);
}

void TestMenuPage::logoutWithAnUnreadableQueueAsks()
{
    // A queue file that is no database: what waits in it is unknown.
    const QString queuePath = CheckInQueue::defaultPath();
    // The folder may not exist yet, as no queue has been opened in this test, and QFile does not
    // create folders.
    QVERIFY(QDir().mkpath(QFileInfo(queuePath).absolutePath()));
    QFile garbage(queuePath);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // A file with content that has no valid structure, which is different from a queue that is
    // empty or was never made.
    garbage.write(QByteArray(8192, 'x'));
    // Closed before the window opens, so the door finds all the bytes on disk.
    garbage.close();
    storeOfflineMode(true);
    QVERIFY(openWindow());
    // The door tries the file only after the start, so its finding is awaited before the menu is
    // opened.
    QTRY_VERIFY(door().isQueueUnreadable());
    QVERIFY(openMenuPage());
    QWidget *notice = m_menu->offlineSection()->queueNotice();
    QVERIFY(notice->isVisibleTo(m_menu));
    auto *detail = notice->findChild<QLabel *>(QStringLiteral("offlineQueueUnreadableText"));
    // Only the beginning is fixed, so the text may go on with details.
    QVERIFY(detail->text().startsWith(QStringLiteral("Gespeicherte Offline-Check-ins werden nicht übertragen")));

    QTest::mouseClick(m_menu->findChild<CustomButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    PendingCheckInsQuestion *question = openQuestion(*m_window);
    QVERIFY(question);
    // No number can be given here, so the title differs from the one for waiting entries, and the
    // message says that it is unknown whether any wait.
    QCOMPARE(question->title(), QStringLiteral("Offline-Check-ins nicht lesbar"));
    QVERIFY(question->message().contains(QStringLiteral("ob welche warten, ist unbekannt")));
    QTest::mouseClick(named<CustomButton>(question, "leaveButton"), Qt::LeftButton);
    QTRY_VERIFY(m_window->waitForStack() && m_window->topPage<LoginPage>());
    // Left as it was: nothing of it is deleted.
    QVERIFY(QFile::exists(queuePath));
}

void TestMenuPage::logoutWithoutWaitingCheckInsAsksNothing_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("queue"); // "", "sent" (admitted and sent) or "other" (another account's entry)

    QTest::newRow("offline mode off") << false << QString();
    QTest::newRow("automatic, nothing admitted") << true << QString();
    QTest::newRow("automatic, every entry sent") << true << "sent";
    // The entry belongs to a different owner, so it must not hold up the logout of this account.
    QTest::newRow("only another account's entry waits") << true << "other";
}

void TestMenuPage::logoutWithoutWaitingCheckInsAsksNothing()
{
    QFETCH(bool, automatic);
    QFETCH(QString, queue);
    storeOfflineMode(automatic);
    // openWindowWithList would time out with the mode off, as it waits for a list.
    if (automatic)
        QVERIFY(openWindowWithList());
    else
        QVERIFY(openWindow());
    if (queue == QLatin1String("sent")) {
        // Goes through the whole way, offline admission and later sending, so the queue has been
        // used and is empty again.
        QVERIFY(admitWhileServerGone({SeedData::lastNameOnly}));
        QVERIFY(m_server->server().setReachable(true));
        QTRY_COMPARE(door().waitingCount(), 0);
    } else if (queue == QLatin1String("other")) {
        // Put into the queue directly, since the door itself would file it under the signed-in
        // account. The owner is the server and the user, joined by a bar.
        QueuedCheckIn entry;
        entry.owner = QStringLiteral("https://anderer-server.example/|jemand@anderer-server.example");
        entry.visitorId = SeedData::lastNameOnly;
        entry.guestName = QStringLiteral("Krüger");
        entry.body = R"({"checkinGuests":[{"mainGuest":true}]})";
        entry.createdAt = QDateTime::currentMSecsSinceEpoch();
        door().queue().add(entry);
    }
    // Counts only the entries of the signed-in account, so it is 0 in the row "other" too,
    // although one entry lies in the queue.
    QCOMPARE(door().waitingCount(), 0);
    QVERIFY(openMenuPage());

    QTest::mouseClick(m_menu->findChild<CustomButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);

    QVERIFY(!openQuestion(*m_window));
    // The login page is reached without any answer given, so no question stood in the way.
    QTRY_VERIFY(m_window->waitForStack() && m_window->topPage<LoginPage>());
    QVERIFY(m_notices.contains({QStringLiteral("Erfolgreich ausgelogt."), false}));
}

void TestMenuPage::switchWithWaitingCheckInsAsks_data()
{
    QTest::addColumn<int>("account"); // the button tapped in the account sheet; 0 is the current one
    QTest::addColumn<QString>("choice"); // the answer to the question; empty: no question
    QTest::addColumn<int>("switches"); // switch requests the server gets

    QTest::newRow("Warten") << 1 << "Warten" << 0;
    QTest::newRow("Trotzdem wechseln") << 1 << "Trotzdem wechseln" << 1;
    // Tapping the current agency still sends a switch request. Nothing is left behind by it, so
    // the waiting check-in is no reason to ask.
    QTest::newRow("the current agency asks nothing") << 0 << QString() << 1;
}

void TestMenuPage::switchWithWaitingCheckInsAsks()
{
    // Hides the helper function of the same name inside this test.
    QFETCH(int, account);
    QFETCH(QString, choice);
    QFETCH(int, switches);
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.mainGuestOnly"));
    QVERIFY(openWindowWithList());
    QVERIFY(admitWhileServerGone({SeedData::freshWithTwoEscorts}));
    // The server is back but slow to take the check-in: it still waits
    // while the agencies are listed.
    DemoServer &server = m_server->server();
    // Set before the server comes back, so the door's first attempt to send is already held up. If
    // the check-in went through, nothing would wait and no question would come.
    server.stall(kCheckInOutRoute);
    QVERIFY(server.setReachable(true));
    QVERIFY(openMenuPage());
    AccountSwitcher *switcher = openSheet();
    QVERIFY(switcher);
    // The request has arrived but has no answer, so the entry is on its way and still counts as
    // waiting.
    QTRY_COMPARE(server.requestsTo(kCheckInOutRoute).size(), 1);
    QCOMPARE(door().waitingCount(), 1);
    // Remembered to show below that this sheet has closed before the question is up.
    QWidget *accountSheet = switcher->sheetContent();
    QSignalSpy answered(switcher, &AccountSwitcher::switchAnswered);

    QTest::mouseClick(sheetButtons(switcher).at(account), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    QVERIFY(!m_window->stack()->routeHolding(accountSheet));
    PendingCheckInsQuestion *question = openQuestion(*m_window);
    if (choice.isEmpty()) {
        QVERIFY(!question);
    } else {
        QVERIFY(question);
        QCOMPARE(question->title(), QStringLiteral("1 Check-in noch nicht übertragen"));
        QCOMPARE(question->message(),
                 QStringLiteral("Sie werden übertragen, sobald der Server erreichbar ist. Nach einem Wechsel "
                                "warten sie, bis diese Agentur wieder gewählt ist. Am besten erst danach die "
                                "Agentur wechseln."));
        QCOMPARE(named<CustomButton>(question, "leaveButton")->text(), QStringLiteral("Trotzdem wechseln"));
        // No switch may leave the app before the question has been answered.
        QVERIFY(server.requestsTo(kSelectRoute).isEmpty());
        CustomButton *button = choice == QLatin1String("Warten") ? named<CustomButton>(question, "waitButton")
                                                                 : named<CustomButton>(question, "leaveButton");
        // Ties the row's text to the button that was picked, so a changed caption does not go
        // unnoticed.
        QCOMPARE(button->text(), choice);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(m_window->waitForSettled());
        QVERIFY(!openQuestion(*m_window));
    }
    // A switch that is sent ends with its signal, which can be awaited. For none there is nothing
    // to wait for, so a fixed pause gives a wrong request the time to show up.
    if (switches > 0)
        QTRY_COMPARE(answered.size(), 1);
    else
        QTest::qWait(200);
    QCOMPARE(server.requestsTo(kSelectRoute).size(), switches);
    // The menu stays where it was in every case.
    QCOMPARE(m_window->stack()->routeNames(), (QStringList {"/", "/menu"}));
    QCOMPARE(m_window->topPage<MenuPage>(), m_menu);
}

VANTORA_TEST_MAIN(TestMenuPage)
#include "tst_menu_page.moc"
