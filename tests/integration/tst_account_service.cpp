/*
 * Runs the account service against a local demo server and checks its three operations: reading
 * the current user, listing the accounts and switching between them. Each test signs in or forces
 * an answer for a route, waits for the call, then compares its result with the requests the server
 * recorded, the notices caught by a signal spy and the lines written to the log. Tests that read
 * the log first wait until the log handles are ready and only then start a new tail, so an empty
 * tail means that nothing was logged. Failures end in a neutral result, not an exception.
 */
#include "app_fixture.h"
#include "log_tail.h"
#include "locator.h"
#include "logging.h"
#include "platform/async.h"
#include "recording_peer.h"
#include "server_fixture.h"
#include "services/account_service.h"
#include "services/snackbar_service.h"
#include "test_main.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kUserDetails = QStringLiteral("proxy/userDetails");
const QString kAccounts = QStringLiteral("auth/accounts");
// The braces stand for a variable path segment: recorded requests are looked up by this pattern,
// while their path holds the real account id.
const QString kSelect = QStringLiteral("auth/select/{account}");

// Runs one operation of the service; true when it completed with its
// neutral result (nothing, an empty list; setAccount has no result).
bool runGivesNeutralResult(const QString &operation)
{
    auto &service = locate<AccountService>();
    // The call yields an optional, and an empty one is its neutral result for a failure as well as
    // for a missing sign-in.
    if (operation == QLatin1String("getCurrentAccount"))
        return !Async::waitFor(service.getCurrentAccount()).has_value();
    if (operation == QLatin1String("getAccounts"))
        return Async::waitFor(service.getAccounts()).isEmpty();
    // There is no value to inspect, so that the wait returns at all is the outcome; the effect
    // shows in the requests, notices and log lines.
    Async::waitFor(service.setAccount(QStringLiteral("acc-demo-spree")));
    return true;
}

// Any name other than the first two means the switch, the same fallback as in
// runGivesNeutralResult(). A new operation has to be added to both, or its calls and its route no
// longer belong together.
QString routeOf(const QString &operation)
{
    if (operation == QLatin1String("getCurrentAccount"))
        return kUserDetails;
    if (operation == QLatin1String("getAccounts"))
        return kAccounts;
    return kSelect;
}

// The lines the account service logged since the tail was made.
QStringList serviceLines(const LogTail &log)
{
    // The bracket and colon in front match the end of the field before the name, as in "]: [INFO]:
    // [AccountService]: ". Lines of AccountApiService have another name between the brackets and
    // are left out.
    return log.text().split(QLatin1Char('\n')).filter(QStringLiteral("]: [AccountService]: "));
}

} // namespace

class TestAccountService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void accountsInServerOrder();
    void currentAccountOfTheUser();
    void switchTakesEffectOnTheServer();
    void callsCarryTheStoredBearerToken_data();
    void callsCarryTheStoredBearerToken();
    void accountIdStaysOnePathSegment();
    void userInfoReadingRules_data();
    void userInfoReadingRules();
    void accountListReadingRules_data();
    void accountListReadingRules();
    void failuresAreLoggedAndNoticed_data();
    void failuresAreLoggedAndNoticed();
    void tokenIsNotRedirectedToAnotherOrigin_data();
    void tokenIsNotRedirectedToAnotherOrigin();
    void switchRedirectedWithinTheOriginSucceeds();

private:
    void waitForServiceLog();
    QList<QString> noticeTexts() const;

    // Optional so that each init() can start a new tail in place; it covers the whole test, while
    // the tests make shorter tails of their own for what they check.
    std::optional<LogTail> m_sinceInit;
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<QSignalSpy> m_notices;
};

void TestAccountService::init()
{
    AppFixture::resetAll();
    // The tail has to begin before the service is first asked for, because waitForServiceLog()
    // searches it for the lines that announce the log handles.
    m_sinceInit.emplace();
    m_server = std::make_unique<ServerFixture>();
    m_navigator = std::make_unique<RecordingNavigator>();
    // The spy is made after the reset and anew for each test, so its count starts at zero. Each
    // entry holds the message and a flag.
    m_notices = std::make_unique<QSignalSpy>(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown);
}

