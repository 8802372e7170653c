// The check-in service against the stand-in server over loopback: the exact
// requests of the three calls, how answers are read and which failures
// reach the caller.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "entities/failure.h"
#include "entities/sign_in_expired_failure.h"
#include "locator.h"
#include "log_tail.h"
#include "logging.h"
#include "platform/async.h"
#include "recording_peer.h"
#include "server_fixture.h"
#include "services/check_in_service.h"
#include "services/domain_service.h"
#include "test_main.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace CheckInRequests;

// Runs the check-in service through real HTTP exchanges and then looks at both ends: what the
// caller got back, and what the server recorded or stored. init() gives each test function and
// data row a fresh server and a signed-in token. A test may then plant an answer, a dropped
// connection or an expired token, calls the service and blocks in Async::waitFor until the task
// ends. Failures are compared by their display text, where an empty string stands for success. The
// check-in tests follow the path of the app: read the registration, turn it into guest rows, send
// the changes. Planted faults and changes of domain have to come before the call they are meant
// for.
class TestCheckInService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init() and cleanup() around each data row as well, not just around each test
    // function, so rows cannot see each other's requests.
    void init();
    void cleanup();

    // QTest pairs a slot with its table by the _data suffix; renaming one without the other leaves
    // QFETCH without its columns.
    void lookupByTicketSendsTextAsBase64_data();
    void lookupByTicketSendsTextAsBase64();
    void lookupByIdSendsGet();
    void lookupFailures_data();
    void lookupFailures();
    void expiredTokenAtServer();
    void tokenIsReadJustBeforeEachCall();
    void requestsAreLoggedWithoutToken();
    void answerLinesRedactSessionHeaders_data();
    void answerLinesRedactSessionHeaders();
    void checkInOutBodyHasKeysInOrder();
    void bothFlagsToggleEveryPerson();
    void nothingToChangeSendsNothing();
    void selectedGuestsAreSent();
    void checkInOutAnswers_data();
    void checkInOutAnswers();
    void labelPathOfServerBadge();

private:
    // Located anew at each use instead of being kept in a member, so a test cannot hold on to a
    // service from before resetAll().
    CheckInService &service() { return locate<CheckInService>(); }
    DemoServer &server() { return m_server->server(); }
    // Builds the text a ticket's QR code carries. The base URL already ends in a slash, and the
    // query is appended as it stands, so it has to bring its own "?".
    QString ticketOf(const QString &visitorId, const QString &query = {}) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + query;
    }
    // The failure's display text, or "" when the task succeeded.
    template<typename T> static QString failureOf(QCoro::Task<T> task)
    {
        // Takes a task of whatever result type, so lookups and check-ins share it; the result
        // itself is dropped. Only exceptions derived from std::exception become text, others go on
        // to QTest and fail the test.
        try {
            (void)Async::waitFor(std::move(task));
            // QString compares null and empty as equal, so this matches the "" that the data
            // tables use for success.
            return QString();
        } catch (const std::exception &error) {
            return failureDisplayText(error);
        }
    }

    // Owned per test: replacing it in init() starts with empty request lists, on which checks such
    // as "exactly one request" rely.
    std::unique_ptr<ServerFixture> m_server;
    // The token from init(). A later signInAs() in a test does not update it, so it still names
    // the first sign-in.
    QString m_token;
};

void TestCheckInService::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    // Signing in needs the running server, so it comes last; the tests expect this token in the
    // authorization header of their calls.
    m_token = m_server->signInAs();
}

void TestCheckInService::cleanup()
{
    // QTest uses one object for all tests, so without this the server of a finished test would
    // live on until the next init() or the end of the run.
    m_server.reset();
}

void TestCheckInService::lookupByTicketSendsTextAsBase64_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("main guest query") << "?type=main";
    QTest::newRow("escort query") << "?type=escort&escort=1";
    QTest::newRow("no query") << "";
    // Umlauts and the euro sign take several bytes in UTF-8, and the euro sign has no place in
    // Latin-1, so this row fails if the text is encoded any other way before Base64.
    QTest::newRow("non-ASCII text") << QString::fromUtf8("?gruß=äöü€");
}

