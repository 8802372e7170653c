/*
 * Drives password sign-in, logout and the refresh grant against a local demo server and checks
 * what each leaves behind: the reply, the stored token, the auth events, the notices and the log.
 * A typical test scripts the server, stores an earlier user's token, waits for the service's log,
 * opens a fresh LogTail and then signs in. The failure tests compare the store with that earlier
 * token, so a partial write shows up as well as a lost one. Where a signal must not come, the
 * event loop is turned once before the spies are counted.
 */
#include "app_config.h"
#include "app_fixture.h"
#include "entities/auth_token.h"
#include "form_codec.h"
#include "locator.h"
#include "log_tail.h"
#include "logging.h"
#include "platform/async.h"
#include "platform/json.h"
#include "platform/preferences_store.h"
#include "server_fixture.h"
#include "services/auth_api_service.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/snackbar_service.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using FormFields = QList<QPair<QString, QString>>;

namespace {

// Blocks until the asynchronous read is done, so tests can compare tokens in straight-line code.
// With nothing stored the result equals a default AuthToken, which the logout test relies on.
AuthToken storedToken()
{
    return Async::waitFor(AuthTokenService().getAuthToken());
}

// A body whose "error" is missing gives an empty string, so the caller's comparison fails with a
// readable message instead of reading an empty optional.
QString errorCodeOf(const HttpReply &reply)
{
    return JsonObjectReader(Json::parseObject(reply.body)).string("error").value_or(QString());
}

// Reads the store at the moment an auth event is announced, as the router
// does, and keeps what it saw.
struct StoreAtAnnouncement
{
    // Two levels of "empty" matter here: no value means that no read has finished yet, while a
    // default AuthToken means that a read found nothing stored. The shared pointer keeps the
    // target alive for a read that ends after this object is gone.
    std::shared_ptr<std::optional<AuthToken>> seen = std::make_shared<std::optional<AuthToken>>();

    // Static, with the pointer taken by value, so the coroutine frame owns all it needs while
    // suspended. A member coroutine would hold only a bare "this", which may dangle by the time
    // the read resumes.
    static QCoro::Task<> read(std::shared_ptr<std::optional<AuthToken>> into)
    {
        AuthTokenService tokens;
        *into = co_await tokens.getAuthToken();
    }

    // The event's bool is ignored, so the same listener serves login and logout; a later event
    // overwrites what an earlier one saw. The connection lasts as long as the context object, not
    // as long as this struct.
    void watch(QObject *context)
    {
        // Capturing a copy of the pointer, not "this", lets the connection outlive the local
        // listener of a test.
        QObject::connect(&AuthEventStream::instance(), &AuthEventStream::authEvent, context,
                         [seen = seen](bool) { Async::startDetached(read(seen)); });
    }
};

// Has no leading slash because the base URL already ends in one. The same key finds recorded
// requests and selects the route whose answer a test replaces.
const QString kTokenRoute = QStringLiteral("auth/oauth/token");

} // namespace

// Qt Test pairs each slot with the "_data" slot of the same name and runs init() and cleanup()
// around every row, so rows do not share the server, the spies or the navigator.
class TestAuthService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void tokenRequestCarriesClientCredentialsAndForm_data();
    void tokenRequestCarriesClientCredentialsAndForm();
    void successStoresTokenAndAnnouncesTrue();
    void listenerOfTrueReadsTheNewToken();
    void loginStoresAValidTokenDespiteAStrayPreferencesLine();
    void serverRefusalsPassThrough_data();
    void serverRefusalsPassThrough();
    void errorPageOfAProxyPassesThrough();
    void unreachableServerRepliesNoInternet_data();
    void unreachableServerRepliesNoInternet();
    void unusableTokenReplyIsUnexpectedError_data();
    void unusableTokenReplyIsUnexpectedError();
    void tokenWithoutUsableLifetimeIsStoredButNotValid_data();
    void tokenWithoutUsableLifetimeIsStoredButNotValid();
    void pageInPlaceOfTheTokenIsANetworkLogin_data();
    void pageInPlaceOfTheTokenIsANetworkLogin();
    void shortSignInsAtTheRealServer_data();
    void shortSignInsAtTheRealServer();
    void refusalDescriptionGoesToTheLogWithoutSecrets();
    void secretsNeverReachTheLog();
    void logOutRemovesTokenBeforeAnnouncingFalse_data();
    void logOutRemovesTokenBeforeAnnouncingFalse();
    void signInRemembersTheAccountAndItsOrigin();
    void refreshGrantGivesNewTokensOnce_data();
    void refreshGrantGivesNewTokensOnce();

