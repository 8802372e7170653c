// The stand-in server's own behaviour, where the app's tests do not reach:
// test switches, request recording, form decoding of the token request, the
// ticket lookup, check-in/out state and refusals, documents, the guest
// search filter and the server becoming unreachable. Talks to the server with
// a plain QNetworkAccessManager, with bare sockets where a connection itself
// is looked at, and with the app's HttpClient where its view of an outage
// counts.
#include "app_fixture.h"
#include "demo_server.h"
#include "entities/failure.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "platform/preferences_store.h"
#include "server_fixture.h"
#include "services/auth_token_service.h"
#include "test_certificate.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Accounts the tests sign in with. init() issues its token for demoEmail, so the Bearer calls run
// as that user until a test puts another token into m_token. The other accounts are used at the
// token endpoint, where two-factor codes and form decoding matter.
const QString demoEmail = u"demo@vantora.example"_s;
const QString demoPassword = u"Vantora-Demo-2024"_s;
const QString tfaEmail = u"sicher@vantora.example"_s;
const QString tfaPassword = u"Zwei-Faktor-2024"_s;
const QString tfaCode = u"482913"_s;
const QString specialEmail = u"sonder.zeichen@vantora.example"_s;
// Made of characters that mean something in a form body: a plus, the pair separator, the equals
// sign, a hash and a blank, plus umlauts that take two UTF-8 bytes each. A decoder that mishandles
// one of them ends up with a different password and refuses the sign-in.
const QString specialPassword = u"P+w&d=#1 äöü ß"_s;

// What call() copies out of a finished reply, so that the reply itself can be deleted before the
// test looks at the result.
struct Answer
{
    int status = 0;                         // 0: the server sent no answer
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    // Measured on the client, from just before the request is sent until the waiting loop ends. It
    // therefore includes the whole round trip as well as a delay set on the server.
    qint64 elapsedMs = 0;

    // A body that is not a JSON object gives an empty object here, not an error, and value() then
    // yields defaults. Tests check the status or a concrete value, so that such a body does not
    // pass unnoticed.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Percent-encodes first and turns blanks into plus signs afterwards. The order matters: a literal
// plus has become %2B by then and cannot be confused with a blank. "a b+c" becomes "a+b%2Bc", or
// "a%20b%2Bc" when spaceAsPlus is false. A literal percent sign becomes %25, so the replacement
// does not touch text that contained "%20" itself.
QByteArray formEncode(const QString &text, bool spaceAsPlus = true)
{
    QByteArray encoded = QUrl::toPercentEncoding(text);
    if (spaceAsPlus)
        encoded.replace("%20", "+");
    return encoded;
}

// The tfaCode field is sent even when the code is empty, as "tfaCode=". The refusal row for a
// missing two-factor code relies on this: the field is there but holds nothing.
QByteArray tokenBody(const QString &email, const QString &password, const QString &code = {}, bool spaceAsPlus = true)
{
    return "username=" + formEncode(email, spaceAsPlus) + "&password=" + formEncode(password, spaceAsPlus)
           + "&scope=app&grant_type=password&tfaCode=" + formEncode(code, spaceAsPlus);
}

// HTTP Basic credentials: id and secret joined by a colon, then encoded as one base64 text. The
// defaults are the client the server accepts, and a test passes its own values to be refused.
QByteArray basicClient(const QByteArray &id = VANTORA_DEMO_CLIENT_ID, const QByteArray &secret = VANTORA_DEMO_CLIENT_SECRET)
{
    return "Basic " + (id + ':' + secret).toBase64();
}

// The ticket text is turned into UTF-8 before base64, so umlauts around the link survive the trip.
// Base64 is plain ASCII, which is why fromLatin1 loses nothing.
QByteArray ticketBody(const QString &ticketText)
{
    return QJsonDocument(QJsonObject{{"data"_L1, QString::fromLatin1(ticketText.toUtf8().toBase64())}})
        .toJson(QJsonDocument::Compact);
}

// A default QJsonValue is null, so both escort keys are present in the entry with the value null
// instead of being left out.
QJsonObject mainGuestEntry()
{
    return QJsonObject{{"mainGuest"_L1, true}, {"escortPerson"_L1, QJsonValue()}, {"escortPersonNumber"_L1, QJsonValue()}};
}

// Positions count from 0 in the order of the record's escortPersons array. v-1001 has escorts 0
// and 1, so escortEntry(2) names nobody there and is refused.
QJsonObject escortEntry(int position)
{
    return QJsonObject{{"mainGuest"_L1, false}, {"escortPerson"_L1, true}, {"escortPersonNumber"_L1, position}};
}

// Both guest lists are written even when empty, so a request without a list has to be spelled out
// by hand, as some refusal rows do. The check-in date is the moment this function runs, in
// milliseconds, so two bodies built from the same guests can differ; a test that needs the exact
// bytes keeps the result in a variable.
QByteArray checkInOutBody(const QJsonArray &checkIns, const QJsonArray &checkOuts)
{
    return QJsonDocument(QJsonObject{{"printLabels"_L1, true},
                                     {"internalNote"_L1, QString()},
                                     {"checkinDate"_L1, QDateTime::currentMSecsSinceEpoch()},
                                     {"checkinGuests"_L1, checkIns},
                                     {"checkoutGuests"_L1, checkOuts}})
        .toJson(QJsonDocument::Compact);
}

// A connection to the server made by hand, with everything it received.
struct RawConnection
{
    // Held by its base type even when it is a QSslSocket; QObject's virtual destructor makes that
    // work. Null when openConnection() gave up, so a caller checks it before use.
    std::unique_ptr<QTcpSocket> socket;
    // Not filled by openConnection(). The user of the connection connects readyRead and appends
    // what arrives.
    QByteArray received;

    // Whether `received` holds one whole answer (headers and as many body
    // bytes as Content-Length says).
    bool hasWholeAnswer() const
    {
        // Headers end at the first empty line. Until that has arrived the length of the body is
        // unknown and the answer counts as incomplete.
        const qsizetype headerEnd = received.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        // The m option lets ^ match at the start of each header line, not just at the start of the
        // text, and i accepts the header name in either case. Being static, the pattern is
        // compiled once although the function is polled.
        static const QRegularExpression length(u"(?im)^content-length:\\s*(\\d+)"_s);
        const QRegularExpressionMatch match = length.match(QString::fromLatin1(received.left(headerEnd)));
        // The body starts four bytes after headerEnd, behind the two line ends. With headerEnd at
        // 100 and a Content-Length of 25, the answer is whole from 129 received bytes on. Headers
        // without a Content-Length give no match, so such an answer does not count as whole.
        return match.hasMatch() && received.size() - headerEnd - 4 >= match.captured(1).toLongLong();
    }
};

// Opens a connection to 127.0.0.1:port (over TLS, without checking the
// certificate, if asked) and waits until it can carry a request; no socket
// when that does not happen.
RawConnection openConnection(quint16 port, bool tls)
{
    RawConnection connection;
    // The TLS socket is built through its own type, because the encryption calls do not exist on
    // QTcpSocket, and is moved into the base pointer afterwards.
    if (tls) {
        auto socket = std::make_unique<QSslSocket>();
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->connectToHostEncrypted(u"127.0.0.1"_s, port);
        connection.socket = std::move(socket);
    } else {
        connection.socket = std::make_unique<QTcpSocket>();
        connection.socket->connectToHost(QHostAddress::LocalHost, port);
    }
    QTcpSocket *socket = connection.socket.get();
    // qWaitFor keeps the event loop running while it polls, so whatever lives in this thread can
    // go on working. For TLS the state to wait for is isEncrypted(): the TCP connection stands
    // before the handshake is through. The cast is valid because tls is true just when the branch
    // above created a QSslSocket.
    const bool ready = QTest::qWaitFor(
        [socket, tls] {
            return tls ? static_cast<QSslSocket *>(socket)->isEncrypted()
                       : socket->state() == QAbstractSocket::ConnectedState;
        },
        10000);
    if (!ready)
        connection.socket.reset();
    return connection;
}

// How a bare connection attempt to 127.0.0.1:port ends: its error, none when
// it connects.
std::optional<QAbstractSocket::SocketError> connectionError(quint16 port)
{
    // A failed attempt ends in UnconnectedState, which is also the state before connectToHost().
    // The wait comes after that call, when the attempt is either under way or already over, so the
    // state then means failure and not "not begun".
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // An attempt still undecided after ten seconds is reported as a timeout, which keeps it apart
    // from a refusal in the comparison.
    if (!QTest::qWaitFor(
            [&socket] {
                return socket.state() == QAbstractSocket::ConnectedState
                    || socket.state() == QAbstractSocket::UnconnectedState;
            },
            10000))
        return QAbstractSocket::SocketTimeoutError;
    if (socket.state() == QAbstractSocket::ConnectedState)
        return std::nullopt;
    return socket.error();
}

// The failure a call of the app's HttpClient ended in: "connection" for a
// ConnectionFailure, "answered" when the server answered, else what was
// thrown.
QString failureKindOf(QCoro::Task<HttpReply> task)
{
    // Handlers are tried in order, so the specific one stands before the general one. A task that
    // ends without throwing counts as answered whatever its HTTP status is. Other exceptions come
    // back as their text, so a failing QCOMPARE shows what was thrown.
    try {
        Async::waitFor(std::move(task));
        return u"answered"_s;
    } catch (const ConnectionFailure &) {
        return u"connection"_s;
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
}

// What a connection is doing when the server becomes unreachable.
enum class OpenConnection { IdleAfterAnAnswer, BeforeAnyRequest, WaitingOnAStall, WaitingOnADelay };

} // namespace

// QTest keeps the values of a data column by their meta type, and addColumn and QFETCH use
// OpenConnection that way. The macro specializes a Qt template and has to stand at global scope,
// outside the anonymous namespace.
Q_DECLARE_METATYPE(OpenConnection)

class TestDemoServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row. Every row therefore starts with a new server in its seeded state, and no switch or
    // check-in carries over.
    void init();
    void cleanup();