void TestCheckInService::lookupByTicketSendsTextAsBase64()
{
    QFETCH(QString, query);
    // The whole ticket URL is handed over, not just the visitor id in it; the same text has to
    // come back out of the request body below.
    const QString text = ticketOf(SeedData::freshWithTwoEscorts, query);
    const GuestInfo info = Async::waitFor(service().getGestInfoFromQrData(text));
    QCOMPARE(info.visitorId, SeedData::freshWithTwoEscorts);
    QCOMPARE(info.firstName, QString("Anna"));
    // The count includes the main guest: 3 here means one main guest and the two escorts checked
    // in the next line. The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(info.visitorCount, qint64(3));
    QCOMPARE(info.escortPersons->size(), 2);

    const QList<RecordedRequest> requests = server().requestsTo(lookupRoute);
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QString("apiExtern/events/visitors/checkinInfos"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("authorization"), "Bearer " + m_token.toUtf8());
    QCOMPARE(request.body, lookupBody(text));
    // Decodes the body independently of lookupBody(), so a mistake in that helper cannot hide one
    // in the service. Nine bytes precede the Base64 text and two follow it, hence the length of
    // size - 11: a body of 111 bytes holds 100 bytes of Base64.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(request.body.mid(9, request.body.size() - 11))), text);
}

void TestCheckInService::lookupByIdSendsGet()
{
    const GuestInfo info = Async::waitFor(service().getGestInfo(SeedData::withNote));
    QCOMPARE(info.visitorId, SeedData::withNote);
    QCOMPARE(info.lastName, QString::fromUtf8("Öztürk"));
    QVERIFY(info.internalNote->startsWith(QStringLiteral("Rollstuhlfahrer")));

    const QList<RecordedRequest> requests = server().requestsTo(lookupByIdRoute);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].path, "apiExtern/events/visitors/" + SeedData::withNote + "/checkin");
    // The GET has no body, yet its content type is part of the exact request and is pinned like
    // the rest.
    QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(requests[0].header("authorization"), "Bearer " + m_token.toUtf8());
    QVERIFY(requests[0].body.isEmpty());
}

// Fills the table for both ways to look up a guest: ten cases, each once by ticket and once by id,
// so twenty rows. The visitor only matters where no answer is forced, since a forced answer
// replaces the server's own.
void TestCheckInService::lookupFailures_data()
{
    QTest::addColumn<bool>("byTicket");
    QTest::addColumn<int>("status"); // 0: no forced answer; -1: connection dropped
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("visitor");
    QTest::addColumn<QString>("failure"); // display text, or its start when it ends in "("

    // An answer naming "invalid_token" is an expired sign-in, never a verdict
    // on the guest.
    const QString expired = QStringLiteral("Anmeldung abgelaufen – bitte neu anmelden");
    for (const bool byTicket : {true, false}) {
        // The one expectation that depends on the kind of lookup; the other failure texts are the
        // same for both.
        const QString notFound = byTicket ? QStringLiteral("Exception: Keinen gültiger Gast gefunden")
                                          : QStringLiteral("Exception: Keinen Gast für diese ID gefunden");
        const char *kind = byTicket ? "by ticket: " : "by id: ";
        // The return type is spelled out because a plain lambda would try to return QTestData by
        // value, which cannot be copied. The joined name is a temporary, which is fine as newRow()
        // copies the tag.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow((QByteArray(kind) + name).constData());
        };
        const QString known = SeedData::freshWithTwoEscorts;

        // Status 0 leaves the server to answer by itself, so this row covers its real reply to an
        // id it does not know.
        row("unknown visitor") << byTicket << 0 << QByteArray() << QStringLiteral("v-unbekannt") << notFound;
        row("invalid_token inside a note of a 200 answer")
            << byTicket << 200 << QByteArray(R"({"visitorId": "v-1", "internalNote": "x invalid_token x"})") << known
            << expired;
        // Only a JSON answer is the service's: a page is no verdict.
        row("404 with an HTML page") << byTicket << 404 << QByteArray("<html><body>Not Found</body></html>") << known
                                     << QStringLiteral("Unerwartete Antwort, nicht vom Server (Status 404)");
        // An empty object is still JSON, so unlike the page above it counts as the service's word
        // that there is no such guest.
        row("404 with {}") << byTicket << 404 << QByteArray("{}") << known << notFound;
        // A lookup shows only the status here; the errorMessage of the answer does not reach the
        // display text.
        row("500 with error object") << byTicket << 500 << QByteArray(R"({"errorType": "X", "errorMessage": "kaputt"})")
                                     << known << QStringLiteral("Fehler auf dem Server (Status 500)");
        // Valid JSON, but a list has no fields to read, so it gets a failure of its own instead of
        // an empty guest.
        row("200 with a list") << byTicket << 200 << QByteArray("[]") << known
                               << QStringLiteral("Antwort des Servers ist kein JSON-Objekt");
        // The byte 0xFF cannot occur in UTF-8. The answer has to fail as a whole rather than yield
        // a name with a replacement character.
        row("200 with bytes that are not UTF-8") << byTicket << 200 << QByteArray("{\"firstName\": \"\xff\"}") << known
                                                 << QStringLiteral("Unlesbare Antwort (Status 200)");
        // 2.0 equals a whole number but is written as a floating-point one, and the reader insists
        // on the integer form instead of converting.
        row("200 with visitorCount 2.0") << byTicket << 200 << QByteArray(R"({"visitorCount": 2.0})") << known
                                         << QStringLiteral("Unerwarteter Feldtyp in der Antwort des Servers: "
                                                           "\"visitorCount\" (erwartet: ganze Zahl)");
        row("200 with status 17") << byTicket << 200 << QByteArray(R"({"status": 17})") << known
                                  << QStringLiteral("Unerwarteter Feldtyp in der Antwort des Servers: "
                                                    "\"status\" (erwartet: Text)");
        row("connection dropped") << byTicket << -1 << QByteArray() << known
                                  << QStringLiteral("Keine Verbindung zum Server (Verbindung abgebrochen)");
    }
}