private:
    // Puts a token in the store as if somebody had signed in before. Tests call it after the token
    // route has been made to fail and then expect zero auth events, so it must neither use that
    // route nor announce anything.
    QString signInAsEarlierUser() { return m_server->signInAs(SeedCredentials::demoEmail); }
    void waitForServiceLog();

    // Optional because the tail has to begin at a chosen moment in init(), not when the test
    // object is built.
    std::optional<LogTail> m_sinceInit;
    std::unique_ptr<ServerFixture> m_server;
    // Stands for the navigation stack that a notice needs; a test that resets it expects no
    // notice.
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<QSignalSpy> m_authEvents;
    std::unique_ptr<QSignalSpy> m_notices;
};

// The order counts: the reset clears what the previous test left, and the spies come last so that
// signals from setting up the server and navigator are not counted.
void TestAuthService::init()
{
    AppFixture::resetAll();
    // Starts before a test first locates the service, so the service's ready line falls inside
    // this tail and waitForServiceLog() can find it.
    m_sinceInit.emplace();
    m_server = std::make_unique<ServerFixture>();
    m_navigator = std::make_unique<RecordingNavigator>();
    m_authEvents = std::make_unique<QSignalSpy>(&AuthEventStream::instance(), &AuthEventStream::authEvent);
    m_notices = std::make_unique<QSignalSpy>(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown);
}

// Tears down in reverse order of creation. The log tail stays and is replaced by the next init().
void TestAuthService::cleanup()
{
    m_notices.reset();
    m_authEvents.reset();
    m_navigator.reset();
    m_server.reset();
}

// Tests call this before they open their own LogTail; otherwise the lines they look for could be
// among those dropped at start-up.
void TestAuthService::waitForServiceLog()
{
    // The result is dropped on purpose: the call is there so that the service exists and starts
    // its log.
    locate<AuthService>();
    // Its log handle gets ready after a few turns of the event loop; lines
    // logged before that are dropped.
    QTRY_VERIFY(m_sinceInit->text().contains(QStringLiteral("[AuthService]: initLog(): Ready to Log!")));
}

// The test looks only at the request and not at the reply, so a row may use an address without
// caring whether the server accepts it.
void TestAuthService::tokenRequestCarriesClientCredentialsAndForm_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("tfaCode");
    QTest::newRow("plain, no code")
        << SeedCredentials::demoEmail << SeedCredentials::demoPassword << QString();
    QTest::newRow("form delimiters, blanks and umlauts in the password")
        << SeedCredentials::specialEmail << SeedCredentials::specialPassword << QString();
    QTest::newRow("form delimiters and umlauts in the e-mail address")
        << QStringLiteral("jörg+event&co=#1 müller@straße.example") << QStringLiteral("a b") << QString();
    QTest::newRow("with a code") << SeedCredentials::tfaEmail << SeedCredentials::tfaPassword
                                 << SeedCredentials::tfaCode;
}

// Checks what the server received rather than what the client meant to send, so the encoding and
// the headers are covered together.
void TestAuthService::tokenRequestCarriesClientCredentialsAndForm()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, tfaCode);

    Async::waitFor(locate<AuthService>().authenticateWithPw(email, password, tfaCode));

    const auto requests = m_server->server().requestsTo(kTokenRoute);
    // Rules out a silent retry and also guards the index below.
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &request = requests[0];
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // Basic authentication is the Base64 form of id, colon and secret: id "a" and secret "b" would
    // give "a:b" and travel as "YTpi".
    const QByteArray credentials =
        QByteArray(AppConfig::oauthClientId) + ':' + QByteArray(AppConfig::oauthClientSecret);
    QCOMPARE(request.header("authorization"), "Basic " + credentials.toBase64());

    // A list of pairs, not a map, so the order of the fields is compared too. An empty tfaCode is
    // still expected as a field of its own.
    const FormFields expected{{QStringLiteral("username"), email},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("scope"), QStringLiteral("app")},
                              {QStringLiteral("grant_type"), QStringLiteral("password")},
                              {QStringLiteral("tfaCode"), tfaCode}};
    QCOMPARE(FormCodec::decode(request.body), expected);
    // Every "&", "=", "+", "#" and blank of a value travels percent-encoded.
    QCOMPARE(request.body.count('&'), 4);
    // Five fields need five "=" and four "&" between them. If the address with "+event&co=#1" went
    // out raw, the counts would be six and five.
    QCOMPARE(request.body.count('='), 5);
    // Form encoding would also allow "+" for a blank; this client has to send %20 instead, so
    // neither character may appear.
    QVERIFY(!request.body.contains('+') && !request.body.contains(' ') && !request.body.contains('#'));
}