    // A slot whose name ends in _data fills the table for the test of the same name, which then
    // runs once per row. It is called before init(), so m_server and m_token cannot be used while
    // rows are built.
    void tokenRequestDecodesForm_data();
    void tokenRequestDecodesForm();
    void tokenRequestRefusals_data();
    void tokenRequestRefusals();
    void bearerTokenIsRequired();
    void recordsEveryRequest();
    void forcedResponseReplacesAnswer();
    void redirectSwitchNamesTheTarget();
    void delayHoldsAnswer();
    void delayedAnswerToClientThatLeft();
    void droppedConnectionGivesNoAnswer();
    void unreachableServerRefusesAndComesBackWithItsState_data();
    void unreachableServerRefusesAndComesBackWithItsState();
    void unreachableServerClosesOpenConnections_data();
    void unreachableServerClosesOpenConnections();
    void reachabilityBeforeStart();
    void ticketLookup_data();
    void ticketLookup();
    void ticketLookupRefusesBadBody_data();
    void ticketLookupRefusesBadBody();
    void checkInAndOutChangeState();
    void checkInOutRefusals_data();
    void checkInOutRefusals();
    void checkInWithoutBadgesHasNoLabel();
    void documents_data();
    void documents();
    void badgeOfCheckInIsPdf();
    void guestSearchFilters_data();
    void guestSearchFilters();
    void eventSearchFollowsAccount();
    void ticketTextsNameEveryPerson();
    void integersStayIntegers();
    void serverFixturePointsAppAtServer();

private:
    // Sends one request to m_server and waits for its end. Without headers it sends no
    // authorization, which is how the tests ask as a stranger.
    Answer call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                QList<QPair<QByteArray, QByteArray>> headers = {});
    // Like call(), with the JSON content type and whatever m_token holds at that moment. A test
    // changes who is asking by assigning m_token.
    Answer bearer(const QByteArray &method, const QString &path, const QByteArray &body = {});
    // Replaces the server with one that serves HTTPS with a new certificate,
    // which this process trusts until cleanup().
    bool serveOverTls();

    // Set only by serveOverTls(), so cleanup() can tell from it whether the trust settings of the
    // process have to be put back. Declared before the server, it also outlives it on destruction.
    std::unique_ptr<TestCertificate> m_certificate;
    std::unique_ptr<DemoServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // Belongs to the server that issued it. Replacing m_server makes a new token necessary.
    QString m_token;
};

// The port is not fixed, so tests ask the server for its port or base URL. The token comes
// straight from the server object instead of the token endpoint; that saves each test a sign-in
// and leaves the list of recorded requests empty at the start.
void TestDemoServer::init()
{
    m_server = std::make_unique<DemoServer>();
    QVERIFY(m_server->start(0));
    m_network = std::make_unique<QNetworkAccessManager>();
    m_token = m_server->issueToken(demoEmail);
}

// The client goes first, so its connections are closed while the server still exists. The trust
// settings apply to the whole process and would reach into later tests, so they are restored when
// a certificate was in use. Qt Test also calls this after a failed test.
void TestDemoServer::cleanup()
{
    m_network.reset();
    m_server.reset();
    if (m_certificate) {
        TestCertificate::restoreSystemTrust();
        m_certificate.reset();
    }
}

bool TestDemoServer::serveOverTls()
{
    // The order counts. The certificate files have to exist before useTls() reads them, and
    // useTls() comes before start(). Trust is set before a client connects, because the clients
    // check the certificate. The member is assigned first, so cleanup() restores the trust even
    // when the server then fails to start.
    m_certificate = std::make_unique<TestCertificate>();
    m_certificate->trustInThisProcess();
    // Destroys the server init() started, along with its port and tokens. Values read from the old
    // server before this call no longer apply, and the token is issued anew below.
    m_server = std::make_unique<DemoServer>();
    if (!m_server->useTls(m_certificate->certificateFile(), m_certificate->keyFile()) || !m_server->start(0))
        return false;
    m_token = m_server->issueToken(demoEmail);
    return true;
}

Answer TestDemoServer::call(const QByteArray &method, const QString &path, const QByteArray &body,
                            QList<QPair<QByteArray, QByteArray>> headers)
{
    // Paths are given without a leading slash because baseUrl() ends in one.
    QNetworkRequest request(QUrl(m_server->baseUrl() + path));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QElapsedTimer timer;
    timer.start();
    // A GET goes out without a body even if one was passed. Other methods use sendCustomRequest,
    // which takes the method name as it is.
    QNetworkReply *reply = method == "GET" ? m_network->get(request)
                                           : m_network->sendCustomRequest(request, method, body);
    // Turns the asynchronous reply into a plain call. The reply reports its end through the event
    // loop, so connecting after sending misses nothing. After ten seconds the loop ends anyway and
    // the test fails on the answer instead of hanging. The timer is bound to the loop and is
    // dropped with it when the call returns earlier.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    answer.elapsedMs = timer.elapsed();
    // The attribute is missing when no response headers arrived, for example after a refused or
    // closed connection. That becomes status 0, and error then says what happened.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.status = status.isValid() ? status.toInt() : 0;
    answer.error = reply->error();
    answer.body = reply->readAll();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    reply->deleteLater();
    return answer;
}

Answer TestDemoServer::bearer(const QByteArray &method, const QString &path, const QByteArray &body)
{
    return call(method, path, body,
                {{"Content-Type", "application/json"}, {"authorization", "Bearer " + m_token.toUtf8()}});
}

// ---------------------------------------------------------------- token endpoint

void TestDemoServer::tokenRequestDecodesForm_data()
{
    // The first two rows send the same credentials and differ only in how a blank is written, as a
    // plus or as %20; both have to decode to the same password.
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("spaceAsPlus");
    QTest::newRow("plus, ampersand, equals, hash, blanks, umlauts") << specialEmail << specialPassword << QString() << true;
    QTest::newRow("blank sent as %20") << specialEmail << specialPassword << QString() << false;
    QTest::newRow("demo user") << demoEmail << demoPassword << QString() << true;
    // The e-mail is matched without regard to case. The password is sent exactly as in the row
    // above.
    QTest::newRow("e-mail in other case") << u"Demo@Vantora.Example"_s << demoPassword << QString() << true;
    QTest::newRow("two-factor user with code") << tfaEmail << tfaPassword << tfaCode << true;
}

void TestDemoServer::tokenRequestDecodesForm()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(bool, spaceAsPlus);
    const Answer answer = call("POST", u"auth/oauth/token"_s, tokenBody(email, password, code, spaceAsPlus),
                               {{"Content-Type", "application/x-www-form-urlencoded"}, {"authorization", basicClient()}});
    QCOMPARE(answer.status, 200);
    const QJsonObject json = answer.json();
    QVERIFY(!json.value("access_token"_L1).toString().isEmpty());
    QVERIFY(!json.value("refresh_token"_L1).toString().isEmpty());
    QCOMPARE(json.value("token_type"_L1).toString(), u"bearer"_s);
    QCOMPARE(json.value("scope"_L1).toString(), u"app"_s);
    // Compared in the raw text, because the parsed value would not show how the number was
    // written: it has to stand bare behind the colon, without quotes.
    QVERIFY(answer.body.contains("\"expires_in\":43199"));

    // The token it hands out opens the Bearer endpoints.
    m_token = json.value("access_token"_L1).toString();
    QCOMPARE(bearer("GET", u"proxy/userDetails"_s).status, 200);
}