void TestAccountService::cleanup()
{
    // Released in the reverse order of their creation, the server last.
    m_notices.reset();
    m_navigator.reset();
    m_server.reset();
}

void TestAccountService::waitForServiceLog()
{
    // The returned service is not used; asking for it makes sure that it exists and its log handle
    // is on the way to being ready.
    locate<AccountService>();
    // Its log handle gets ready after a few turns of the event loop; lines
    // logged before that are dropped.
    QTRY_VERIFY(m_sinceInit->text().contains(QStringLiteral("[AccountService]: initLog(): Ready to Log!")));
    // The API service below has a handle of its own, and its "req:" lines are checked too, so both
    // must be ready.
    QTRY_VERIFY(m_sinceInit->text().contains(QStringLiteral("[AccountApiService]: initLog(): Ready to Log!")));
}

void TestAccountService::accountsInServerOrder()
{
    m_server->signInAs(SeedCredentials::demoEmail);
    const QList<Account> accounts = Async::waitFor(locate<AccountService>().getAccounts());

    QCOMPARE(accounts.size(), 2);
    // Compared as an optional, so a missing id does not pass for an empty one.
    QCOMPARE(accounts[0].id, std::optional<QString>(QStringLiteral("acc-demo-rheinland")));
    QCOMPARE(accounts[0].agency.displayName, std::optional<QString>(QStringLiteral("Eventhaus Rheinland GmbH")));
    QCOMPARE(accounts[1].id, std::optional<QString>(QStringLiteral("acc-demo-spree")));
    QCOMPARE(accounts[1].agency.displayName, std::optional<QString>(QStringLiteral("Spreeforum Veranstaltungen")));
    QCOMPARE(m_notices->size(), 0);
}

void TestAccountService::currentAccountOfTheUser()
{
    m_server->signInAs(SeedCredentials::specialEmail);
    const auto info = Async::waitFor(locate<AccountService>().getCurrentAccount());

    // Ends the test on an empty result before the lines below dereference it.
    QVERIFY(info);
    QCOMPARE(info->currentAccount.id, std::optional<QString>(QStringLiteral("acc-special-spree")));
    QCOMPARE(info->currentAccount.agency.displayName,
             std::optional<QString>(QStringLiteral("Spreeforum Veranstaltungen")));
    QCOMPARE(m_notices->size(), 0);
}

void TestAccountService::switchTakesEffectOnTheServer()
{
    m_server->signInAs(SeedCredentials::demoEmail);
    waitForServiceLog();
    // Started after the handles are ready: their own announcements stay out of it, and no lines at
    // the end means silence and not lines dropped too early.
    const LogTail log;
    Async::waitFor(locate<AccountService>().setAccount(QStringLiteral("acc-demo-spree")));

    const auto requests = m_server->server().requestsTo(kSelect);
    QCOMPARE(requests.size(), 1);
    // The switch is a GET without a body, although it carries a form content type; the account id
    // travels in the path alone.
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].path, QStringLiteral("auth/select/acc-demo-spree"));
    QCOMPARE(requests[0].header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(requests[0].body.isEmpty());

    // Reads the user back from the server, which shows that the switch was stored there and not
    // just assumed by the client.
    const auto info = Async::waitFor(locate<AccountService>().getCurrentAccount());
    QVERIFY(info);
    QCOMPARE(info->currentAccount.id, std::optional<QString>(QStringLiteral("acc-demo-spree")));
    // Lets the event loop run once, so a notice that was merely queued would still be counted.
    QTest::qWait(0);
    QCOMPARE(m_notices->size(), 0);
    QCOMPARE(serviceLines(log), QStringList());
}

void TestAccountService::callsCarryTheStoredBearerToken_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("user details") << QStringLiteral("getCurrentAccount") << QByteArray("application/json");
    QTest::newRow("account list") << QStringLiteral("getAccounts") << QByteArray("application/json");
    // The switch differs from the two reading calls, which declare JSON.
    QTest::newRow("switch") << QStringLiteral("setAccount") << QByteArray("application/x-www-form-urlencoded");
}