void TestAuthService::successStoresTokenAndAnnouncesTrue()
{
    // The two clock readings bracket the moment at which the service computes the expiry, which
    // gives an exact window instead of a guessed tolerance.
    const QDateTime before = QDateTime::currentDateTime();
    const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(reply.status, 200);
    const auto replyToken = JsonObjectReader(Json::parseObject(reply.body)).string("access_token");
    QVERIFY(replyToken);

    const AuthToken token = storedToken();
    QCOMPARE(token.accessToken, *replyToken);
    QVERIFY(!token.refreshToken.isEmpty());
    QCOMPARE(token.expiresIn, 43199);
    // With a start at 12:00:00.000 the expiry may not lie before 23:59:58.999, since 43199 s are
    // 11:59:59 and one millisecond is allowed for. The upper bound uses the reading taken after
    // the reply.
    QVERIFY(token.expirationDate >= before.addSecs(43199).addMSecs(-1));
    QVERIFY(token.expirationDate <= after.addSecs(43199));
    QVERIFY(locate<AuthService>().isLoggedIn(token));

    // The event and the notice may arrive after the reply has been returned, so both are waited
    // for.
    QTRY_COMPARE(m_authEvents->size(), 1);
    QCOMPARE(m_authEvents->at(0).at(0).toBool(), true);
    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(m_notices->at(0).at(0).toString(), QStringLiteral("Erfolgreich eingelogt."));
    QCOMPARE(m_notices->at(0).at(1).toBool(), false);

    // The stored token is the one the server accepts.
    const HttpReply accounts = Async::waitFor(HttpClient::get(
        m_server->baseUrl() + QStringLiteral("auth/accounts"), {{"authorization", "Bearer " + token.accessToken.toUtf8()}}));
    QCOMPARE(accounts.status, 200);
}

// An earlier token is stored first. If the event came before the write, the listener would read
// that old token, and the comparison with "before" would show it.
void TestAuthService::listenerOfTrueReadsTheNewToken()
{
    signInAsEarlierUser();
    const QString before = storedToken().accessToken;
    StoreAtAnnouncement listener;
    listener.watch(this);

    Async::waitFor(locate<AuthService>().authenticateWithPw(SeedCredentials::specialEmail,
                                                            SeedCredentials::specialPassword, QString()));

    // Waits for the listener's detached read to finish, which is later than the signal itself.
    QTRY_VERIFY(listener.seen->has_value());
    QVERIFY((*listener.seen)->accessToken != before);
    QCOMPARE((*listener.seen)->accessToken, storedToken().accessToken);
}

// A hand-edited line without "=" once made every later write fail: the login
// announced true while its expiry was never written.
void TestAuthService::loginStoresAValidTokenDespiteAStrayPreferencesLine()
{
    // The settings folder need not exist yet, and QFile does not create folders.
    const QString file = AppFixture::preferencesFile();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile preferences(file);
    QVERIFY(preferences.open(QIODevice::WriteOnly));
    // The server address has to be written along with the stray line, because this content
    // replaces the whole file and the login takes its server from current_domain.
    preferences.write("[General]\ncurrent_domain=" + m_server->baseUrl().toUtf8() + "\nedited by hand\n");
    preferences.close();
    // Must follow the write: the file was changed behind the store's back, and the login has to
    // work on this content.
    PreferencesStore::resetForTests();

    StoreAtAnnouncement atAnnouncement;
    atAnnouncement.watch(this);
    const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));
    QCOMPARE(reply.status, 200);
    QTRY_VERIFY(atAnnouncement.seen->has_value());
    QVERIFY(locate<AuthService>().isLoggedIn(**atAnnouncement.seen));

    // The file keeps the expiry as milliseconds since the epoch. It is searched as raw text, so
    // the check does not depend on the store reading back its own value.
    const qint64 expiry = (*atAnnouncement.seen)->expirationDate.toMSecsSinceEpoch();
    QVERIFY(preferences.open(QIODevice::ReadOnly));
    const QByteArray onDisk = preferences.readAll();
    QVERIFY2(onDisk.contains("expiration_date=" + QByteArray::number(expiry)), onDisk.constData());
}