void TestCheckInService::lookupFailures()
{
    QFETCH(bool, byTicket);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, visitor);
    QFETCH(QString, failure);

    // Has to name the route of the call made below: a fault planted on the other route would leave
    // this call with the server's normal answer.
    const QString route = byTicket ? lookupRoute : lookupByIdRoute;
    if (status > 0)
        server().forceResponse(route, status, body);
    else if (status < 0)
        server().dropConnection(route);

    QString shown;
    if (byTicket)
        shown = failureOf(service().getGestInfoFromQrData(ticketOf(visitor, QStringLiteral("?type=main"))));
    else
        shown = failureOf(service().getGestInfo(visitor));
    // Compares the whole text, so a row's expectation must include the status or reason in
    // brackets.
    QCOMPARE(shown, failure);
    // Qt's HTTP layer itself sends a GET once more when the connection closes
    // before any answer; the service adds no retry of its own.
    if (status >= 0)
        QCOMPARE(server().requestsTo(route).size(), 1);
}

void TestCheckInService::expiredTokenAtServer()
{
    // Renewed on the way: the lookup goes through.
    server().expireAllTokens();
    // The access token is refused, but the refresh token still works, so the caller notices
    // nothing.
    QCOMPARE(failureOf(service().getGestInfoFromQrData(ticketOf(SeedData::freshWithTwoEscorts))), QString());

    // The server refuses the renewal: an expired sign-in, whose own message
    // keeps the service's words for the log.
    server().expireAllTokens();
    // Both steps are needed: with the refresh tokens still valid the service would renew and
    // succeed, as it just did.
    server().revokeRefreshTokens();
    const QString expired = QStringLiteral("Anmeldung abgelaufen – bitte neu anmelden");
    QCOMPARE(failureOf(service().getGestInfoFromQrData(ticketOf(SeedData::freshWithTwoEscorts))), expired);
    // Optional, so that a call that does not throw leaves it unset and fails the comparison,
    // instead of passing for an empty message. Other exception types are not caught here and end
    // the test.
    std::optional<QString> message;
    try {
        (void)Async::waitFor(service().getGestInfo(SeedData::freshWithTwoEscorts));
    } catch (const SignInExpiredFailure &failure) {
        message = failure.message();
    }
    QCOMPARE(message, QStringLiteral("Sicherheits Token abgelaufen. Bitte ein und ausloggen und nochmal versuchen"));

    GuestListElement mainGuest;
    // Without the reset, a check-in that threw nothing would be compared with the message left
    // over from the lookup.
    message.reset();
    try {
        (void)Async::waitFor(service().checkInGuests({mainGuest}, true, false, true, SeedData::freshWithTwoEscorts));
    } catch (const SignInExpiredFailure &failure) {
        message = failure.message();
    }
    // The check-in words its message differently from the lookup, so the two must not be merged
    // into one constant.
    QCOMPARE(message, QStringLiteral("Sicherheits Token abgelaufen. Bitte nochmal versuchen"));
    // Refused for its token, so nothing was stored.
    QCOMPARE(server().requestsTo(checkInOutRoute).size(), 1);
    // Asks the server's stored registration, not the client, whether the main guest is still
    // absent.
    QVERIFY(!server().visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool());
}