void TestDemoServer::tokenRequestRefusals_data()
{
    // An empty authorization value means that the header is left out altogether. The body column
    // is complete, so a row can also hold an encoding tokenBody() would not produce.
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // Valid client credentials for the rows below that are to fail on the user, the password or
    // the code. The client itself is tested by the first two rows, with a correct user and
    // password, so that nothing else can cause their 401.
    const QByteArray client = basicClient();
    QTest::newRow("wrong client secret") << basicClient(VANTORA_DEMO_CLIENT_ID, "nope") << tokenBody(demoEmail, demoPassword)
                                         << 401 << u"invalid_client"_s;
    QTest::newRow("no client credentials") << QByteArray() << tokenBody(demoEmail, demoPassword) << 401 << u"invalid_client"_s;
    // An unknown user and a wrong password are told apart: 401 with "unauthorized" here, 400 with
    // "invalid_grant" in the next row.
    QTest::newRow("unknown e-mail") << client << tokenBody(u"niemand@vantora.example"_s, demoPassword) << 401
                                    << u"unauthorized"_s;
    QTest::newRow("wrong password") << client << tokenBody(demoEmail, u"falsch"_s) << 400 << u"invalid_grant"_s;
    // The body is put together by hand so that the plus in the password is not encoded. Form
    // decoding reads it as a blank: "P+w" arrives as "P w", which does not match. A server that
    // kept the plus as it is would wrongly accept this row.
    QTest::newRow("special password with + kept literally")
        << client << ("username=" + formEncode(specialEmail) + "&password=P+w%26d%3D%231+%C3%A4%C3%B6%C3%BC+%C3%9F"
                      "&scope=app&grant_type=password&tfaCode=")
        << 400 << u"invalid_grant"_s;
    // tokenBody() sends an empty code here. Missing and wrong codes get the same error, and both
    // need the right password first.
    QTest::newRow("two-factor code missing") << client << tokenBody(tfaEmail, tfaPassword) << 400 << u"tfa_required"_s;
    QTest::newRow("two-factor code wrong") << client << tokenBody(tfaEmail, tfaPassword, u"000000"_s) << 400
                                           << u"tfa_required"_s;
    // The code is right and the password wrong, and the answer is still "invalid_grant". The
    // password therefore decides before the code is looked at.
    QTest::newRow("two-factor user, wrong password") << client << tokenBody(tfaEmail, u"x"_s, tfaCode) << 400
                                                     << u"invalid_grant"_s;
}

void TestDemoServer::tokenRequestRefusals()
{
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // Appended only when there is a value, because a request with an empty authorization header is
    // not the same as one without the header.
    if (!authorization.isEmpty())
        headers.append({"authorization", authorization});
    const Answer answer = call("POST", u"auth/oauth/token"_s, body, headers);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json().value("error"_L1).toString(), error);
}

void TestDemoServer::bearerTokenIsRequired()
{
    const QString path = u"apiExtern/events/visitors/v-1001/checkin"_s;
    QCOMPARE(bearer("GET", path).status, 200);

    const Answer none = call("GET", path);
    QCOMPARE(none.status, 401);
    QCOMPARE(none.json().value("error"_L1).toString(), u"invalid_token"_s);

    // m_token still holds the very token that was accepted a moment ago, so the 401 below comes
    // from its expiry and not from an unknown token.
    m_server->expireAllTokens();
    const Answer expired = bearer("GET", path);
    QCOMPARE(expired.status, 401);
    QVERIFY(expired.body.contains("invalid_token"));

    // A fresh token works again; a short-lived one runs out.
    m_token = m_server->issueToken(demoEmail);
    QCOMPARE(bearer("GET", path).status, 200);
    m_token = m_server->issueToken(demoEmail, 0);
    QCOMPARE(bearer("GET", path).status, 401);
}

// ---------------------------------------------------------------- recording and switches

void TestDemoServer::recordsEveryRequest()
{
    // Three different cases in a known order: a GET with a query, a POST with a body, and a path
    // the server has no route for. The last one is recorded too.
    bearer("GET", u"proxy/api/labels/visitorLabel/v-1006?type=escort&escort=2"_s);
    bearer("POST", u"apiExtern/events/visitors/checkinInfos"_s, ticketBody(u"x/checkin/v-1001?type=main"_s));
    call("GET", u"gibt/es/nicht"_s);

    const QList<RecordedRequest> all = m_server->requests();
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].method, QByteArray("GET"));
    QCOMPARE(all[0].path, u"proxy/api/labels/visitorLabel/v-1006"_s);
    // Path and query are kept apart, without the question mark in either of them.
    QCOMPARE(all[0].query, u"type=escort&escort=2"_s);
    // Asked for in capitals although it was sent in small letters: header names are looked up
    // without regard to case.
    QCOMPARE(all[0].header("AUTHORIZATION"), "Bearer " + m_token.toUtf8());
    QCOMPARE(all[1].method, QByteArray("POST"));
    // Can be compared as a whole because ticketBody() gives the same bytes for the same text. A
    // check-in body would not do, as it carries the current time.
    QCOMPARE(all[1].body, ticketBody(u"x/checkin/v-1001?type=main"_s));
    QCOMPARE(all[1].header("content-type"), QByteArray("application/json"));
    QCOMPARE(all[2].path, u"gibt/es/nicht"_s);

    // requestsTo() takes the route with its placeholder, and {visitor} matches the v-1006 of the
    // real path. The token endpoint counts 0 because the token was issued without a request.
    QCOMPARE(m_server->requestsTo(u"proxy/api/labels/visitorLabel/{visitor}"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"apiExtern/events/visitors/checkinInfos"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"auth/oauth/token"_s).size(), 0);

    // Requests are recorded before the switches apply.
    m_server->dropConnection(u"apiExtern/events/visitors/{visitor}/checkInOut"_s);
    bearer("POST", u"apiExtern/events/visitors/v-1001/checkInOut"_s, checkInOutBody({mainGuestEntry()}, {}));
    // Asks for at least one request and not for exactly one, since QNetworkAccessManager may
    // repeat a request whose connection was closed without an answer. The visitor's record then
    // shows that a dropped check-in is not carried out.
    QVERIFY(!m_server->requestsTo(u"apiExtern/events/visitors/{visitor}/checkInOut"_s).isEmpty());
    QVERIFY(!m_server->visitor(u"v-1001"_s).value("mainGuestCheckedIn"_L1).toBool());

    m_server->clearRequests();
    QVERIFY(m_server->requests().isEmpty());
}

void TestDemoServer::forcedResponseReplacesAnswer()
{
    // Switches are set per route, not per path, so this one applies to the check-in lookup of each
    // visitor.
    const QString route = u"apiExtern/events/visitors/{visitor}/checkin"_s;
    m_server->forceResponse(route, 503, "<!doctype html><p>Wartung</p>", "text/html");
    const Answer forced = bearer("GET", u"apiExtern/events/visitors/v-1001/checkin"_s);
    QCOMPARE(forced.status, 503);
    QCOMPARE(forced.body, QByteArray("<!doctype html><p>Wartung</p>"));
    QCOMPARE(forced.contentType, QByteArray("text/html"));
    // Other routes answer as usual; a forced answer needs no token.
    QCOMPARE(bearer("GET", u"proxy/userDetails"_s).status, 200);
    QCOMPARE(call("GET", u"apiExtern/events/visitors/v-1001/checkin"_s).status, 503);

    // "*" is the fallback for routes without a switch of their own. userDetails falls under it and
    // answers 500, while the check-in lookup keeps its 503.
    m_server->forceResponse(u"*"_s, 500, "{}");
    QCOMPARE(bearer("GET", u"proxy/userDetails"_s).status, 500);
    QCOMPARE(bearer("GET", u"apiExtern/events/visitors/v-1001/checkin"_s).status, 503); // its own switch wins

    m_server->clearSwitches();
    const Answer normal = bearer("GET", u"apiExtern/events/visitors/v-1001/checkin"_s);
    QCOMPARE(normal.status, 200);
    QCOMPARE(normal.json().value("visitorId"_L1).toString(), u"v-1001"_s);
}

void TestDemoServer::redirectSwitchNamesTheTarget()
{
    const QString target = u"http://127.0.0.1:9/elsewhere"_s;
    m_server->redirect(u"auth/accounts"_s, target);
    QNetworkRequest request(QUrl(m_server->baseUrl() + u"auth/accounts"_s));
    // QNetworkAccessManager follows redirects by default. It would then try to reach the target,
    // where nothing is expected to listen, and the 302 and its Location header would be lost. This
    // is why the request is built here and not through call().
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    // Declared after the reply, so it is destroyed before it. The reply cannot finish before the
    // event loop runs again, so creating the spy after sending is early enough.
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
    QCOMPARE(reply->rawHeader("Location"), target.toUtf8());
    QCOMPARE(m_server->requestsTo(u"auth/accounts"_s).size(), 1);

    // Other routes answer as usual.
    QCOMPARE(bearer("GET", u"proxy/userDetails"_s).status, 200);
}