// A missing and a wrong code both give tfa_required. A wrong password gives 400, but an unknown
// address gives 401.
void TestAuthService::serverRefusalsPassThrough_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("tfaCode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("code needed, none sent") << SeedCredentials::tfaEmail << SeedCredentials::tfaPassword << QString()
                                            << 400 << QStringLiteral("tfa_required");
    QTest::newRow("code needed, wrong one sent") << SeedCredentials::tfaEmail << SeedCredentials::tfaPassword
                                                 << QStringLiteral("000000") << 400 << QStringLiteral("tfa_required");
    QTest::newRow("wrong password") << SeedCredentials::demoEmail << QStringLiteral("falsch") << QString() << 400
                                    << QStringLiteral("invalid_grant");
    QTest::newRow("unknown e-mail address") << QStringLiteral("niemand@vantora.example")
                                            << SeedCredentials::demoPassword << QString() << 401
                                            << QStringLiteral("unauthorized");
}

// A refusal must reach the caller unchanged and leave no other trace than log lines: same token,
// no event, no notice.
void TestAuthService::serverRefusalsPassThrough()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, tfaCode);
    QFETCH(int, status);
    QFETCH(QString, error);
    signInAsEarlierUser();
    const AuthToken earlier = storedToken();
    waitForServiceLog();
    const LogTail log;

    const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(email, password, tfaCode));

    QCOMPARE(reply.status, status);
    QCOMPARE(errorCodeOf(reply), error);
    QVERIFY(!reply.headers.isEmpty()); // the server's own reply, not a local one
    QCOMPARE(storedToken(), earlier);
    // Lets queued signals be delivered; without it, a wrongly sent event could arrive after the
    // zero counts and go unseen.
    QTest::qWait(0);
    QCOMPARE(m_authEvents->size(), 0);
    QCOMPARE(m_notices->size(), 0);
    QVERIFY(log.text().contains(QStringLiteral("Status: ") + QString::number(status)));
    QVERIFY(log.text().contains(QStringLiteral("Body: ") + QString::fromUtf8(reply.body)));
}

// A page with an error status is passed on byte for byte, whereas a page with status 200 becomes
// NetworkLoginRequired in pageInPlaceOfTheTokenIsANetworkLogin().
void TestAuthService::errorPageOfAProxyPassesThrough()
{
    const QByteArray page("<html><body><h1>502 Bad Gateway</h1></body></html>");
    m_server->server().forceResponse(kTokenRoute, 502, page, "text/html");
    signInAsEarlierUser();
    const AuthToken earlier = storedToken();
    waitForServiceLog();
    const LogTail log;

    const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));

    QCOMPARE(reply.status, 502);
    QCOMPARE(reply.body, page);
    QVERIFY(reply.header("content-type").startsWith("text/html"));
    QVERIFY(log.text().contains(QStringLiteral("Body: ") + QString::fromUtf8(page)));
    // A reply with an error status is logged with its body, but not at error level.
    QVERIFY(!log.text().contains(QStringLiteral("[ERROR]")));
    QCOMPARE(storedToken(), earlier);
    QTest::qWait(0);
    QCOMPARE(m_authEvents->size(), 0);
    QCOMPARE(m_notices->size(), 0);
}

// The ".invalid" domain is reserved and never resolves, so that row needs no real network. The
// last row has no domain because it keeps the fixture's server and cuts the connection there.
void TestAuthService::unreachableServerRepliesNoInternet_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("connection refused")
        << QStringLiteral("http://127.0.0.1:%1/").arg(closedLoopbackPort()) << false;
    QTest::newRow("unknown host") << QStringLiteral("http://no-such-host.invalid/") << false;
    QTest::newRow("connection dropped") << QString() << true;
}