void TestCheckInService::tokenIsReadJustBeforeEachCall()
{
    (void)Async::waitFor(service().getGestInfo(SeedData::withNote));
    // Signs in again without touching the service, which then has to pick up the new token by
    // itself.
    const QString second = m_server->signInAs();
    // Guards the test: with two equal tokens the header checks below would pass even if the
    // service kept the first one.
    QVERIFY(second != m_token);
    (void)Async::waitFor(service().getGestInfo(SeedData::withNote));

    const QList<RecordedRequest> requests = server().requestsTo(lookupByIdRoute);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].header("authorization"), "Bearer " + m_token.toUtf8());
    QCOMPARE(requests[1].header("authorization"), "Bearer " + second.toUtf8());
}

void TestCheckInService::requestsAreLoggedWithoutToken()
{
    // Messages before a handle is ready are dropped: wait for the service's
    // own first line before the calls whose lines are checked.
    (void)service();
    // Reads the file anew on each call, as QTRY_VERIFY evaluates its condition repeatedly. A file
    // that cannot be opened yet gives an empty text, so the polling goes on.
    auto logText = [] {
        QFile file(Logging::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The two log handles become ready independently, so each is waited for; waiting for one says
    // nothing about the lines of the other.
    QTRY_VERIFY(logText().contains(QStringLiteral("[CheckInApiService]: initLog(): Ready to Log!")));
    QTRY_VERIFY(logText().contains(QStringLiteral("[CheckInService]: initLog(): Ready to Log!")));

    (void)Async::waitFor(service().getGestInfoFromQrData(ticketOf(SeedData::freshWithTwoEscorts)));
    (void)Async::waitFor(service().getGestInfo(SeedData::withNote));
    // Reads the registration again to get rows for the check-in, which logs its own request and
    // result lines.
    const QList<GuestListElement> list =
        service().getGuestList(Async::waitFor(service().getGestInfo(SeedData::withNote)));
    (void)Async::waitFor(service().checkInGuests(list, true, false, false, SeedData::withNote));

    const QString text = logText();
    const QString base = m_server->baseUrl();
    // The newline is part of the check: the line has to end right after the URL, with no header or
    // body behind it.
    QVERIFY(text.contains("[CheckInApiService]: req: " + base + "apiExtern/events/visitors/checkinInfos\n"));
    QVERIFY(text.contains("[CheckInApiService]: req: " + base + "apiExtern/events/visitors/" + SeedData::withNote
                          + "/checkin\n"));
    QVERIFY(text.contains("[CheckInApiService]: req: " + base + "apiExtern/events/visitors/" + SeedData::withNote
                          + "/checkInOut\n"));
    QVERIFY(text.contains(QStringLiteral("[CheckInService]: code: 200\n")));
    QVERIFY(text.contains(QStringLiteral("[CheckInService]: CheckInAllLists built:\n")));
    QVERIFY(text.contains(QStringLiteral("[CheckInService]: res: 200\n")));
    // Searches the whole log text, so the token may not turn up in lines other than those checked
    // above either.
    QVERIFY(!text.contains(m_token));
}

void TestCheckInService::answerLinesRedactSessionHeaders_data()
{
    QTest::addColumn<bool>("checkInOut");
    QTest::addColumn<QString>("linePrefix");
    QTest::newRow("lookup") << false << QStringLiteral("[CheckInService]: GuestInfoRes: ");
    // The prefix runs on into "HttpReply(" because the service also writes lines such as
    // "[CheckInService]: res: 200", which must not be counted.
    QTest::newRow("check-in/out") << true << QStringLiteral("[CheckInService]: res: HttpReply(");
}

void TestCheckInService::answerLinesRedactSessionHeaders()
{
    QFETCH(bool, checkInOut);
    QFETCH(QString, linePrefix);
    // A server (or a proxy before it) that opens a session with its answer.
    RecordingPeer sessionServer("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Type: application/json\r\n"
                                "Set-Cookie: JSESSIONID=s3cr3t-session; Path=/; HttpOnly\r\n"
                                "Proxy-Authorization: Basic cHJveHk6cHc=\r\nContent-Length: 2\r\n\r\n{}");
    // Points the service at the recording peer instead of m_server. The temporary DomainService
    // lives until the end of the full expression, so it outlasts the awaited task.
    Async::waitFor(DomainService().setDomain(sessionServer.url(QString())));
    (void)service();
    auto logText = [] {
        QFile file(Logging::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QTRY_VERIFY(logText().contains(QStringLiteral("[CheckInService]: initLog(): Ready to Log!")));
    const LogTail log;

    CheckInOutList lists;
    // One guest is enough: the peer gives its fixed answer whatever is sent.
    lists.checkinGuests << CheckInOutGuest::forMainGuest();
    // The 400 makes both calls fail, and the failing path has to redact the headers too.
    const QString failure = checkInOut ? failureOf(service().checkInOutList(lists, SeedData::freshWithTwoEscorts))
                                       : failureOf(service().getGestInfo(SeedData::freshWithTwoEscorts));
    QVERIFY(!failure.isEmpty());
    // One request means one answer, which the count of log lines below builds on.
    QCOMPARE(sessionServer.requestHeads().size(), 1);

    const QStringList lines = log.text().split(QLatin1Char('\n')).filter(linePrefix);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("Set-Cookie: <redacted>")), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(QStringLiteral("Proxy-Authorization: <redacted>")), qPrintable(lines[0]));
    // An ordinary header stays readable: the redaction works on single headers and does not blank
    // the whole answer.
    QVERIFY2(lines[0].contains(QStringLiteral("Content-Type: application/json")), qPrintable(lines[0]));
    // Looks beyond the one matching line, as the values could also leak through another line
    // written during the call.
    QVERIFY(!log.text().contains(QStringLiteral("s3cr3t-session")));
    QVERIFY(!log.text().contains(QStringLiteral("cHJveHk6cHc=")));
}

void TestCheckInService::checkInOutBodyHasKeysInOrder()
{
    const GuestInfo info = Async::waitFor(service().getGestInfo(SeedData::freshWithTwoEscorts));
    // The client stamps the date itself, so its exact value is unknown here. Clock readings on
    // both sides of the call bound it instead.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    (void)Async::waitFor(
        service().checkInGuests(service().getGuestList(info), true, false, false, SeedData::freshWithTwoEscorts));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const QList<RecordedRequest> requests = server().requestsTo(checkInOutRoute);
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, "apiExtern/events/visitors/" + SeedData::freshWithTwoEscorts + "/checkInOut");
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("authorization"), "Bearer " + m_token.toUtf8());
    // In this short form "m" is the main guest and the numbers are escort numbers: all three are
    // checked in and nobody is checked out.
    QCOMPARE(describeBody(request.body), QString("in:m,0,1 out:"));

    // The whole body, with the date the client stamped on it.
    const auto json = nlohmann::ordered_json::parse(request.body.toStdString());
    // The parsed JSON only supplies the date, in milliseconds since the epoch; the comparison
    // below works on the raw text.
    const qint64 date = json["checkinDate"].get<qint64>();
    QVERIFY(date >= before && date <= after);
    // Written out by hand, since comparing parsed objects would miss a change in key order or
    // spacing. The main guest carries null for both escort fields, while escorts carry their
    // number counting from 0.
    const std::string expected = R"({"printLabels":true,"internalNote":"","checkinDate":)" + std::to_string(date)
        + R"(,"checkinGuests":[{"mainGuest":true,"escortPerson":null,"escortPersonNumber":null},)"
          R"({"mainGuest":false,"escortPerson":true,"escortPersonNumber":0},)"
          R"({"mainGuest":false,"escortPerson":true,"escortPersonNumber":1}],"checkoutGuests":[]})";
    QCOMPARE(request.body.toStdString(), expected);
}