void TestAccountService::callsCarryTheStoredBearerToken()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, contentType);
    m_server->signInAs(SeedCredentials::demoEmail);
    waitForServiceLog();
    // The result does not matter here; the call is made so that a token remembered from it would
    // show up in the second one.
    runGivesNeutralResult(operation);
    // A new login between two calls: the next call carries the new token.
    const QString second = m_server->signInAs(SeedCredentials::demoEmail);
    // Started after the second sign-in, so the tail covers just the call whose token is checked.
    const LogTail log;
    runGivesNeutralResult(operation);

    const auto requests = m_server->server().requestsTo(routeOf(operation));
    QCOMPARE(requests.size(), 2);
    // Index 1 is the call after the new login. A token kept from the first call would fail here.
    QCOMPARE(requests[1].header("authorization"), "Bearer " + second.toUtf8());
    QCOMPARE(requests[1].header("content-type"), contentType);
    QVERIFY(log.text().contains(QStringLiteral("[AccountApiService]: req: ") + m_server->baseUrl() + requests[1].path));
    // The whole log text is searched, not just the service's lines: the address of a request may
    // be logged, its token may not.
    QVERIFY(!log.text().contains(second));
}

void TestAccountService::accountIdStaysOnePathSegment()
{
    m_server->signInAs(SeedCredentials::demoEmail);
    // The id holds characters with a meaning in an address. Unescaped, the ".." parts would climb
    // out of "auth/select/", "?" would start a query and "#" a fragment that is never sent.
    Async::waitFor(locate<AccountService>().setAccount(QStringLiteral("acc/../../auth/accounts?x=1#y")));

    // The door's guest list may load beside it; of the account calls, one.
    QList<RecordedRequest> requests = m_server->server().requests();
    requests.removeIf([](const RecordedRequest &request) { return !request.path.startsWith(QStringLiteral("auth/")); });
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests[0].path.startsWith(QStringLiteral("auth/select/")));
    // An empty query shows that "?x=1" stayed part of the id.
    QVERIFY(requests[0].query.isEmpty());
    QVERIFY(m_server->server().requestsTo(kAccounts).isEmpty());
}

void TestAccountService::userInfoReadingRules_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("accountId");
    QTest::addColumn<QString>("displayName"); // "-" for none

    QTest::newRow("free-shaped and unknown members ignored")
        << QByteArray(R"({"id":"u1","origin":"web","validAccounts":2,"systemAdmin":false,"onboardingTeam":null,)"
                      R"("tfaEnabled":true,"language":{"code":"de"},"features":["a",1],"availableAccounts":7,)"
                      R"("somethingNew":[{}],"currentAccount":{"id":"a1","userRole":"MANAGER","firstName":"Lea",)"
                      R"("lastName":null,"newLogin":false,"activated":true,"extra":1,"agency":{"id":"g1",)"
                      R"("displayName":"Agentur Eins","internalName":"eins","aboType":3,"designSettings":{"c":1},)"
                      R"("exportPassword":null,"customExportTypes":[1]}}})")
        << true << QStringLiteral("a1") << QStringLiteral("Agentur Eins");
    // The smallest readable answer: the current account and its agency must be objects, everything
    // inside them may be missing. The absent id is expected as an empty text, the absent name as
    // "-".
    QTest::newRow("only the required objects")
        << QByteArray(R"({"currentAccount":{"agency":{}}})") << true << QString() << QStringLiteral("-");
    QTest::newRow("current account missing") << QByteArray(R"({"id":"u1"})") << false << QString() << QString();
    QTest::newRow("current account null") << QByteArray(R"({"currentAccount":null})") << false << QString()
                                          << QString();
    QTest::newRow("current account a list") << QByteArray(R"({"currentAccount":[]})") << false << QString()
                                            << QString();
    QTest::newRow("agency missing") << QByteArray(R"({"currentAccount":{"id":"a1"}})") << false << QString()
                                    << QString();
    QTest::newRow("agency a text") << QByteArray(R"({"currentAccount":{"id":"a1","agency":"g1"}})") << false
                                   << QString() << QString();
    // The first row has the count as 2 and is read; written as 2.0 the same number makes the whole
    // answer unreadable.
    QTest::newRow("account count with fraction")
        << QByteArray(R"({"validAccounts":2.0,"currentAccount":{"agency":{}}})") << false << QString() << QString();
    // Types are not converted: the first row's true is accepted, the quoted "true" is not.
    QTest::newRow("flag as text") << QByteArray(R"({"tfaEnabled":"true","currentAccount":{"agency":{}}})") << false
                                  << QString() << QString();
    QTest::newRow("account id a number") << QByteArray(R"({"currentAccount":{"id":5,"agency":{}}})") << false
                                         << QString() << QString();
    QTest::newRow("display name a number")
        << QByteArray(R"({"currentAccount":{"agency":{"displayName":1}}})") << false << QString() << QString();
    // The object inside the list would be readable by itself, but the answer must be an object at
    // the top.
    QTest::newRow("not an object") << QByteArray(R"([{"currentAccount":{"agency":{}}}])") << false << QString()
                                   << QString();
    // Sent with status 200 like the other rows, so the body alone has to give it away.
    QTest::newRow("not JSON") << QByteArray("<html>Wartung</html>") << false << QString() << QString();
    // The byte C3 opens a two-byte UTF-8 sequence, and the quote after it cannot continue one, so
    // the text is invalid although its JSON shape looks complete.
    QTest::newRow("not UTF-8") << QByteArray("{\"id\":\"\xc3\"}") << false << QString() << QString();
}