void TestDemoServer::delayHoldsAnswer()
{
    // 400 ms are set and 380 are asked for. The 20 ms between them, 5 % of the delay, leave room
    // for a timer that fires slightly early. The same 380 is the upper limit for a route without a
    // delay.
    m_server->setDelay(u"proxy/userDetails"_s, 400);
    const Answer slow = bearer("GET", u"proxy/userDetails"_s);
    QCOMPARE(slow.status, 200);
    QVERIFY2(slow.elapsedMs >= 380, QByteArray::number(slow.elapsedMs).constData());
    const Answer other = bearer("GET", u"auth/accounts"_s);
    QCOMPARE(other.status, 200);
    QVERIFY2(other.elapsedMs < 380, QByteArray::number(other.elapsedMs).constData());

    // Delay and forced answer together.
    m_server->forceResponse(u"proxy/userDetails"_s, 502, "{}");
    const Answer both = bearer("GET", u"proxy/userDetails"_s);
    QCOMPARE(both.status, 502);
    QVERIFY(both.elapsedMs >= 380);

    // Two steps for two settings: a delay of 0 lifts the delay, and clearSwitches() takes away the
    // forced 502.
    m_server->setDelay(u"proxy/userDetails"_s, 0);
    m_server->clearSwitches();
    QVERIFY(bearer("GET", u"proxy/userDetails"_s).elapsedMs < 380);
}

void TestDemoServer::delayedAnswerToClientThatLeft()
{
    m_server->setDelay(u"apiExtern/events/visitors/{visitor}/checkInOut"_s, 300);
    // Built by hand because call() would wait for the answer, and this test has to leave before it
    // comes.
    QNetworkRequest request(QUrl(m_server->baseUrl() + u"apiExtern/events/visitors/v-1001/checkInOut"_s));
    request.setRawHeader("authorization", "Bearer " + m_token.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    QNetworkReply *reply = m_network->post(request, checkInOutBody({mainGuestEntry()}, {}));
    // The request has to reach the server before it is aborted. Aborting at once could keep it
    // from being sent at all, and the test would then show nothing about the pending answer.
    QTRY_COMPARE(m_server->requestsTo(u"apiExtern/events/visitors/{visitor}/checkInOut"_s).size(), 1);
    reply->abort();
    reply->deleteLater();
    m_network.reset(); // closes every connection
    // 500 ms reach well past the 300 ms delay, so the answer falls due during this wait. The calls
    // after it show that the server still works and that the check-in is made when the answer is
    // due, not when the request arrives.
    QTest::qWait(500); // the delayed answer finds its socket gone and writes nothing
    m_network = std::make_unique<QNetworkAccessManager>();
    QCOMPARE(bearer("GET", u"proxy/userDetails"_s).status, 200);
    // The request that nobody waited for did not change the state.
    QVERIFY(!m_server->visitor(u"v-1001"_s).value("mainGuestCheckedIn"_L1).toBool());
}

void TestDemoServer::droppedConnectionGivesNoAnswer()
{
    m_server->dropConnection(u"apiExtern/events/visitors/checkinInfos"_s);
    const Answer dropped = bearer("POST", u"apiExtern/events/visitors/checkinInfos"_s,
                                  ticketBody(u"https://x.example/checkin/v-1001?type=main"_s));
    QCOMPARE(dropped.status, 0);
    QCOMPARE(dropped.error, QNetworkReply::RemoteHostClosedError);
    QVERIFY(dropped.body.isEmpty());
    // Every attempt is recorded. QNetworkAccessManager itself sends the request
    // again when a connection closes before any answer (once on a fresh
    // connection, twice on a reused one), so a client call may show up more
    // than once.
    QVERIFY(!m_server->requestsTo(u"apiExtern/events/visitors/checkinInfos"_s).isEmpty());

    QCOMPARE(bearer("GET", u"proxy/userDetails"_s).status, 200);
    m_server->clearSwitches();
    QCOMPARE(bearer("POST", u"apiExtern/events/visitors/checkinInfos"_s,
                    ticketBody(u"https://x.example/checkin/v-1001?type=main"_s)).status, 200);

    // With a delay the connection drops later.
    m_server->dropConnection(u"proxy/userDetails"_s);
    m_server->setDelay(u"proxy/userDetails"_s, 200);
    const Answer late = bearer("GET", u"proxy/userDetails"_s);
    QCOMPARE(late.status, 0);
    // 10 ms less than the delay of 200, the same 5 % of leeway as for delayed answers.
    QVERIFY(late.elapsedMs >= 190);
}

// ---------------------------------------------------------------- reachability

void TestDemoServer::unreachableServerRefusesAndComesBackWithItsState_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

void TestDemoServer::unreachableServerRefusesAndComesBackWithItsState()
{
    QFETCH(bool, tls);
    AppFixture::resetAll();
    if (tls)
        QVERIFY(serveOverTls());
    // Read after serveOverTls(), which replaces the server and the token. The URLs and headers
    // stay the same for the rest of the test, so they also prove that the server returns at the
    // same address and still knows its tokens.
    const QString base = m_server->baseUrl();
    const quint16 port = m_server->port();
    const HttpHeaders headers = {{"Content-Type", "application/json"}, {"authorization", "Bearer " + m_token.toUtf8()}};
    const QString checkIn = base + u"apiExtern/events/visitors/v-1001/checkInOut"_s;
    const QString lookup = base + u"apiExtern/events/visitors/v-1001/checkin"_s;
    QVERIFY(m_server->isReachable());

    // A check-in while the server is there; the app keeps its connection open.
    QCOMPARE(Async::waitFor(HttpClient::post(checkIn, headers, checkInOutBody({mainGuestEntry()}, {}))).status, 200);
    // Forgets the check-in just made, so that the empty list further down speaks for the time of
    // the outage alone.
    m_server->clearRequests();

    // The result says whether the wanted state holds, not whether something changed, so asking a
    // second time succeeds as well. Port and base URL stay readable while nothing is listening.
    QVERIFY(m_server->setReachable(false));
    QVERIFY(!m_server->isReachable());
    QVERIFY(m_server->setReachable(false)); // asked again: no change
    QCOMPARE(m_server->port(), port);
    QCOMPARE(m_server->baseUrl(), base);

    // The app's calls fail at the connection, whether its open connection
    // is tried first or not; a new connection is refused.
    QCOMPARE(failureKindOf(HttpClient::get(lookup, headers)), u"connection"_s);
    // Tries escort 0, who is checked in again after the outage. Had this request got through, the
    // later one would be refused with ALREADY_CHECKED_IN.
    QCOMPARE(failureKindOf(HttpClient::post(checkIn, headers, checkInOutBody({escortEntry(0)}, {}))), u"connection"_s);
    // Two more views of the same outage: a QNetworkAccessManager that has no open connection to
    // this server yet, and a bare socket. Both have to see a refusal, not a timeout.
    QCOMPARE(call("GET", u"proxy/userDetails"_s).error, QNetworkReply::ConnectionRefusedError);
    QCOMPARE(connectionError(port), std::optional(QAbstractSocket::ConnectionRefusedError));
    QVERIFY(m_server->requests().isEmpty()); // nothing reached it

    // Back on the same port, with everything it had: the token issued before
    // still opens it, and the check-in made before is there.
    QVERIFY(m_server->setReachable(true));
    QVERIFY(m_server->isReachable());
    QVERIFY(m_server->setReachable(true));
    QCOMPARE(m_server->port(), port);
    QCOMPARE(m_server->baseUrl(), base);
    const HttpReply visitor = Async::waitFor(HttpClient::get(lookup, headers));
    QCOMPARE(visitor.status, 200);
    QCOMPARE(QJsonDocument::fromJson(visitor.body).object().value("mainGuestCheckedIn"_L1).toBool(), true);
    // One person, the main guest from before the outage. Escort 0 makes it 2 below, so the count
    // goes on from the state that was kept.
    QCOMPARE(QJsonDocument::fromJson(visitor.body).object().value("checkinCount"_L1).toInteger(), 1);
    // It takes new check-ins again, and records them.
    const HttpReply escort = Async::waitFor(HttpClient::post(checkIn, headers, checkInOutBody({escortEntry(0)}, {})));
    QCOMPARE(escort.status, 200);
    QCOMPARE(QJsonDocument::fromJson(escort.body).object().value("checkinCount"_L1).toInteger(), 2);
    // Just the escort's check-in: the list was cleared after the first one, and the attempt during
    // the outage was not recorded.
    QCOMPARE(m_server->requestsTo(u"apiExtern/events/visitors/{visitor}/checkInOut"_s).size(), 1);

    // And it can go away and come back more than once.
    QVERIFY(m_server->setReachable(false));
    QCOMPARE(call("GET", u"proxy/userDetails"_s).error, QNetworkReply::ConnectionRefusedError);
    QVERIFY(m_server->setReachable(true));
    QCOMPARE(bearer("GET", u"proxy/userDetails"_s).status, 200);
}

void TestDemoServer::unreachableServerClosesOpenConnections_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<OpenConnection>("situation");
    // Two transports times four situations give eight rows, each with a name of its own built from
    // the scheme.
    for (const bool tls : {false, true}) {
        const char *scheme = tls ? "https" : "http";
        QTest::addRow("%s, idle after an answer", scheme) << tls << OpenConnection::IdleAfterAnAnswer;
        QTest::addRow("%s, before any request", scheme) << tls << OpenConnection::BeforeAnyRequest;
        QTest::addRow("%s, waiting on a stalled answer", scheme) << tls << OpenConnection::WaitingOnAStall;
        QTest::addRow("%s, waiting on a delayed answer", scheme) << tls << OpenConnection::WaitingOnADelay;
    }
}