void TestAuthService::unreachableServerRepliesNoInternet()
{
    QFETCH(QString, domain);
    QFETCH(bool, dropped);
    if (dropped)
        m_server->server().dropConnection(kTokenRoute);
    else
        PreferencesStore::instance().setString(QStringLiteral("current_domain"), domain);
    signInAsEarlierUser();
    const AuthToken earlier = storedToken();
    waitForServiceLog();
    const LogTail log;

    const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));

    QCOMPARE(reply.status, 400);
    // Empty headers mark a reply the service made up itself; the refusal tests rely on the
    // opposite.
    QVERIFY(reply.headers.isEmpty());
    QCOMPARE(reply.body, QByteArray(R"({"error":"NoInternet"})"));
    // Counting to exactly one catches a failure that is logged twice on its way up. The next check
    // keeps lost connections apart from unusable replies, which have their own message.
    QCOMPARE(log.text().count(QStringLiteral("[ERROR]: [AuthService]: Error: Failed to Connect with Auth Server!")), 1);
    QVERIFY(!log.text().contains(QStringLiteral("Failed to Authenticate with Pw")));
    QCOMPARE(storedToken(), earlier);
    QTest::qWait(0);
    QCOMPARE(m_authEvents->size(), 0);
    QCOMPARE(m_notices->size(), 0);
}

// All rows are valid JSON with the wrong shape. A missing lifetime is not an error in itself, so
// the rows without expires_in fail because of their tokens alone.
void TestAuthService::unusableTokenReplyIsUnexpectedError_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("access token missing") << QByteArray(R"({"refresh_token":"r","expires_in":43199})");
    QTest::newRow("access token null") << QByteArray(R"({"access_token":null,"refresh_token":"r"})");
    QTest::newRow("access token a number") << QByteArray(R"({"access_token":1,"refresh_token":"r"})");
    QTest::newRow("refresh token an object") << QByteArray(R"({"access_token":"a","refresh_token":{}})");
    QTest::newRow("lifetime as text")
        << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":"43199"})");
    // Equal in value to 43199 but written with a fraction, and therefore refused: the lifetime has
    // to be written as a whole number.
    QTest::newRow("lifetime with fraction")
        << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":43199.0})");
    QTest::newRow("JSON but not an object") << QByteArray(R"(["a","r",43199])");
}

// The server's 200 turns into a local 400. Some rows carry a usable access token "a", so comparing
// with the earlier token shows that the whole reply is checked before anything is stored.
void TestAuthService::unusableTokenReplyIsUnexpectedError()
{
    QFETCH(QByteArray, body);
    m_server->server().forceResponse(kTokenRoute, 200, body);
    signInAsEarlierUser();
    const AuthToken earlier = storedToken();
    waitForServiceLog();
    const LogTail log;

    const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));

    QCOMPARE(reply.status, 400);
    QVERIFY(reply.headers.isEmpty());
    QCOMPARE(reply.body, QByteArray(R"({"error":"UnexpectedError"})"));
    QCOMPARE(log.text().count(QStringLiteral("[ERROR]: [AuthService]: Error: Failed to Authenticate with Pw!")), 1);
    QCOMPARE(storedToken(), earlier);
    QTest::qWait(0);
    QCOMPARE(m_authEvents->size(), 0);
    QCOMPARE(m_notices->size(), 0);
}

// An absent and a null lifetime count as the same thing and are both stored as -1.
void TestAuthService::tokenWithoutUsableLifetimeIsStoredButNotValid_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("expiresIn");
    QTest::newRow("lifetime absent") << QByteArray(R"({"access_token":"a","refresh_token":"r"})") << qint64(-1);
    QTest::newRow("lifetime null") << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":null})")
                                   << qint64(-1);
}

// The sign-in is accepted and announced as true, yet isLoggedIn() says no for the stored token.
// Both rows carry a refresh token, unlike the refused cases in shortSignInsAtTheRealServer().
void TestAuthService::tokenWithoutUsableLifetimeIsStoredButNotValid()
{
    QFETCH(QByteArray, body);
    QFETCH(qint64, expiresIn);
    m_server->server().forceResponse(kTokenRoute, 200, body);

    const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));

    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, body);
    const AuthToken token = storedToken();
    QCOMPARE(token.accessToken, QStringLiteral("a"));
    QCOMPARE(token.refreshToken, QStringLiteral("r"));
    QCOMPARE(token.expiresIn, expiresIn);
    QVERIFY(!locate<AuthService>().isLoggedIn(token));
    QTRY_COMPARE(m_authEvents->size(), 1);
    QCOMPARE(m_authEvents->at(0).at(0).toBool(), true);
}