void TestAccountService::userInfoReadingRules()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, readable);
    QFETCH(QString, accountId);
    QFETCH(QString, displayName);
    // No sign-in is needed: the forced body is returned in place of the server's own answer, which
    // would depend on the token.
    m_server->server().forceResponse(kUserDetails, 200, body);

    const auto info = Async::waitFor(locate<AccountService>().getCurrentAccount());

    QCOMPARE(info.has_value(), readable);
    if (readable) {
        QCOMPARE(info->currentAccount.id.value_or(QString()), accountId);
        // "-" stands for a missing name, so that it differs from a name that is present but empty.
        QCOMPARE(info->currentAccount.agency.displayName.value_or(QStringLiteral("-")), displayName);
        QCOMPARE(m_notices->size(), 0);
    } else {
        // The result can be there before the notice, hence the retries; exactly one notice is
        // expected for an unreadable answer.
        QTRY_COMPARE(m_notices->size(), 1);
        QCOMPARE(m_notices->at(0).at(0).toString(), QStringLiteral("Fehler beim laden der UserInfo."));
    }
}

void TestAccountService::accountListReadingRules_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("displayNames"); // "-" for none; empty with a notice when unreadable
    QTest::addColumn<bool>("readable");
    // Gives the same empty result as the unreadable rows; the missing notice is the difference.
    QTest::newRow("empty list") << QByteArray("[]") << QStringList() << true;
    // The agency object is required in each element, but its display name may be missing or null;
    // such accounts stay in the list in their place.
    QTest::newRow("agency without display name")
        << QByteArray(R"([{"id":"a1","agency":{"id":"g1"}},{"id":"a2","agency":{"displayName":null}},)"
                      R"({"id":"a3","agency":{"displayName":"Drei"}}])")
        << QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("Drei")} << true;
    // One bad element makes the whole list unreadable: the valid account before it is not returned
    // either.
    QTest::newRow("element not an object") << QByteArray(R"([{"agency":{}},"a2"])") << QStringList() << false;
    QTest::newRow("element without agency") << QByteArray(R"([{"id":"a1"}])") << QStringList() << false;
    QTest::newRow("object instead of list") << QByteArray(R"({"id":"a1","agency":{}})") << QStringList() << false;
}

void TestAccountService::accountListReadingRules()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, displayNames);
    QFETCH(bool, readable);
    m_server->server().forceResponse(kAccounts, 200, body);

    const QList<Account> accounts = Async::waitFor(locate<AccountService>().getAccounts());

    QStringList names;
    for (const Account &account : accounts)
        names << account.agency.displayName.value_or(QStringLiteral("-"));
    // Compares number and order too. For an unreadable answer both lists are empty, so the notice
    // below decides.
    QCOMPARE(names, displayNames);
    if (readable) {
        QCOMPARE(m_notices->size(), 0);
    } else {
        QTRY_COMPARE(m_notices->size(), 1);
        QCOMPARE(m_notices->at(0).at(0).toString(), QStringLiteral("Fehler beim laden der Accounts."));
    }
}