void TestDemoServer::unreachableServerClosesOpenConnections()
{
    QFETCH(bool, tls);
    QFETCH(OpenConnection, situation);
    if (tls)
        QVERIFY(serveOverTls());
    // The check-in route is the one that is stalled or delayed, because a check-in leaves a trace
    // in the visitor's record and shows whether an unanswered request was carried out after all.
    const QString route = u"apiExtern/events/visitors/{visitor}/checkInOut"_s;
    // The switches are set before the request goes out, so that it finds them in place.
    if (situation == OpenConnection::WaitingOnAStall)
        m_server->stall(route);
    if (situation == OpenConnection::WaitingOnADelay)
        m_server->setDelay(route, 300);

    // A bare socket is used because its state can be watched directly and because it does not
    // repeat a request by itself, so the recorded requests can be counted exactly.
    RawConnection connection = openConnection(m_server->port(), tls);
    QVERIFY(connection.socket);
    // Capturing by reference works because the socket belongs to connection, which therefore lives
    // at least as long as the handler. The server does not speak first, so nothing is missed
    // between opening the connection and this line.
    QObject::connect(connection.socket.get(), &QTcpSocket::readyRead, connection.socket.get(),
                     [&connection] { connection.received += connection.socket->readAll(); });
    switch (situation) {
    case OpenConnection::IdleAfterAnAnswer:
        // Keep-alive: the connection stays open after the answer.
        connection.socket->write("GET /proxy/userDetails HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTRY_VERIFY(connection.hasWholeAnswer());
        QVERIFY2(connection.received.startsWith("HTTP/1.1 401"), connection.received.left(40).constData());
        // Emptied so that the check after the outage can ask for an empty buffer in all four
        // situations. The short wait gives the server time to close the connection, if it were
        // going to, before the state is checked.
        connection.received.clear();
        QTest::qWait(50);
        QCOMPARE(connection.socket->state(), QAbstractSocket::ConnectedState);
        break;
    case OpenConnection::BeforeAnyRequest:
        break;
    case OpenConnection::WaitingOnAStall:
    case OpenConnection::WaitingOnADelay: {
        // Kept in a variable because it holds the current time: Content-Length and the bytes sent
        // have to come from the same text.
        const QByteArray body = checkInOutBody({mainGuestEntry()}, {});
        connection.socket->write("POST /apiExtern/events/visitors/v-1001/checkInOut HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Type: application/json\r\nauthorization: Bearer "
                                 + m_token.toUtf8() + "\r\nContent-Length: " + QByteArray::number(body.size())
                                 + "\r\n\r\n" + body);
        // Waits until the server has taken the request in. Going offline earlier would test a
        // connection without a request instead of one with an answer pending.
        QTRY_COMPARE(m_server->requestsTo(route).size(), 1);
        break;
    }
    }

    QVERIFY(m_server->setReachable(false));
    // The close reaches the client through the event loop, so it is awaited and not expected at
    // once.
    QTRY_COMPARE(connection.socket->state(), QAbstractSocket::UnconnectedState);
    // Back at once on the same port, while a delayed answer would still be
    // due: it is not written anywhere, and its check-in never happens.
    QVERIFY(m_server->setReachable(true));
    // 500 ms go past the 300 ms of the delay. Without this wait the checks would run before the
    // moment at which a forgotten answer would be written.
    if (situation == OpenConnection::WaitingOnADelay)
        QTest::qWait(500);
    QVERIFY2(connection.received.isEmpty(), connection.received.left(40).constData());
    QCOMPARE(m_server->visitor(u"v-1001"_s).value("mainGuestCheckedIn"_L1).toBool(), false);
    const bool checkInSent =
        situation == OpenConnection::WaitingOnAStall || situation == OpenConnection::WaitingOnADelay;
    // One request for the two situations that sent a check-in. The idle connection asked for
    // another route and the fresh one for nothing, so both count 0. Recordings made before the
    // outage are kept.
    QCOMPARE(m_server->requestsTo(route).size(), checkInSent ? 1 : 0);

    // New connections get their answers as before.
    m_server->clearSwitches();
    QCOMPARE(bearer("GET", u"apiExtern/events/visitors/v-1001/checkin"_s).status, 200);
}

void TestDemoServer::reachabilityBeforeStart()
{
    // A server of its own, because init() has already started m_server. Before start() both calls
    // to setReachable() return false, even the one asking for the state the server is in.
    DemoServer server;
    QVERIFY(!server.isReachable());
    QVERIFY(!server.setReachable(false));
    QVERIFY(!server.setReachable(true));
    // start() is not hindered by the calls before it.
    QVERIFY(server.start(0));
    QVERIFY(server.isReachable());
}

// ---------------------------------------------------------------- ticket lookup

void TestDemoServer::ticketLookup_data()
{
    // %1 stands for the server's base URL. The rows are built before init() has started a server,
    // so the test fills it in.
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("visitorId");
    QTest::newRow("main guest ticket") << u"%1checkin/v-1001?type=main"_s << 200 << u"v-1001"_s;
    QTest::newRow("escort ticket") << u"%1checkin/v-1006?type=escort&escort=3"_s << 200 << u"v-1006"_s;
    QTest::newRow("other host") << u"https://checkin.vantora.invalid/checkin/v-1002?type=main"_s << 200 << u"v-1002"_s;
    // Neither a host nor a query is needed: the visitor is found by the "checkin/" part and the id
    // behind it. The row with another host shows that the address in front of it does not count
    // either.
    QTest::newRow("no query") << u"checkin/v-1003"_s << 200 << u"v-1003"_s;
    // The link may stand in the middle of other text. The id ends at the blank, and the umlauts
    // behind it do not become part of it.
    QTest::newRow("umlauts around it") << u"Grüße: %1checkin/v-1004 äöü"_s << 200 << u"v-1004"_s;
    QTest::newRow("unknown visitor") << u"%1checkin/v-9999?type=main"_s << 404 << QString();
    // Readable text that names no visitor is a 404, like an unknown visitor. A 400 is kept for
    // bodies that cannot be read, which ticketLookupRefusesBadBody covers.
    QTest::newRow("no checkin path") << u"https://www.example.org/"_s << 404 << QString();
    QTest::newRow("empty text") << QString() << 404 << QString();
}

void TestDemoServer::ticketLookup()
{
    QFETCH(QString, ticket);
    QFETCH(int, status);
    QFETCH(QString, visitorId);
    // Some rows have no placeholder, and QString::arg() would print a warning for them.
    if (ticket.contains(u"%1"_s))
        ticket = ticket.arg(m_server->baseUrl());
    const Answer answer = bearer("POST", u"apiExtern/events/visitors/checkinInfos"_s, ticketBody(ticket));
    QCOMPARE(answer.status, status);
    if (status == 200) {
        QCOMPARE(answer.json().value("visitorId"_L1).toString(), visitorId);
        // The answer is the complete record, the same as the one the server object hands out
        // directly.
        QCOMPARE(answer.json(), m_server->visitor(visitorId));
    } else {
        QCOMPARE(answer.json().value("errorType"_L1).toString(), u"NOT_FOUND"_s);
        QVERIFY(!answer.json().value("errorMessage"_L1).toString().isEmpty());
    }
}

void TestDemoServer::ticketLookupRefusesBadBody_data()
{
    QTest::addColumn<QByteArray>("body");
    // Each row breaks one stage of reading the body: the base64 text, the name of the key, the
    // type of the value and the JSON itself.
    QTest::newRow("not base64") << QByteArray(R"({"data":"@@@ kein base64 @@@"})");
    QTest::newRow("data missing") << QByteArray(R"({"daten":"Y2hlY2tpbi92LTEwMDE="})");
    QTest::newRow("data not text") << QByteArray(R"({"data":17})");
    QTest::newRow("not JSON") << QByteArray("data=Y2hlY2tpbi92LTEwMDE=");
}

void TestDemoServer::ticketLookupRefusesBadBody()
{
    QFETCH(QByteArray, body);
    const Answer answer = bearer("POST", u"apiExtern/events/visitors/checkinInfos"_s, body);
    QCOMPARE(answer.status, 400);
    QVERIFY(answer.json().contains("errorType"_L1));
    QVERIFY(answer.json().contains("errorMessage"_L1));
}

// ---------------------------------------------------------------- check-in and check-out

void TestDemoServer::checkInAndOutChangeState()
{
    const QString path = u"apiExtern/events/visitors/v-1001/checkInOut"_s;
    const QJsonObject before = m_server->visitor(u"v-1001"_s);
    QCOMPARE(before.value("checkinCount"_L1).toInteger(), 0);
    // Kept as a starting value, because the sum covers the whole event and depends on what the
    // seed has already let in.
    const qint64 appearedBefore = before.value("eventSumAppearedVisitor"_L1).toInteger();

    // Main guest and the escort at position 1 come in.
    const Answer in = bearer("POST", path, checkInOutBody({mainGuestEntry(), escortEntry(1)}, {}));
    QCOMPARE(in.status, 200);
    QJsonObject record = in.json();
    QCOMPARE(record.value("mainGuestCheckedIn"_L1).toBool(), true);
    QCOMPARE(record.value("mainGuestCheckedOut"_L1).toBool(), false);
    QVERIFY(record.value("mainGuestCheckinDate"_L1).toInteger() > 0);
    QCOMPARE(record.value("mainGuestPresentDates"_L1).toArray().size(), 1);
    // The index in this array is the position used in a request. Position 1 was sent, so entry 1
    // has changed and entry 0 has not.
    QJsonArray escorts = record.value("escortPersons"_L1).toArray();
    QCOMPARE(escorts[0].toObject().value("checkedIn"_L1).toBool(), false);
    QCOMPARE(escorts[1].toObject().value("checkedIn"_L1).toBool(), true);
    QCOMPARE(escorts[1].toObject().value("presentDates"_L1).toArray().size(), 1);
    QCOMPARE(record.value("checkinCount"_L1).toInteger(), 2);
    QCOMPARE(record.value("checkoutCount"_L1).toInteger(), 0);
    QCOMPARE(record.value("status"_L1).toString(), u"APPEARED"_s);
    QCOMPARE(record.value("eventSumAppearedVisitor"_L1).toInteger(), appearedBefore + 2);
    const QString label = record.value("labelAsset"_L1).toObject().value("defaultImagePath"_L1).toString();
    QVERIFY2(QRegularExpression(u"^badges/v-1001-\\d+\\.pdf$"_s).match(label).hasMatch(), qPrintable(label));

    // The lookups answer the new state (without the label).
    record.remove("labelAsset"_L1);
    QCOMPARE(m_server->visitor(u"v-1001"_s), record);
    QCOMPARE(bearer("GET", u"apiExtern/events/visitors/v-1001/checkin"_s).json(), record);

    // Main guest leaves, escort 0 arrives, in one request.
    const Answer mixed = bearer("POST", path, checkInOutBody({escortEntry(0)}, {mainGuestEntry()}));
    QCOMPARE(mixed.status, 200);
    record = mixed.json();
    // Checked in stays true after leaving. Someone is inside when checked in is true and checked
    // out is false, so both flags have to be read together.
    QCOMPARE(record.value("mainGuestCheckedIn"_L1).toBool(), true);
    QCOMPARE(record.value("mainGuestCheckedOut"_L1).toBool(), true);
    QVERIFY(record.value("mainGuestCheckoutDate"_L1).toInteger() > 0);
    QCOMPARE(record.value("checkinCount"_L1).toInteger(), 2);
    QCOMPARE(record.value("checkoutCount"_L1).toInteger(), 1);
    QVERIFY(record.value("labelAsset"_L1).isObject());

    // Only a check-out: no badge.
    const Answer out = bearer("POST", path, checkInOutBody({}, {escortEntry(0), escortEntry(1)}));
    QCOMPARE(out.status, 200);
    QVERIFY(out.json().value("labelAsset"_L1).isNull());
    QCOMPARE(out.json().value("checkinCount"_L1).toInteger(), 0);
    QCOMPARE(out.json().value("checkoutCount"_L1).toInteger(), 3);

    // Back in: a second present date.
    const Answer again = bearer("POST", path, checkInOutBody({mainGuestEntry()}, {}));
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json().value("mainGuestCheckedOut"_L1).toBool(), false);
    QCOMPARE(again.json().value("mainGuestPresentDates"_L1).toArray().size(), 2);
}