void TestAuthService::pageInPlaceOfTheTokenIsANetworkLogin_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("a portal's page") << QByteArray("<html><body>Willkommen im Gäste-WLAN</body></html>");
    // Shaped like a good token reply except for the byte 0xFF, which cannot occur in UTF-8. The
    // hex escape ends at the backslash after it; a hex digit there would be taken into the escape.
    QTest::newRow("not UTF-8") << QByteArray("{\"access_token\":\"\xff\",\"refresh_token\":\"r\"}");
    QTest::newRow("empty body") << QByteArray();
}

// The line runs between bodies that cannot be read as JSON, which are taken for a network's login
// page, and JSON of the wrong shape, which gives UnexpectedError.
void TestAuthService::pageInPlaceOfTheTokenIsANetworkLogin()
{
    QFETCH(QByteArray, body);
    m_server->server().forceResponse(kTokenRoute, 200, body, "text/html");
    signInAsEarlierUser();
    const AuthToken earlier = storedToken();

    const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));

    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.body, QByteArray(R"({"error":"NetworkLoginRequired"})"));
    QCOMPARE(storedToken(), earlier);
    QTest::qWait(0);
    QCOMPARE(m_authEvents->size(), 0);
    QCOMPARE(m_notices->size(), 0);
}

// With a refresh token a short lifetime does not matter. Without one, 7200 s is still refused and
// 7202 s is accepted; the rows do not pin the value between.
void TestAuthService::shortSignInsAtTheRealServer_data()
{
    QTest::addColumn<qint64>("expiresIn");
    QTest::addColumn<bool>("refreshToken");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("one hour with a refresh token") << qint64(3600) << true << true;
    QTest::newRow("two hours with a refresh token") << qint64(7200) << true << true;
    QTest::newRow("one hour without") << qint64(3600) << false << false;
    QTest::newRow("two hours without") << qint64(7200) << false << false;
    QTest::newRow("two hours and a second without") << qint64(7202) << false << true;
}

// No earlier user is signed in here, so an empty access token afterwards proves that a refused
// sign-in stored nothing.
void TestAuthService::shortSignInsAtTheRealServer()
{
    QFETCH(qint64, expiresIn);
    QFETCH(bool, refreshToken);
    QFETCH(bool, signedIn);
    // Both settings have to be in place before the login, because they shape the token reply it
    // gets.
    m_server->server().setTokenLifetime(expiresIn);
    m_server->server().setIssuesRefreshTokens(refreshToken);
    waitForServiceLog();
    const LogTail log;

    const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));

    const AuthToken token = storedToken();
    if (!signedIn) {
        // Nothing stored, nothing announced: the login screen says why.
        QCOMPARE(reply.status, 400);
        QCOMPARE(errorCodeOf(reply), QStringLiteral("SignInExpiresTooSoon"));
        QVERIFY(token.accessToken.isEmpty());
        // The lifetime is part of the expected text, for example "expires in 3600 s". On failure
        // the whole tail is printed.
        QTRY_VERIFY2(log.text().contains(
                         QStringLiteral("the sign-in expires in %1 s and has no refresh token").arg(expiresIn)),
                     qPrintable(log.text()));
        QTest::qWait(0);
        QCOMPARE(m_authEvents->size(), 0);
        return;
    }
    QCOMPARE(reply.status, 200);
    QCOMPARE(token.expiresIn, expiresIn);
    // Ties the stored token to the row: a refresh token is present exactly when the server was
    // told to issue one.
    QCOMPARE(token.refreshToken.isEmpty(), !refreshToken);
    QVERIFY(locate<AuthService>().isLoggedIn(token));
    QTRY_COMPARE(m_authEvents->size(), 1);
    QCOMPARE(m_authEvents->at(0).at(0).toBool(), true);
}

// The scripted refusal echoes the password and the client secret, so the log line is tested with a
// server that repeats what it was sent.
void TestAuthService::refusalDescriptionGoesToTheLogWithoutSecrets()
{
    const QString password = QStringLiteral("Sommer-Passwort-99");
    // The raw string needs its "js" delimiter because the JSON contains a closing parenthesis
    // followed by a quote, which would end a plain one. Passing both values to one arg() call
    // fills the places in a single pass, so a "%2" inside the password would stay as it is.
    m_server->server().forceResponse(
        kTokenRoute, 400,
        QStringLiteral(R"js({"error":"invalid_request","error_description":"Bad credentials for %1 (client %2)"})js")
            .arg(password, QString::fromUtf8(AppConfig::oauthClientSecret))
            .toUtf8());
    waitForServiceLog();
    const LogTail log;

    const HttpReply reply = Async::waitFor(
        locate<AuthService>().authenticateWithPw(SeedCredentials::demoEmail, password, QString()));

    QCOMPARE(reply.status, 400);
    // Only the secrets are replaced; the error code and the rest of the description must survive,
    // as they explain the refusal.
    QTRY_VERIFY(log.text().contains(
        QStringLiteral("Login refused: invalid_request (Bad credentials for <redacted> (client <redacted>))")));
    QVERIFY(!log.text().contains(password));
    QVERIFY(!log.text().contains(QString::fromUtf8(AppConfig::oauthClientSecret)));
}

