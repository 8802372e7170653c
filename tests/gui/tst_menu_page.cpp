// The menu in the real window against the stand-in server: its entries, the
// addresses it hands to the browser, settings, logout and the account
// switcher, tapped with the mouse.

#include "app_config.h"
#include "app_fixture.h"
#include "browser_recorder.h"
#include "locator.h"
#include "log_tail.h"
#include "modules/account_switcher.h"
#include "modules/app_info_footer.h"
#include "modules/custom_button.h"
#include "modules/material_icon.h"
#include "modules/menu_entry.h"
#include "pages/check_in_app_page.h"
#include "pages/login_page.h"
#include "pages/menu_page.h"
#include "pages/settings_page.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "server_fixture.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using ShellTest::Window;

namespace {

const QString kAccountsRoute = QStringLiteral("auth/accounts");
const QString kUserDetailsRoute = QStringLiteral("proxy/userDetails");
const QString kSelectRoute = QStringLiteral("auth/select/{account}");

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

QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson();
}

QList<CustomButton *> sheetButtons(AccountSwitcher *switcher)
{
    QWidget *sheet = switcher->sheetContent();
    return sheet ? sheet->findChildren<CustomButton *>(QStringLiteral("accountButton")) : QList<CustomButton *>();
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
    void settingsThenCloseLeadToCheckIn();
    void logoutKeepsTheChosenServer();
    void accountSheet_data();
    void accountSheet();
    void switchingWithRealClicks();
    void refusedSwitchIsReportedAfterTheSheetClosed();
    void accountWithoutIdKeepsTheSheetOpen();
    void footerNamesVersionUserAgencyAndServer();
    void footerWithoutUserDetails_data();
    void footerWithoutUserDetails();
    void footerFollowsASwitchedAccount();

private:
    MenuPage *openMenu();
    bool waitForFooter();
    AccountSwitcher *openSheet();

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<BrowserRecorder> m_browser;
    MenuPage *m_menu = nullptr;
    QList<QPair<QString, bool>> m_notices;
    QMetaObject::Connection m_noticeConnection;
};

void TestMenuPage::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_browser = std::make_unique<BrowserRecorder>();
    m_notices.clear();
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool isError) { m_notices.append({message, isError}); });
}

void TestMenuPage::cleanup()
{
    m_window.reset();
    m_menu = nullptr;
    disconnect(m_noticeConnection);
    m_browser.reset();
    m_server.reset();
}

MenuPage *TestMenuPage::openMenu()
{
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled() || !m_window->topNavbar())
        return nullptr;
    m_window->topNavbar()->onMorePressed();
    if (!m_window->waitForSettled())
        return nullptr;
    m_menu = m_window->topPage<MenuPage>();
    return m_menu;
}

// Waits until the footer's lines hold what the server answered.
bool TestMenuPage::waitForFooter()
{
    AppInfoFooter *footer = m_menu->appInfoFooter();
    return QTest::qWaitFor([footer] { return footer->agencyText() != AppInfoFooter::kLoading; }, 5000);
}

AccountSwitcher *TestMenuPage::openSheet()
{
    AccountSwitcher *switcher = m_menu->accountSwitcher();
    auto *button = switcher->findChild<CustomButton *>(QStringLiteral("accountSwitcherButton"));
    const int routesBefore = m_window->stack()->routeCount();
    QTest::mouseClick(button, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return m_window->stack()->routeCount() > routesBefore; }, 5000))
        return nullptr;
    return m_window->waitForSettled() ? switcher : nullptr;
}

void TestMenuPage::entriesInOrder_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QRgb>("titleColour");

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

    const QList<MenuEntry *> entries = m_menu->entries();
    QCOMPARE(entries.size(), 5);
    MenuEntry *entry = entries.at(row);
    QCOMPARE(entry->title(), title);
    QCOMPARE(entry->subtitle(), subtitle);
    QCOMPARE(entry->iconName(), icon);
    QVERIFY(MaterialIcon::has(icon));
    QCOMPARE(entry->titleColor(), AppTheme::color(titleColour));
    // The account switcher and the red logout button come after the rows.
    QVERIFY(entries.last()->y() < m_menu->accountSwitcher()->mapTo(entries.last()->parentWidget(), QPoint()).y());
    auto *logout = m_menu->findChild<CustomButton *>(QStringLiteral("logoutButton"));
    QVERIFY(logout);
    QCOMPARE(logout->color(), AppTheme::color(AppTheme::kRed));
    QVERIFY(logout->borderless());
    QVERIFY(m_menu->accountSwitcher()->y() < logout->y());
}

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

    QCOMPARE(m_browser->opened, QList<QUrl>{QUrl(address)});
    QCOMPARE(m_browser->opened.first().toString(), address);
    QCOMPARE(m_window->stack()->routeNames().last(), QStringLiteral("/menu"));
}