void TestDemoServer::checkInOutRefusals_data()
{
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorType");
    // v-1001 has two escorts, at positions 0 and 1, so 2 is the first position outside.
    QTest::newRow("escort position out of range") << u"v-1001"_s << checkInOutBody({escortEntry(2)}, {}) << 400
                                                  << u"ESCORT_NOT_FOUND"_s;
    QTest::newRow("negative position") << u"v-1001"_s << checkInOutBody({escortEntry(-1)}, {}) << 400
                                       << u"ESCORT_NOT_FOUND"_s;
    QTest::newRow("main guest already in") << u"v-1002"_s << checkInOutBody({mainGuestEntry()}, {}) << 400
                                           << u"ALREADY_CHECKED_IN"_s;
    // Two escorts in one request, so the comparison of the record afterwards also shows that
    // neither of them was let in on their own.
    QTest::newRow("escort already in") << u"v-1006"_s << checkInOutBody({escortEntry(2), escortEntry(0)}, {}) << 400
                                       << u"ALREADY_CHECKED_IN"_s;
    QTest::newRow("check-out of a fresh guest") << u"v-1001"_s << checkInOutBody({}, {mainGuestEntry()}) << 400
                                                << u"NOT_CHECKED_IN"_s;
    QTest::newRow("check-out of a guest who left") << u"v-1003"_s << checkInOutBody({}, {mainGuestEntry()}) << 400
                                                   << u"NOT_CHECKED_IN"_s;
    // Both lists are there and empty, which is NO_GUESTS. Leaving the lists out, two rows further
    // down, is INVALID_REQUEST instead.
    QTest::newRow("nobody named") << u"v-1001"_s << checkInOutBody({}, {}) << 400 << u"NO_GUESTS"_s;
    QTest::newRow("not JSON") << u"v-1001"_s << QByteArray("checkinGuests=main") << 400 << u"BAD_REQUEST"_s;
    QTest::newRow("lists missing") << u"v-1001"_s << QByteArray(R"({"printLabels":true})") << 400
                                   << u"INVALID_REQUEST"_s;
    QTest::newRow("entry without a person") << u"v-1001"_s << QByteArray(R"({"checkinGuests":[{"mainGuest":false}]})")
                                            << 400 << u"INVALID_REQUEST"_s;
    // Cut to a whole number, 0.5 would become 0 and let in escort 0. The server has to refuse it
    // rather than round.
    QTest::newRow("fractional position")
        << u"v-1001"_s
        << QByteArray(R"({"checkinGuests":[{"mainGuest":false,"escortPerson":true,"escortPersonNumber":0.5}]})") << 400
        << u"INVALID_REQUEST"_s;
    QTest::newRow("check-in disabled") << u"v-5001"_s << checkInOutBody({mainGuestEntry()}, {}) << 400
                                       << u"CHECKIN_DISABLED"_s;
    QTest::newRow("unknown visitor") << u"v-9999"_s << checkInOutBody({mainGuestEntry()}, {}) << 404 << u"NOT_FOUND"_s;
}

void TestDemoServer::checkInOutRefusals()
{
    QFETCH(QString, visitorId);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, errorType);
    // Taken before the request and compared with the record afterwards. For the unknown visitor
    // both lookups have to give the same result too.
    const QJsonObject before = m_server->visitor(visitorId);
    const Answer answer = bearer("POST", u"apiExtern/events/visitors/%1/checkInOut"_s.arg(visitorId), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json().value("errorType"_L1).toString(), errorType);
    const QString message = answer.json().value("errorMessage"_L1).toString();
    QVERIFY(!message.isEmpty());
    QCOMPARE(m_server->visitor(visitorId), before); // nothing changed, not even in part
}