// The flags of checkInGuests() are, in order: check in, check out, main guest only. With the first
// two both set, the state of each row decides its direction, so one request can carry both lists.
void TestCheckInService::bothFlagsToggleEveryPerson()
{
    // Main guest present, first escort absent, second present.
    server().putVisitor(QJsonObject {{"visitorId", "v-toggle"},
                                     {"firstName", "Toni"},
                                     {"lastName", "Wechsel"},
                                     {"visitorCount", 3},
                                     {"mainGuestCheckedIn", true},
                                     {"mainGuestCheckedOut", false},
                                     {"escortPersons",
                                      QJsonArray {QJsonObject {{"number", 0}, {"firstName", "Eins"}},
                                                  QJsonObject {{"number", 1}, {"checkedIn", true}}}}},
                        SeedData::mainEventId);
    const GuestInfo info = Async::waitFor(service().getGestInfo(QStringLiteral("v-toggle")));
    const QString label = Async::waitFor(
        service().checkInGuests(service().getGuestList(info), true, true, false, QStringLiteral("v-toggle")));
    // The main guest and escort 1 were present and go out, escort 0 was absent and comes in.
    QCOMPARE(sentCheckInOuts(server()), QStringList {"v-toggle in:0 out:m,1"});
    QVERIFY(label.startsWith(QStringLiteral("badges/")));

    // Main guest only: the escorts are left alone.
    const GuestInfo after = Async::waitFor(service().getGestInfo(QStringLiteral("v-toggle")));
    (void)Async::waitFor(
        service().checkInGuests(service().getGuestList(after), true, true, true, QStringLiteral("v-toggle")));
    // The first toggle left the main guest out, escort 0 in and escort 1 out. The main guest alone
    // therefore comes back in; without the third flag this would read "in:m,1 out:0". The rows are
    // read again first, because the old ones still show the main guest as present.
    QCOMPARE(sentCheckInOuts(server()).last(), QString("v-toggle in:m out:"));
}