void TestMenuPage::settingsThenCloseLeadToCheckIn()
{
    QVERIFY(openMenu());
    QTest::mouseClick(m_menu->entries().first(), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    QTRY_COMPARE(m_window->stack()->routeNames(), (QStringList{"/", "/menu", "/settings"}));
    SettingsPage *settings = m_window->topPage<SettingsPage>();
    QVERIFY(settings);

    QTest::mouseClick(settings->closeButton(), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    QTRY_COMPARE(m_window->stack()->routeNames(), QStringList{"/"});
    QTRY_VERIFY(m_window->topPage<CheckInAppPage>());
}

void TestMenuPage::logoutKeepsTheChosenServer()
{
    const QString chosen = m_server->baseUrl();
    QVERIFY(openMenu());
    auto *logout = m_menu->findChild<CustomButton *>(QStringLiteral("logoutButton"));

    QTest::mouseClick(logout, Qt::LeftButton);

    QTRY_VERIFY(m_window->waitForStack() && m_window->topPage<LoginPage>());
    QCOMPARE(m_window->stack()->routeCount(), 1);
    QVERIFY(m_notices.contains({QStringLiteral("Erfolgreich ausgelogt."), false}));
    QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("current_domain")), std::optional(chosen));
    AuthTokenService tokens;
    const AuthToken token = Async::waitFor(tokens.getAuthToken());
    QVERIFY(token.accessToken.isEmpty());
    QVERIFY(!locate<AuthService>().isLoggedIn(token));
}

void TestMenuPage::accountSheet_data()
{
    QTest::addColumn<QString>("accounts");    // "seed", "401", "dropped", or the JSON array to answer
    QTest::addColumn<QString>("userDetails"); // "seed" or the JSON object to answer
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<bool>>("current");
    QTest::addColumn<QStringList>("errorNotices");

    QTest::newRow("the demo user's two agencies")
        << "seed" << "seed" << QStringList{"Eventhaus Rheinland GmbH", "Spreeforum Veranstaltungen"}
        << QList<bool>{true, false} << QStringList();
    QTest::newRow("list refused with 401: empty sheet, no notice")
        << "401" << "seed" << QStringList() << QList<bool>() << QStringList();
    QTest::newRow("connection dropped while the list loads")
        << "dropped" << "seed" << QStringList() << QList<bool>()
        << QStringList{QStringLiteral("Fehler beim laden der Accounts.")};

    const QJsonArray nameless{account("acc-1", "Eventhaus"), account("acc-2", QJsonValue::Undefined)};
    const QJsonObject firstCurrent{{"currentAccount", account("acc-1", "Eventhaus")}};
    QTest::newRow("agency without a name")
        << QString::fromUtf8(json(nameless)) << QString::fromUtf8(json(firstCurrent))
        << QStringList{"Eventhaus", "Agentur ohne Namen"} << QList<bool>{true, false} << QStringList();
    const QJsonArray two{account("acc-1", "Eventhaus"), account("acc-2", "Spreeforum")};
    const QJsonObject secondCurrent{{"currentAccount", account("acc-2", "Spreeforum")}};
    QTest::newRow("second account current") << QString::fromUtf8(json(two)) << QString::fromUtf8(json(secondCurrent))
                                            << QStringList{"Eventhaus", "Spreeforum"} << QList<bool>{false, true}
                                            << QStringList();
    QTest::newRow("no user info: only an account without id counts as current")
        << QString::fromUtf8(json(QJsonArray{account("acc-1", "Eventhaus"), account(QJsonValue::Undefined, "Ohne Id")}))
        << "500" << QStringList{"Eventhaus", "Ohne Id"} << QList<bool>{false, true} << QStringList();
}