void TestDemoServer::checkInWithoutBadgesHasNoLabel()
{
    // v-2001 belongs to "Fachtagung Digitale Verwaltung", an event without name badges.
    const Answer answer = bearer("POST", u"apiExtern/events/visitors/v-2001/checkInOut"_s,
                                 checkInOutBody({mainGuestEntry(), escortEntry(1)}, {}));
    QCOMPARE(answer.status, 200);
    // The key has to be there with the value null, so a client can tell "no badge" from an answer
    // that lacks the field.
    QVERIFY(answer.json().contains("labelAsset"_L1));
    QVERIFY(answer.json().value("labelAsset"_L1).isNull());
    QCOMPARE(answer.json().value("canPrintLabels"_L1).toBool(), false);
}

// ---------------------------------------------------------------- documents

void TestDemoServer::documents_data()
{
    // The start column tells the kinds of answer apart by their first bytes: "%PDF" for a
    // document, the doctype for an error or web page, and a brace for JSON.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("ticket, whole registration") << u"proxy/api/download/visitor/v-1006/invitation"_s << true << 200
                                                << QByteArray("%PDF");
    QTest::newRow("ticket, main guest") << u"proxy/api/download/visitor/v-1006/invitation?type=main"_s << true << 200
                                        << QByteArray("%PDF");
    // v-1006 has four escorts, at positions 0 to 3. This row takes the last of them, and the next
    // row goes one further and gets a 404.
    QTest::newRow("ticket, escort 3") << u"proxy/api/download/visitor/v-1006/invitation?type=escort&escort=3"_s << true
                                      << 200 << QByteArray("%PDF");
    QTest::newRow("ticket, escort out of range")
        << u"proxy/api/download/visitor/v-1006/invitation?type=escort&escort=4"_s << true << 404
        << QByteArray("<!doctype html>");
    QTest::newRow("ticket, no-badge event") << u"proxy/api/download/visitor/v-2001/invitation"_s << true << 200
                                            << QByteArray("%PDF");
    QTest::newRow("ticket, unknown visitor") << u"proxy/api/download/visitor/v-9999/invitation"_s << true << 404
                                             << QByteArray("<!doctype html>");
    // A missing token is answered with JSON, while the other refusals in this table are HTML
    // pages.
    QTest::newRow("ticket without token") << u"proxy/api/download/visitor/v-1006/invitation"_s << false << 401
                                          << QByteArray("{");
    QTest::newRow("name tags, whole registration") << u"proxy/api/labels/visitorLabel/v-1001"_s << true << 200
                                                   << QByteArray("%PDF");
    QTest::newRow("name tag, escort 0") << u"proxy/api/labels/visitorLabel/v-1001?type=escort&escort=0"_s << true << 200
                                        << QByteArray("%PDF");
    // The event of v-2001 has no name tags, so this is a 404 although the visitor exists and the
    // ticket for the same registration can be downloaded.
    QTest::newRow("name tag, event without name tags") << u"proxy/api/labels/visitorLabel/v-2001?type=main"_s << true
                                                       << 404 << QByteArray("<!doctype html>");
    QTest::newRow("name tag, unknown visitor") << u"proxy/api/labels/visitorLabel/v-9999"_s << true << 404
                                               << QByteArray("<!doctype html>");
    // Asked without a token and answered with 404, not 401: badge paths are open without signing
    // in. The guest web page in the next rows is open in the same way.
    QTest::newRow("unknown badge") << u"badges/v-1001-999.pdf"_s << false << 404 << QByteArray("<!doctype html>");
    QTest::newRow("guest web page") << u"checkin/v-1001/guestAppLogin"_s << false << 200 << QByteArray("<!doctype html>");
    QTest::newRow("guest web page, unknown visitor") << u"checkin/v-9999/guestAppLogin"_s << false << 404
                                                     << QByteArray("<!doctype html>");
}

void TestDemoServer::documents()
{
    QFETCH(QString, path);
    QFETCH(bool, withToken);
    QFETCH(int, status);
    QFETCH(QByteArray, start);
    const Answer answer = withToken ? bearer("GET", path) : call("GET", path);
    QCOMPARE(answer.status, status);
    QVERIFY2(answer.body.startsWith(start), answer.body.left(40).constData());
    if (start == "%PDF") {
        QCOMPARE(answer.contentType, QByteArray("application/pdf"));
        // Checks the end as well as the start, so that a document cut off on the way is noticed. A
        // line break may follow the end mark, hence trimmed().
        QVERIFY(answer.body.trimmed().endsWith("%%EOF"));
    }
}

void TestDemoServer::badgeOfCheckInIsPdf()
{
    const Answer in = bearer("POST", u"apiExtern/events/visitors/v-1001/checkInOut"_s,
                             checkInOutBody({mainGuestEntry(), escortEntry(0)}, {}));
    QCOMPARE(in.status, 200);
    const QString label = in.json().value("labelAsset"_L1).toObject().value("defaultImagePath"_L1).toString();
    // The path is relative. call() appends it to the base URL, which already ends in a slash.
    QVERIFY(!label.startsWith(QLatin1Char('/')));
    const Answer badge = call("GET", label); // no authorization needed
    QCOMPARE(badge.status, 200);
    QVERIFY(badge.body.startsWith("%PDF"));
    QCOMPARE(badge.contentType, QByteArray("application/pdf"));
    // A real PDF: two persons, two pages, naming them.
    QBuffer buffer;
    buffer.setData(badge.body);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Loading from a device need not be finished when load() returns, so the pages are looked at
    // only once the document is ready.
    QTRY_COMPARE(document.status(), QPdfDocument::Status::Ready);
    // One page per person checked in, the main guest first and then the escort, as in the request.
    QCOMPARE(document.pageCount(), 2);
    QVERIFY2(document.getAllText(0).text().contains(u"Anna Schmidt"_s), qPrintable(document.getAllText(0).text()));
    QVERIFY(document.getAllText(1).text().contains(u"Thomas Schmidt"_s));
}

// ---------------------------------------------------------------- searches

void TestDemoServer::guestSearchFilters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("expected");
    // All the statuses used below except WAITING_LIST, so t-5 stays out of the results unless the
    // filter fails.
    const QStringList appStatuses = {u"CONFIRMED"_s, u"APPEARED"_s, u"OPEN"_s, u"ADDED"_s, u"INVITED"_s, u"DECLINED"_s};
    QTest::newRow("empty text: all in the status list") << QString() << appStatuses
                                                        << QStringList{u"t-1"_s, u"t-2"_s, u"t-3"_s, u"t-4"_s};
    QTest::newRow("first name, other case") << u"MARTINA"_s << appStatuses << QStringList{u"t-1"_s};
    // The part occurs in the last names of both t-1 and t-2: a search word may match inside a name
    // and not just at its start.
    QTest::newRow("last name part") << u"ärt"_s << appStatuses << QStringList{u"t-1"_s, u"t-2"_s};
    QTest::newRow("e-mail") << u"@kanzlei-brandt"_s << appStatuses << QStringList{u"t-3"_s};
    QTest::newRow("company") << u"stahlbau"_s << appStatuses << QStringList{u"t-2"_s};
    // Each word has to match, but not in the same field. Here one hits the first and one the last
    // name; in the next row the second word hits the company.
    QTest::newRow("two words") << u"martina gärtner"_s << appStatuses << QStringList{u"t-1"_s};
    QTest::newRow("words across fields") << u"Jonas Stahlbau"_s << appStatuses << QStringList{u"t-2"_s};
    QTest::newRow("no hit") << u"zzz"_s << appStatuses << QStringList{};
    // The text does match the last name of t-5. The empty result therefore comes from the status
    // list, not from the name.
    QTest::newRow("status outside the list") << u"warte"_s << appStatuses << QStringList{};
    QTest::newRow("only declined") << QString() << QStringList{u"DECLINED"_s} << QStringList{u"t-4"_s};
    QTest::newRow("e-mail-only guest") << u"nur.mail"_s << appStatuses << QStringList{u"t-4"_s};
}