// Everybody in this registration is already in, so both calls fail before a request goes out, each
// with its own text.
void TestCheckInService::nothingToChangeSendsNothing()
{
    const GuestInfo info = Async::waitFor(service().getGestInfo(SeedData::checkedInWithEscort));
    const QList<GuestListElement> list = service().getGuestList(info);
    QCOMPARE(failureOf(service().checkInGuests(list, true, false, false, SeedData::checkedInWithEscort)),
             QString("Exception: Gast ist bereits eingecheckt."));
    QCOMPARE(failureOf(service().checkInSelectedGuests(list, SeedData::checkedInWithEscort)),
             QString("Exception: Ausgewählter Gast ist bereits eingecheckt."));
    QVERIFY(server().requestsTo(checkInOutRoute).isEmpty());
}

void TestCheckInService::selectedGuestsAreSent()
{
    const GuestInfo info = Async::waitFor(service().getGestInfo(SeedData::vipWithFourEscorts));
    QList<GuestListElement> list = service().getGuestList(info);
    // One main guest and four escorts; the expectations below count on these five rows.
    QCOMPARE(list.size(), 5);
    // Main guest and first escort are in, the second left, the last two are new.
    for (GuestListElement &row : list)
        row.selected = true;
    (void)Async::waitFor(service().checkOutSelectedGuests(list, SeedData::vipWithFourEscorts));
    (void)Async::waitFor(service().checkInSelectedGuests(list, SeedData::vipWithFourEscorts));
    // Check-out takes only those present, check-in only those absent. Both calls get the same
    // rows, read before the check-out, so the second request leaves out the main guest and escort
    // 0 although they have just left. Escort 1, who had left earlier, can come in again.
    QCOMPARE(sentCheckInOuts(server()), (QStringList {"v-1006 in: out:m,0", "v-1006 in:1,2,3 out:"}));
}