void TestMenuPage::accountSheet()
{
    QFETCH(QString, accounts);
    QFETCH(QString, userDetails);
    QFETCH(QStringList, labels);
    QFETCH(QList<bool>, current);
    QFETCH(QStringList, errorNotices);
    DemoServer &server = m_server->server();
    if (accounts == QLatin1String("401"))
        server.forceResponse(kAccountsRoute, 401, R"({"error":"invalid_token"})");
    else if (accounts == QLatin1String("dropped"))
        server.dropConnection(kAccountsRoute);
    else if (accounts != QLatin1String("seed"))
        server.forceResponse(kAccountsRoute, 200, accounts.toUtf8());
    if (userDetails == QLatin1String("500"))
        server.forceResponse(kUserDetailsRoute, 500, "{}");
    else if (userDetails != QLatin1String("seed"))
        server.forceResponse(kUserDetailsRoute, 200, userDetails.toUtf8());
    QVERIFY(openMenu());
    // The footer asks for the user on its own; the sheet's calls come after.
    QVERIFY(waitForFooter());
    server.clearRequests();

    AccountSwitcher *switcher = openSheet();
    QVERIFY(switcher);

    QStringList shownLabels;
    QList<bool> shownCurrent;
    for (CustomButton *button : sheetButtons(switcher)) {
        shownLabels << button->text();
        const bool green = button->color() == AppTheme::color(AppTheme::kGreen);
        shownCurrent << green;
        // The current one is green with white text and no outline; the others white with a dark outline.
        QCOMPARE(button->textColor(), green ? QColor(Qt::white) : AppTheme::color(AppTheme::kDarkGrey));
        QCOMPARE(button->borderless(), green);
    }
    QCOMPARE(shownLabels, labels);
    QCOMPARE(shownCurrent, current);
    QStringList shownErrors;
    for (const auto &[message, isError] : m_notices) {
        if (isError)
            shownErrors << message;
    }
    QCOMPARE(shownErrors, errorNotices);
    // The list first, then the user.
    const QList<RecordedRequest> calls = server.requests();
    QStringList order;
    for (const RecordedRequest &call : calls) {
        if (call.path == kAccountsRoute || call.path == kUserDetailsRoute)
            order << call.path;
    }
    order.removeDuplicates(); // a dropped connection is sent again by Qt itself
    QCOMPARE(order, (QStringList{kAccountsRoute, kUserDetailsRoute}));
}

void TestMenuPage::switchingWithRealClicks()
{
    QVERIFY(openMenu());
    AccountSwitcher *switcher = openSheet();
    QVERIFY(switcher);
    const int withSheet = m_window->stack()->routeCount();
    QList<CustomButton *> buttons = sheetButtons(switcher);
    QCOMPARE(buttons.size(), 2);

    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    // The sheet goes at once; the switch goes on without it.
    QCOMPARE(m_window->stack()->routeCount(), withSheet - 1);
    QTRY_COMPARE(m_server->server().requestsTo(kSelectRoute).size(), 1);
    QVERIFY(m_window->waitForSettled());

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

    QCOMPARE(m_window->stack()->routeCount(), withSheet - 1);
    QTRY_VERIFY(m_notices.contains({QStringLiteral("Fehler beim wechseln des Accounts."), true}));
    QVERIFY(log.text().contains(QStringLiteral("[INFO]: [AccountService]: Error: Failed to switch account!")));
}

void TestMenuPage::accountWithoutIdKeepsTheSheetOpen()
{
    const QJsonArray accounts{account(QJsonValue::Undefined, "Ohne Id"), account("acc-2", "Spreeforum")};
    m_server->server().forceResponse(kAccountsRoute, 200, json(accounts));
    m_server->server().forceResponse(kSelectRoute, 200, "{}");
    QVERIFY(openMenu());
    AccountSwitcher *switcher = openSheet();
    QVERIFY(switcher);
    const int withSheet = m_window->stack()->routeCount();
    QWidget *sheet = switcher->sheetContent();

    QTest::mouseClick(sheetButtons(switcher).at(0), Qt::LeftButton);
    QTRY_VERIFY(m_notices.contains({QStringLiteral("Keine AgenturId gefunden!"), true}));
    QVERIFY(m_server->server().requestsTo(kSelectRoute).isEmpty());
    QVERIFY(m_window->stack()->routeCount() > withSheet - 1);
    QVERIFY(m_window->stack()->routeHolding(sheet));

    // With the notice still above it, another account closes the sheet itself.
    QTest::mouseClick(sheetButtons(switcher).at(1), Qt::LeftButton);
    QTRY_COMPARE(m_server->server().requestsTo(kSelectRoute).size(), 1);
    QVERIFY(!m_window->stack()->routeHolding(sheet));
    QVERIFY(!m_window->notices().isEmpty());
}