void TestAuthService::secretsNeverReachTheLog()
{
    waitForServiceLog();
    const LogTail log;
    Async::waitFor(locate<AuthService>().authenticateWithPw(SeedCredentials::specialEmail,
                                                            SeedCredentials::specialPassword, QString()));
    const AuthToken token = storedToken();
    // Every text contains the empty string, so an empty token would make the checks below fail for
    // a misleading reason.
    QVERIFY(!token.accessToken.isEmpty());

    const QString text = log.text();
    // These two positive checks show that the tail really covers this login; on an empty log the
    // checks for absence would prove nothing.
    QVERIFY(text.contains(QStringLiteral("CurrentDomain: ") + m_server->baseUrl()));
    QVERIFY(text.contains(QStringLiteral("Status: 200")));
    QVERIFY(!text.contains(token.accessToken));
    QVERIFY(!text.contains(token.refreshToken));
    QVERIFY(!text.contains(SeedCredentials::specialPassword));
    // The password also exists in the percent-encoded form that the request body carries, and a
    // logged body would show only that form.
    QVERIFY(!text.contains(QString::fromLatin1(QUrl::toPercentEncoding(SeedCredentials::specialPassword))));
    QVERIFY(!text.contains(QString::fromUtf8(AppConfig::oauthClientSecret)));
    // The Authorization header holds the secret in Base64, where a search for the plain secret
    // would miss it.
    const QByteArray basic = (QByteArray(AppConfig::oauthClientId) + ':' + AppConfig::oauthClientSecret).toBase64();
    QVERIFY(!text.contains(QString::fromLatin1(basic)));
}

void TestAuthService::logOutRemovesTokenBeforeAnnouncingFalse_data()
{
    QTest::addColumn<bool>("tokenStored");
    QTest::addColumn<bool>("stackShown");
    QTest::newRow("token stored") << true << true;
    QTest::newRow("no token stored") << false << true;
    QTest::newRow("no navigation stack for the notice") << true << false;
}

// logOut() is not awaited here, so the test waits for the event and then for the listener's read.
// What the listener saw is the proof that the token was gone before the announcement.
void TestAuthService::logOutRemovesTokenBeforeAnnouncingFalse()
{
    QFETCH(bool, tokenStored);
    QFETCH(bool, stackShown);
    if (tokenStored)
        signInAsEarlierUser();
    // Without a navigator there is no stack to show a notice on, but the token must still be
    // removed and the event still sent.
    if (!stackShown)
        m_navigator.reset();
    StoreAtAnnouncement listener;
    listener.watch(this);

    locate<AuthService>().logOut();

    QTRY_COMPARE(m_authEvents->size(), 1);
    QCOMPARE(m_authEvents->at(0).at(0).toBool(), false);
    QTRY_VERIFY(listener.seen->has_value());
    // The value is known to be present here, so a default token means that the store was read and
    // found empty.
    QCOMPARE(**listener.seen, AuthToken());
    QCOMPARE(storedToken(), AuthToken());
    // The server choice survives the logout.
    QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("current_domain")),
             std::optional<QString>(m_server->baseUrl()));
    if (stackShown) {
        // A plain comparison is enough: the notice has to be there by the time the listener has
        // read the store.
        QCOMPARE(m_notices->size(), 1);
        QCOMPARE(m_notices->at(0).at(0).toString(), QStringLiteral("Erfolgreich ausgelogt."));
        QCOMPARE(m_notices->at(0).at(1).toBool(), false);
    } else {
        QCOMPARE(m_notices->size(), 0);
    }
}