void TestAccountService::failuresAreLoggedAndNoticed_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("problem");      // "expired", "no token", "drop", or a forced status
    QTest::addColumn<QString>("notice");       // empty: none
    QTest::addColumn<QString>("firstLogLine"); // empty: the service logs nothing
    QTest::addColumn<QString>("exLine");

    const QString userInfoNotice = QStringLiteral("Fehler beim laden der UserInfo.");
    const QString accountsNotice = QStringLiteral("Fehler beim laden der Accounts.");
    const QString switchNotice = QStringLiteral("Fehler beim wechseln des Accounts.");
    const QString userInfoLog = QStringLiteral("Error: Failed to get UserInfo!");
    const QString accountsLog = QStringLiteral("Error: Failed to get accounts!");
    const QString switchLog = QStringLiteral("Error: Failed to switch account!");
    const QString dropped = QStringLiteral("Ex: Keine Verbindung zum Server");
    // The server no longer takes the token and refuses to renew it.
    const QString signInExpired = QStringLiteral("Ex: Anmeldung abgelaufen – bitte neu anmelden");

    // Four rows for each of the two reading operations, eight in all; the three for the switch
    // follow after the loop.
    for (const QString &operation : {QStringLiteral("getCurrentAccount"), QStringLiteral("getAccounts")}) {
        const bool details = operation == QLatin1String("getCurrentAccount");
        const QString notice = details ? userInfoNotice : accountsNotice;
        const QString logLine = details ? userInfoLog : accountsLog;
        QTest::addRow("%s: token expired, renewal refused", qPrintable(operation))
            << operation << QStringLiteral("expired") << notice << logLine << signInExpired;
        // Without a stored token the reading calls stay silent: the empty notice sends the test
        // down its early return, where neither notice nor log line is allowed.
        QTest::addRow("%s: no token stored (401)", qPrintable(operation))
            << operation << QStringLiteral("no token") << QString() << QString() << QString();
        // A proxy's page in the service's place is a failure, not "nothing".
        QTest::addRow("%s: server error page (502)", qPrintable(operation))
            << operation << QStringLiteral("502") << notice << logLine
            << QStringLiteral("Ex: Server nicht erreichbar (Status 502)");
        QTest::addRow("%s: connection dropped", qPrintable(operation))
            << operation << QStringLiteral("drop") << notice << logLine << dropped;
    }
    // For a refused switch the reason names the status but says that the answer did not come from
    // the server, since the forced body is an HTML page.
    QTest::newRow("setAccount: refused (403)")
        << QStringLiteral("setAccount") << QStringLiteral("403") << switchNotice << switchLog
        << QStringLiteral("Ex: Unerwartete Antwort, nicht vom Server (Status 403)");
    QTest::newRow("setAccount: token expired, renewal refused")
        << QStringLiteral("setAccount") << QStringLiteral("expired") << switchNotice << switchLog << signInExpired;
    QTest::newRow("setAccount: connection dropped")
        << QStringLiteral("setAccount") << QStringLiteral("drop") << switchNotice << switchLog << dropped;
}

void TestAccountService::failuresAreLoggedAndNoticed()
{
    QFETCH(QString, operation);
    QFETCH(QString, problem);
    QFETCH(QString, notice);
    QFETCH(QString, firstLogLine);
    QFETCH(QString, exLine);

    // Left out for "no token", so the call meets the server's own refusal and not a forced one.
    if (problem != QLatin1String("no token"))
        m_server->signInAs(SeedCredentials::demoEmail);
    // Both steps are needed, and after the sign-in that issued the tokens: with the access token
    // alone expired, the client could renew it and the call would succeed. A problem not named in
    // this chain is read as a status number, "502" giving 502.
    if (problem == QLatin1String("expired")) {
        m_server->server().expireAllTokens();
        m_server->server().revokeRefreshTokens();
    } else if (problem == QLatin1String("drop"))
        m_server->server().dropConnection(routeOf(operation));
    else if (problem != QLatin1String("no token"))
        m_server->server().forceResponse(routeOf(operation), problem.toInt(),
                                         "<html><body>" + problem.toUtf8() + "</body></html>", "text/html");
    waitForServiceLog();
    const LogTail log;

    // The caller gets the neutral result in each case; what went wrong shows in the notice and the
    // log alone.
    QVERIFY(runGivesNeutralResult(operation));

    if (notice.isEmpty()) {
        // One turn of the event loop before checking that nothing came, so a queued notice is not
        // missed.
        QTest::qWait(0);
        QCOMPARE(m_notices->size(), 0);
        QCOMPARE(serviceLines(log), QStringList());
        return;
    }
    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(m_notices->at(0).at(0).toString(), notice);
    // The second argument of the signal is true for these failures.
    QCOMPARE(m_notices->at(0).at(1).toBool(), true);
    // Failures of the account calls are logged at info level.
    const QStringList lines = serviceLines(log);
    // Two lines for one failure: first what failed, then the reason starting with "Ex:".
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].endsWith(QStringLiteral("]: [INFO]: [AccountService]: ") + firstLogLine), qPrintable(lines[0]));
    // Searched for within the line, so more text may follow the reason; the first line has to end
    // with its text.
    QVERIFY2(lines[1].contains(QStringLiteral("]: [INFO]: [AccountService]: ") + exLine), qPrintable(lines[1]));
}