void TestCheckInService::checkInOutAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("label"); // the label path on success
    QTest::addColumn<QString>("failure"); // display text, or its start when it ends in "("

    // A missing labelAsset and a null one both mean a stored check-in without a label, not a
    // failure.
    QTest::newRow("no labelAsset") << 200 << QByteArray(R"({"visitorId": "v-1"})") << ""
                                   << "";
    QTest::newRow("labelAsset null") << 200 << QByteArray(R"({"labelAsset": null})") << ""
                                     << "";
    // The blank in the path has to arrive unchanged, neither escaped nor cut.
    QTest::newRow("label path") << 200 << QByteArray(R"({"labelAsset": {"defaultImagePath": "badges/a b.pdf"}})")
                                << "badges/a b.pdf"
                                << "";
    // A 200 answer took the request; one that cannot be read leaves open
    // what was stored, until the registration is read again.
    const QString unreadable = QStringLiteral("Antwort des Servers unlesbar – Check-in nicht bestätigt");
    // An asset that is there but has no path differs from no asset at all: the answer is treated
    // as unreadable.
    QTest::newRow("labelAsset without path")
        << 200 << QByteArray(R"({"labelAsset": {"id": "la-1"}})") << "" << unreadable;
    QTest::newRow("path not a string") << 200 << QByteArray(R"({"labelAsset": {"defaultImagePath": 5}})") << ""
                                       << unreadable;
    QTest::newRow("labelAsset not an object")
        << 200 << QByteArray(R"({"labelAsset": "badges/x.pdf"})") << "" << unreadable;
    QTest::newRow("200 with a page that is no JSON") << 200 << QByteArray("<html>ok</html>") << "" << unreadable;
    // Without the note this answer would be a success without a label; the words "invalid_token"
    // take precedence over the status 200.
    QTest::newRow("invalid_token in a 200 answer")
        << 200 << QByteArray(R"({"labelAsset": null, "note": "invalid_token"})") << ""
        << "Anmeldung abgelaufen – bitte neu anmelden";
    // For a refused check-in the server's own message is shown, whereas the lookups show none of
    // its errorMessage.
    QTest::newRow("refusal with message")
        << 400 << QByteArray(R"({"errorType": "ALREADY_CHECKED_IN", "errorMessage": "Anna ist bereits da."})") << ""
        << "Exception: Anna ist bereits da.";
    // With no message to show, the bare word remains, without a colon.
    QTest::newRow("refusal without message") << 400 << QByteArray("{}") << ""
                                             << "Exception";
    QTest::newRow("500 with HTML") << 500 << QByteArray("<h1>Fehler</h1>") << ""
                                   << "Fehler auf dem Server (Status 500)";
}

void TestCheckInService::checkInOutAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, label);
    QFETCH(QString, failure);
    server().forceResponse(checkInOutRoute, status, body);

    // A default row stands for a main guest who is not checked in; otherwise there would be
    // nothing to change and no request to answer.
    GuestListElement mainGuest;
    auto task = service().checkInGuests({mainGuest}, true, false, false, SeedData::freshWithTwoEscorts);
    QString shown;
    QString path;
    try {
        // failureOf() would drop the result, and here the label path is needed as well. On a
        // failure the path stays empty, which is what the failing rows expect.
        path = Async::waitFor(std::move(task));
    } catch (const std::exception &error) {
        shown = failureDisplayText(error);
    }
    QCOMPARE(shown, failure);
    QCOMPARE(path, label);
    // A failed answer must not lead to a second request, as the first may already have been
    // stored.
    QCOMPARE(server().requestsTo(checkInOutRoute).size(), 1);
}

void TestCheckInService::labelPathOfServerBadge()
{
    // An event with name badges names one; an event without answers null.
    const GuestInfo anna = Async::waitFor(service().getGestInfo(SeedData::freshWithTwoEscorts));
    const QString badge = Async::waitFor(
        service().checkInGuests(service().getGuestList(anna), true, false, true, SeedData::freshWithTwoEscorts));
    // Only the start is checked, since the rest of the path is the server's choice.
    QVERIFY2(badge.startsWith(QStringLiteral("badges/")), qPrintable(badge));

    const GuestInfo other = Async::waitFor(service().getGestInfo(SeedData::noBadgeVisitor));
    const QString none = Async::waitFor(
        service().checkInGuests(service().getGuestList(other), true, false, true, SeedData::noBadgeVisitor));
    // The check-in succeeds here too: a visitor without a badge gives an empty path, not an
    // exception.
    QCOMPARE(none, QString());
}

VANTORA_TEST_GUILESS_MAIN(TestCheckInService)
#include "tst_check_in_service.moc"