void TestMenuPage::footerNamesVersionUserAgencyAndServer()
{
    QVERIFY(openMenu());
    AppInfoFooter *footer = m_menu->appInfoFooter();
    QVERIFY(footer);
    QVERIFY(waitForFooter());

    QCOMPARE(footer->versionText(), QString::fromUtf8(AppConfig::appVersion));
    QVERIFY(!footer->versionText().isEmpty());
    QCOMPARE(footer->userText(), QStringLiteral("Lea Hoffmann"));
    QCOMPARE(footer->agencyText(), QStringLiteral("Eventhaus Rheinland GmbH"));
    QCOMPARE(footer->serverText(), m_server->baseUrl());
    QVERIFY(m_notices.isEmpty());

    // Small grey plain-text lines below the logout button, in this order.
    const QList<QLabel *> lines = footer->findChildren<QLabel *>();
    QCOMPARE(lines.size(), 4);
    QStringList texts;
    int previousY = -1;
    for (QLabel *line : lines) {
        texts << line->text();
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QCOMPARE(line->palette().color(QPalette::WindowText), AppTheme::color(AppTheme::kGrey));
        QVERIFY(line->font().pixelSize() > 0 && line->font().pixelSize() < 14); // smaller than the entries
        QVERIFY(line->isVisibleTo(m_menu));
        QVERIFY(line->y() > previousY);
        previousY = line->y();
    }
    QCOMPARE(texts, (QStringList{"Version: " + QString::fromUtf8(AppConfig::appVersion), "Benutzer: Lea Hoffmann",
                                 "Agentur: Eventhaus Rheinland GmbH", "Server: " + m_server->baseUrl()}));
    auto *logout = m_menu->findChild<CustomButton *>(QStringLiteral("logoutButton"));
    QVERIFY(logout->mapTo(m_menu, QPoint(0, logout->height())).y() <= footer->mapTo(m_menu, QPoint()).y());
}

void TestMenuPage::footerWithoutUserDetails_data()
{
    QTest::addColumn<QString>("answer"); // "dropped", a status, or a JSON object answered with 200
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("agency");

    const QString unknown = AppInfoFooter::kUnknown;
    QTest::newRow("token refused") << "401" << unknown << unknown;
    QTest::newRow("server error") << "500" << unknown << unknown;
    QTest::newRow("connection dropped") << "dropped" << unknown << unknown;
    QTest::newRow("not JSON") << "<html>" << unknown << unknown;
    QTest::newRow("account without names")
        << R"({"currentAccount":{"id":"acc-7","agency":{"displayName":"Eventhaus"}}})" << "acc-7" << "Eventhaus";
    QTest::newRow("agency without a name")
        << R"({"currentAccount":{"id":"acc-7","firstName":"Lea","lastName":" ","agency":{}}})" << "Lea" << unknown;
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
    const int status = answer.toInt(&isStatus);
    if (answer == QLatin1String("dropped"))
        server.dropConnection(kUserDetailsRoute);
    else if (isStatus)
        server.forceResponse(kUserDetailsRoute, status, "{}");
    else
        server.forceResponse(kUserDetailsRoute, 200, answer.toUtf8());

    QVERIFY(openMenu());
    QVERIFY(waitForFooter());

    AppInfoFooter *footer = m_menu->appInfoFooter();
    QCOMPARE(footer->userText(), user);
    QCOMPARE(footer->agencyText(), agency);
    // Version and server do not depend on the answer; nothing pops up.
    QCOMPARE(footer->versionText(), QString::fromUtf8(AppConfig::appVersion));
    QCOMPARE(footer->serverText(), m_server->baseUrl());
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
    AppInfoFooter *footer = m_menu->appInfoFooter();
    QCOMPARE(footer->agencyText(), QStringLiteral("Eventhaus Rheinland GmbH"));
    QSignalSpy reloaded(footer, &AppInfoFooter::loaded);
    QTest::mouseClick(sheetButtons(switcher).at(1), Qt::LeftButton);
    QTRY_COMPARE(m_server->server().requestsTo(kSelectRoute).size(), 1);
    QVERIFY(m_window->waitForSettled());

    // The menu still shown names the new agency once the server has switched.
    QTRY_COMPARE(reloaded.size(), 1);
    QCOMPARE(footer->agencyText(), QStringLiteral("Spreeforum Veranstaltungen"));
    QCOMPARE(footer->userText(), QStringLiteral("Lea Hoffmann"));
    // Asked after the switch was answered, not before.
    const QList<RecordedRequest> calls = m_server->server().requests();
    QCOMPARE(calls.last().path, kUserDetailsRoute);

    // The next menu asks the server again and names the new agency.
    m_window->topNavbar()->onMorePressed();
    QVERIFY(m_window->waitForSettled());
    m_menu = m_window->topPage<MenuPage>();
    QVERIFY(m_menu);
    QVERIFY(waitForFooter());
    QCOMPARE(m_menu->appInfoFooter()->agencyText(), QStringLiteral("Spreeforum Veranstaltungen"));
    QCOMPARE(m_menu->appInfoFooter()->userText(), QStringLiteral("Lea Hoffmann"));
}

VANTORA_TEST_MAIN(TestMenuPage)
#include "tst_menu_page.moc"