void TestAccountService::tokenIsNotRedirectedToAnotherOrigin_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("firstLogLine");
    QTest::newRow("user details") << QStringLiteral("getCurrentAccount")
                                  << QStringLiteral("Fehler beim laden der UserInfo.")
                                  << QStringLiteral("Error: Failed to get UserInfo!");
    QTest::newRow("account list") << QStringLiteral("getAccounts") << QStringLiteral("Fehler beim laden der Accounts.")
                                  << QStringLiteral("Error: Failed to get accounts!");
    QTest::newRow("switch") << QStringLiteral("setAccount") << QStringLiteral("Fehler beim wechseln des Accounts.")
                            << QStringLiteral("Error: Failed to switch account!");
}

void TestAccountService::tokenIsNotRedirectedToAnotherOrigin()
{
    QFETCH(QString, operation);
    QFETCH(QString, notice);
    QFETCH(QString, firstLogLine);
    // Listens on an address of its own and so is another origin than the server. It has to exist
    // before the redirect is set, which needs its address.
    RecordingPeer elsewhere;
    m_server->signInAs(SeedCredentials::demoEmail);
    m_server->server().redirect(routeOf(operation), elsewhere.url(QStringLiteral("collect")));
    waitForServiceLog();
    const LogTail log;

    QVERIFY(runGivesNeutralResult(operation));

    // The server got the call and so answered with the redirect; without this check, a call that
    // was never sent would pass the next one.
    QVERIFY(!m_server->server().requestsTo(routeOf(operation)).isEmpty());
    // Not even a request without the token may reach the other address.
    QCOMPARE(elsewhere.requestHeads().size(), 0);
    // The call fails as a dropped connection would.
    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(m_notices->at(0).at(0).toString(), notice);
    const QStringList lines = serviceLines(log);
    // The second line is counted, but its reason is left open; just the first one is compared.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].endsWith(QStringLiteral("]: [INFO]: [AccountService]: ") + firstLogLine), qPrintable(lines[0]));
}

void TestAccountService::switchRedirectedWithinTheOriginSucceeds()
{
    const QString token = m_server->signInAs(SeedCredentials::demoEmail);
    // The target has the same base address as the service, so following it keeps the token within
    // its origin. The account list serves as a target whose requests can be told apart from the
    // switch.
    m_server->server().redirect(kSelect, m_server->baseUrl() + QStringLiteral("auth/accounts"));

    Async::waitFor(locate<AccountService>().setAccount(QStringLiteral("acc-demo-spree")));

    const auto followed = m_server->server().requestsTo(kAccounts);
    QVERIFY(!followed.isEmpty());
    // The followed request must still carry the token. The last one is taken, as the list may have
    // been asked for more than once.
    QCOMPARE(followed.last().header("authorization"), "Bearer " + token.toUtf8());
    QTest::qWait(0);
    // The switch counts as successful although the final answer was an account list, since no
    // notice was shown.
    QCOMPARE(m_notices->size(), 0);
}

VANTORA_TEST_GUILESS_MAIN(TestAccountService)
#include "tst_account_service.moc"