void TestDemoServer::guestSearchFilters()
{
    QFETCH(QString, name);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, expected);

    // An event of its own, so the expected ids do not depend on the seeded guests.
    m_server->putEvent(QJsonObject{{"id"_L1, u"ev-test"_s}, {"displayName"_L1, u"Testveranstaltung"_s},
                                   {"status"_L1, u"OK"_s}, {"agency"_L1, u"ag-rheinland"_s}});
    // The names are QJsonValue and not QString so that t-4 can have null for both, as a guest
    // known only by e-mail.
    auto put = [&](const QString &id, const QJsonValue &first, const QJsonValue &last, const QString &email,
                   const QString &company, const QString &status) {
        m_server->putVisitor(QJsonObject{{"visitorId"_L1, id}, {"firstName"_L1, first}, {"lastName"_L1, last},
                                         {"email"_L1, email}, {"company"_L1, company}, {"status"_L1, status},
                                         {"escortPersons"_L1, QJsonArray()}},
                             u"ev-test"_s);
    };
    put(u"t-1"_s, u"Martina"_s, u"Gärtner"_s, u"m.gaertner@mail.example"_s, QString(), u"CONFIRMED"_s);
    put(u"t-2"_s, u"Jonas"_s, u"Wärtig"_s, u"jonas@rheinische-stahlbau.example"_s, u"Rheinische Stahlbau AG"_s,
        u"APPEARED"_s);
    put(u"t-3"_s, u"Paul"_s, u"Brandt"_s, u"p.brandt@kanzlei-brandt.example"_s, u"Kanzlei Brandt"_s, u"INVITED"_s);
    put(u"t-4"_s, QJsonValue(), QJsonValue(), u"nur.mail@mail.example"_s, QString(), u"DECLINED"_s);
    put(u"t-5"_s, u"Wilma"_s, u"Warteliste"_s, u"w@mail.example"_s, QString(), u"WAITING_LIST"_s);

    // 9999 per page is far more than the five guests, so the result comes as a single page and can
    // be compared as a whole.
    const QByteArray body = QJsonDocument(QJsonObject{{"status"_L1, QJsonArray::fromStringList(statuses)},
                                                      {"name"_L1, name},
                                                      {"paging"_L1, QJsonObject{{"perPage"_L1, 9999}}}})
                                .toJson(QJsonDocument::Compact);
    const Answer answer = bearer("POST", u"apiExtern/events/ev-test/visitors/search"_s, body);
    QCOMPARE(answer.status, 200);
    QStringList ids;
    for (const QJsonValue &item : answer.json().value("items"_L1).toArray())
        ids << item.toObject().value("id"_L1).toString();
    // Compared as lists, so the order counts too: guests come back in the order in which they were
    // added.
    QCOMPARE(ids, expected);

    // Looks at the shape of one item, in the rows that find t-2. ids was filled in the order of
    // items, so its index points to the right one. Names and company sit in userAccount and not in
    // the item itself, and visitorCount is 1 because the guest has no escorts.
    if (ids.contains(u"t-2"_s)) {
        const QJsonObject guest = answer.json().value("items"_L1).toArray().at(ids.indexOf(u"t-2"_s)).toObject();
        const QJsonObject account = guest.value("userAccount"_L1).toObject();
        QCOMPARE(account.value("firstName"_L1).toString(), u"Jonas"_s);
        QCOMPARE(account.value("company"_L1).toString(), u"Rheinische Stahlbau AG"_s);
        QVERIFY(account.value("user"_L1).isObject());
        QVERIFY(account.value("user"_L1).toObject().value("tfaEnabled"_L1).isBool());
        QVERIFY(account.value("calucatedLanguage"_L1).isObject());
        QCOMPARE(guest.value("visitorCount"_L1).toInteger(), 1);
        QCOMPARE(guest.value("status"_L1).toString(), u"APPEARED"_s);
    }
}

void TestDemoServer::eventSearchFollowsAccount()
{
    const QByteArray body = R"({"paging":{"perPage":9999}})";
    // The request is the same each time and names no account. What changes the result is the
    // account the server has noted for the signed-in user.
    auto eventIds = [&] {
        QStringList ids;
        for (const QJsonValue &item : bearer("POST", u"apiExtern/events/search"_s, body).json().value("items"_L1).toArray())
            ids << item.toObject().value("id"_L1).toString();
        return ids;
    };
    const QStringList rheinland = eventIds();
    QVERIFY(rheinland.contains(u"ev-jahresempfang"_s));
    QVERIFY(!rheinland.contains(u"ev-spreegala"_s));

    // Switches the current account with the same token: the next calls already see the new one,
    // without a new sign-in.
    QCOMPARE(bearer("GET", u"auth/select/acc-demo-spree"_s).status, 200);
    const QJsonObject user = bearer("GET", u"proxy/userDetails"_s).json();
    QCOMPARE(user.value("currentAccount"_L1).toObject().value("id"_L1).toString(), u"acc-demo-spree"_s);
    const QStringList spree = eventIds();
    QVERIFY(spree.contains(u"ev-spreegala"_s));
    QVERIFY(!spree.contains(u"ev-jahresempfang"_s));

    // An account that is not among this user's own is refused with 403, not with the 404 of
    // something unknown.
    const Answer foreign = bearer("GET", u"auth/select/acc-tfa-rheinland"_s);
    QCOMPARE(foreign.status, 403);
    QVERIFY(foreign.json().contains("errorMessage"_L1));
}

void TestDemoServer::ticketTextsNameEveryPerson()
{
    const QStringList texts = m_server->ticketTexts();
    const QString base = m_server->baseUrl();
    // v-1001 stands for three people: the main guest and the escorts at positions 0 and 1. Each
    // has a text of their own, and there is none for position 2.
    QVERIFY(texts.contains(base + u"checkin/v-1001?type=main"_s));
    QVERIFY(texts.contains(base + u"checkin/v-1001?type=escort&escort=0"_s));
    QVERIFY(texts.contains(base + u"checkin/v-1001?type=escort&escort=1"_s));
    QVERIFY(!texts.contains(base + u"checkin/v-1001?type=escort&escort=2"_s));
    // The argument limits the number of texts. They are the first ones of the full list, in the
    // same order.
    QCOMPARE(m_server->ticketTexts(3).size(), 3);
    QCOMPARE(m_server->ticketTexts(3), texts.mid(0, 3));
    // The seed: about 60 registrations over the events.
    int registrations = 0;
    // Each registration has one main guest, so counting these texts counts registrations without
    // their escorts.
    for (const QString &text : texts)
        registrations += text.endsWith(u"?type=main"_s) ? 1 : 0;
    QVERIFY(registrations >= 55);
}

void TestDemoServer::integersStayIntegers()
{
    const QByteArray visitor = bearer("GET", u"apiExtern/events/visitors/v-1006/checkin"_s).body;
    const QByteArray events = bearer("POST", u"apiExtern/events/search"_s, R"({"paging":{"perPage":9999}})").body;
    // Searches the raw text, because after parsing 5 and 5.0 are the same value. The pattern looks
    // for a number with a decimal point directly behind a key, such as "visitorCount":5.0. Text
    // values do not match, since a quote follows the colon there.
    for (const QByteArray &body : {visitor, events}) {
        static const QRegularExpression fraction(u"\":-?\\d+\\.\\d"_s);
        const QRegularExpressionMatch match = fraction.match(QString::fromUtf8(body));
        QVERIFY2(!match.hasMatch(), qPrintable(match.captured()));
    }
    const QJsonObject record = QJsonDocument::fromJson(visitor).object();
    // The main guest and four escorts.
    QCOMPARE(record.value("visitorCount"_L1).toInteger(), 5);
    QVERIFY(record.value("mainGuestPresentDates"_L1).isArray());
}

void TestDemoServer::serverFixturePointsAppAtServer()
{
    AppFixture::resetAll();
    // Brings a server of its own. m_server from init() is still running beside it, so the requests
    // below use the fixture's address and not call(), which would ask the wrong server.
    ServerFixture fixture;
    QCOMPARE(PreferencesStore::instance().getString(u"current_domain"_s), fixture.baseUrl());
    const QString token = fixture.signInAs(SeedCredentials::tfaEmail);
    AuthTokenService tokens;
    // Read through the app's own service, to show that signInAs() leaves the token where the app
    // looks for it.
    const AuthToken stored = Async::waitFor(tokens.getAuthToken());
    QCOMPARE(stored.accessToken, token);
    QVERIFY(!stored.refreshToken.isEmpty());
    // Twelve hours in seconds. The expiry date is checked against 43000 seconds from now, which
    // leaves 200 seconds for the time the test itself takes.
    QCOMPARE(stored.expiresIn, 43200);
    QVERIFY(stored.expirationDate > QDateTime::currentDateTime().addSecs(43000));

    // The token opens the fixture's server for that user.
    QNetworkRequest request(QUrl(fixture.baseUrl() + u"proxy/userDetails"_s));
    request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = m_network->get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject user = QJsonDocument::fromJson(reply->readAll()).object();
    // Two-factor sign-in is switched on for the user who was signed in, so the answer belongs to
    // that account and not just to some valid token.
    QCOMPARE(user.value("tfaEnabled"_L1).toBool(), true);
    reply->deleteLater();
}

int main(int argc, char *argv[])
{
    // QPdfWriter draws the documents; it needs a QGuiApplication.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestDemoServer test;
    // Runs the test slots and returns the number of failures, which becomes the exit code: 0 means
    // all passed. Passing the arguments on lets single tests be chosen on the command line.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demo_server.moc"