// One test covers the whole life of the remembered account, since each step builds on the state
// left by the one before: sign in, be refused, log out.
void TestAuthService::signInRemembersTheAccountAndItsOrigin()
{
    auto &preferences = PreferencesStore::instance();
    // The remembered origin is scheme, host and port without the slash that ends the base URL.
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(m_server->server().port());
    QCOMPARE(Async::waitFor(locate<AuthService>().authenticateWithPw(SeedCredentials::demoEmail,
                                                                     SeedCredentials::demoPassword, QString()))
                 .status,
             200);
    QCOMPARE(preferences.getString(QStringLiteral("sign_in_email")), SeedCredentials::demoEmail);
    QCOMPARE(preferences.getString(QStringLiteral("sign_in_origin")), origin);

    // A refused sign-in changes nothing.
    QCOMPARE(Async::waitFor(locate<AuthService>().authenticateWithPw(SeedCredentials::specialEmail,
                                                                     QStringLiteral("falsch"), QString()))
                 .status,
             400);
    QCOMPARE(preferences.getString(QStringLiteral("sign_in_email")), SeedCredentials::demoEmail);

    // The logout forgets it with the token.
    locate<AuthService>().logOut();
    // One event comes from the first sign-in and one from the logout; the refused attempt between
    // them adds none.
    QTRY_COMPARE(m_authEvents->size(), 2);
    QCOMPARE(preferences.getString(QStringLiteral("sign_in_email")), std::nullopt);
    QCOMPARE(preferences.getString(QStringLiteral("sign_in_origin")), std::nullopt);
}

// The first column holds labels that choose a branch in the test, not tokens to send.
void TestAuthService::refreshGrantGivesNewTokensOnce_data()
{
    QTest::addColumn<QString>("refreshToken");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("issued at sign-in") << "issued" << 200 << QString();
    QTest::newRow("used up by a refresh") << "used" << 400 << "invalid_grant";
    QTest::newRow("revoked by the server") << "revoked" << 400 << "invalid_grant";
    QTest::newRow("unknown") << "unknown" << 400 << "invalid_grant";
}

// Talks to the API service directly with tokens taken straight from the server, so the sign-in
// logic of AuthService plays no part in the result.
void TestAuthService::refreshGrantGivesNewTokensOnce()
{
    QFETCH(QString, refreshToken);
    QFETCH(int, status);
    QFETCH(QString, error);
    DemoServer &server = m_server->server();
    const TokenIssuer::Issued issued = server.issueTokens(SeedCredentials::demoEmail);
    auto &api = locate<AuthApiService>();
    QString sent = issued.refreshToken;
    // The first use has to succeed; the same token is then sent again below and must be refused,
    // which shows that a refresh token works once.
    if (refreshToken == QLatin1String("used"))
        QCOMPARE(Async::waitFor(api.sendRefreshTokenRequest(m_server->baseUrl(), sent)).status, 200);
    else if (refreshToken == QLatin1String("revoked"))
        server.revokeRefreshTokens();
    else if (refreshToken == QLatin1String("unknown"))
        sent = QStringLiteral("nie-ausgegeben");

    const HttpReply reply = Async::waitFor(api.sendRefreshTokenRequest(m_server->baseUrl(), sent));
    QCOMPARE(reply.status, status);
    const QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    // On success the reply has no "error", which reads as an empty string and matches the empty
    // column of the first row.
    QCOMPARE(body.value(QStringLiteral("error")).toString(), error);
    if (status != 200)
        return;
    // New tokens of the same user, which the server takes.
    const QString access = body.value(QStringLiteral("access_token")).toString();
    // Both tokens must differ from the issued pair, so an echo of the old ones would not pass.
    QVERIFY(!access.isEmpty() && access != issued.accessToken);
    QVERIFY(!body.value(QStringLiteral("refresh_token")).toString().isEmpty());
    QVERIFY(body.value(QStringLiteral("refresh_token")).toString() != issued.refreshToken);
    QCOMPARE(body.value(QStringLiteral("expires_in")).toInteger(), 43199);
    // A new-looking token is not enough: the server has to accept it on a route that asks for a
    // bearer token.
    const HttpReply accounts = Async::waitFor(HttpClient::get(m_server->baseUrl() + QStringLiteral("auth/accounts"),
                                                              {{"authorization", "Bearer " + access.toUtf8()}}));
    QCOMPARE(accounts.status, 200);
}

// The moc include after this is needed because the Q_OBJECT class is defined in a source file, not
// in a header.
VANTORA_TEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
