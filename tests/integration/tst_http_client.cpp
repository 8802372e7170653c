/*
 * Drives HttpClient over loopback sockets and checks the reply, the request that arrived, the type
 * of failure and the German text shown for it. Most tests talk to the fixture's server, which can
 * be told to force an answer, drop, stall or redirect; RawPeer supplies malformed or unfinished
 * answers. Helpers wait for a call and turn a thrown failure into a value that can be compared.
 * The time-outs are shared static settings: a test shortens them after init(), and cleanup() puts
 * the defaults back.
 */
#include "app_fixture.h"
#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "form_codec.h"
#include "log_tail.h"
#include "platform/async.h"
#include "platform/call_timeouts.h"
#include "platform/http_client.h"
#include "recording_peer.h"
#include "server_fixture.h"
#include "test_main.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <memory>

using FormFields = QList<QPair<QString, QString>>;
using namespace std::chrono_literals;

namespace {

// Shown when the time-out strikes before any part of the answer; once part of the body has
// arrived, the text starts differently.
const QString kTimedOut =
    QStringLiteral("Keine Verbindung zum Server (Zeitüberschreitung – der Server hat nicht rechtzeitig geantwortet)");

// Mirrors the exception type caught in failureOf(), so that a data table can name the expected
// failure.
enum class FailureKind { None, Connection, Transport, Other };

// The kind of failure of a call and the text it shows ("" when it succeeded).
template<typename T>
std::pair<FailureKind, QString> failureOf(QCoro::Task<T> task)
{
    // Handlers are tried from top to bottom, so the two specific types have to stand before
    // std::exception. Something thrown that is not a std::exception passes through and fails the
    // test.
    try {
        // A QCoro task can be moved but not copied, so each helper takes it by value and uses it
        // up.
        Async::waitFor(std::move(task));
        return {FailureKind::None, QString()};
    } catch (const ConnectionFailure &failure) {
        return {FailureKind::Connection, failure.displayText()};
    } catch (const TransportFailure &failure) {
        return {FailureKind::Transport, failure.displayText()};
    } catch (const std::exception &failure) {
        return {FailureKind::Other, failureDisplayText(failure)};
    }
}

// For tests that need the kind but not the text.
template<typename T>
FailureKind failureKindOf(QCoro::Task<T> task)
{
    return failureOf(std::move(task)).first;
}

// How a call failed; null when it succeeded.
template<typename T> std::exception_ptr errorOf(QCoro::Task<T> task)
{
    // Catches any type and keeps the exception alive in the returned pointer, so that the
    // functions that judge a failure can be run on it afterwards. The result of a successful call
    // is dropped.
    try {
        Async::waitFor(std::move(task));
        return {};
    } catch (...) {
        return std::current_exception();
    }
}

// Short time-outs, a different one per kind, so that the log tells which
// kind a call had.
void shortenTimeOuts()
{
    // The numbers are repeated in stalledCallFailsAfterTheTimeOutOfItsKind_data(), which expects
    // them in the log, so both places must change together. They stay in force until cleanup()
    // restores the defaults.
    CallTimeouts::setForTests(CallKind::Door, 300ms);
    CallTimeouts::setForTests(CallKind::Other, 500ms);
    CallTimeouts::setForTests(CallKind::Document, 700ms);
}

// A loopback peer that answers every request with fixed bytes and then
// closes the connection (or leaves it open and sends nothing more), for
// answers no well-behaved server gives. Answers that close say "Connection:
// close", so no later request goes out on a connection already closed.
class RawPeer : public QObject
{
public:
    // With StayOpen the client sees no end of the connection, so an unfinished answer can end only
    // through the client's own time-out.
    enum class AfterAnswer { Close, StayOpen };

    explicit RawPeer(QByteArray answer, AfterAnswer after = AfterAnswer::Close)
        : m_answer(std::move(answer))
        , m_after(after)
    {
        // Port 0 lets the system pick a free one, which url() reads back. Without a listening peer
        // no check would mean anything, hence the abort.
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("RawPeer: cannot listen");
        // Lambdas with this object as context need no slots, so the class does without Q_OBJECT.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop runs until none is
            // left. The sockets are children of m_server and go away with it.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request is thrown away unparsed: its arrival is the trigger, and method,
                    // path and headers make no difference to the answer.
                    socket->readAll();
                    socket->write(m_answer);
                    // disconnectFromHost() first sends what is still buffered, so the answer gets
                    // out whole before the connection closes.
                    if (m_after == AfterAnswer::Close)
                        socket->disconnectFromHost();
                });
            }
        });
    }

    // The redirect loop in failureKinds() names /raw as its target, so the two must match.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/raw").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    AfterAnswer m_after;
};

} // namespace

// QTest columns store these enums in a QVariant. The macro specialises a Qt template and therefore
// stands outside the anonymous namespace.
Q_DECLARE_METATYPE(FailureKind)
Q_DECLARE_METATYPE(CallKind)

class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void getSendsHeadersAndReturnsReply();
    void postSendsBodyBytesUnchanged_data();
    void postSendsBodyBytesUnchanged();
    void everyErrorStatusIsAReplyWithBody_data();
    void everyErrorStatusIsAReplyWithBody();
    void bodyBytesComeBackUnchanged();
    void offThreadPostGivesTheSameReply_data();
    void offThreadPostGivesTheSameReply();
    void failureKinds_data();
    void failureKinds();
    void qtsOwnTextGoesToTheLogOnly();
    void droppedPostIsNotRetried();
    void stalledCallFailsAfterTheTimeOutOfItsKind_data();
    void stalledCallFailsAfterTheTimeOutOfItsKind();
    void timeOutInsideTheBodyIsAnIncompleteAnswer();
    void timedOutCallsFreeTheirConnections();
    void tokenFollowsRedirectsOnlyWithinItsOrigin_data();
    void tokenFollowsRedirectsOnlyWithinItsOrigin();
    void headersTextRedactsSecrets_data();
    void headersTextRedactsSecrets();
    void formBodyRoundTripsThroughServerDecoding_data();
    void formBodyRoundTripsThroughServerDecoding();

private:
    // Paths are given without a leading slash, the same form in which the server records them.
    QString url(const QString &path) const { return m_server->baseUrl() + path; }

    // Made anew for each row, so stalls, drops, forced answers and recorded requests of one row
    // cannot affect the next.
    std::unique_ptr<ServerFixture> m_server;
};

void TestHttpClient::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
}

void TestHttpClient::cleanup()
{
    m_server.reset();
    // Runs after a failed test as well, so shortened time-outs do not reach tests that expect the
    // normal ones.
    CallTimeouts::restoreDefaults();
}

void TestHttpClient::getSendsHeadersAndReturnsReply()
{
    const QString token = m_server->signInAs();
    const HttpReply reply = Async::waitFor(HttpClient::get(
        url(QStringLiteral("auth/accounts")),
        {{"Content-Type", "application/json"}, {"authorization", "Bearer " + token.toUtf8()}}));

    QCOMPARE(reply.status, 200);
    QVERIFY(reply.header("content-type").startsWith("application/json"));
    QVERIFY(reply.body.startsWith('['));
    // Picks requests by path, so the count of one does not depend on what the sign-in sends.
    const auto requests = m_server->server().requestsTo(QStringLiteral("auth/accounts"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    // Sent as "Content-Type" and looked up in lower case: the spelling of a header name must not
    // matter.
    QCOMPARE(requests[0].header("content-type"), QByteArray("application/json"));
    QCOMPARE(requests[0].header("authorization"), "Bearer " + token.toUtf8());
    QVERIFY(requests[0].body.isEmpty());
}

void TestHttpClient::postSendsBodyBytesUnchanged_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("JSON with umlauts and quotes") << QStringLiteral(R"({"qrCode":"Grüße \"aus\" Köln"})").toUtf8();
    QTest::newRow("empty") << QByteArray();
    // A letter every 4096 bytes, moving on through the alphabet: offset 0 holds 'a', 4096 'b',
    // 8192 'c'. A lost or swapped block therefore changes the content and not just the length.
    QByteArray large(3 * 1024 * 1024, 'x');
    for (qsizetype i = 0; i < large.size(); i += 4096)
        large[i] = char('a' + (i / 4096) % 26);
    QTest::newRow("several megabytes") << large;
}

void TestHttpClient::postSendsBodyBytesUnchanged()
{
    QFETCH(QByteArray, body);
    const HttpReply reply =
        Async::waitFor(HttpClient::post(url(QStringLiteral("apiExtern/events/visitors/checkinInfos")),
                                        {{"Content-Type", "application/json"}}, body));

    QCOMPARE(reply.status, 401); // no token: the server still answers, with a body
    QVERIFY(!reply.body.isEmpty());
    const auto requests = m_server->server().requestsTo(QStringLiteral("apiExtern/events/visitors/checkinInfos"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    // The length is announced up front, also for the empty body, where it has to be "0".
    QCOMPARE(requests[0].header("content-length"), QByteArray::number(body.size()));
    QVERIFY(requests[0].body == body);
}

void TestHttpClient::everyErrorStatusIsAReplyWithBody_data()
{
    QTest::addColumn<int>("status");
    // Qt reports statuses from 400 up as network errors. The client must still hand them back as
    // replies, including 599, which has no standard meaning.
    for (int status : {400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 413, 415, 418, 422, 429, 451, 500,
                       501, 502, 503, 504, 505, 599})
        QTest::addRow("%d", status) << status;
}

void TestHttpClient::everyErrorStatusIsAReplyWithBody()
{
    QFETCH(int, status);
    // The number in the text ties the body to this row, and HTML shows that the client passes on a
    // body that is not JSON.
    const QByteArray body = "<html><body>Status " + QByteArray::number(status) + "</body></html>";
    m_server->server().forceResponse(QStringLiteral("auth/accounts"), status, body, "text/html");

    const HttpReply getReply = Async::waitFor(HttpClient::get(url(QStringLiteral("auth/accounts")), {}));
    QCOMPARE(getReply.status, status);
    QCOMPARE(getReply.body, body);
    QVERIFY(getReply.header("content-type").startsWith("text/html"));

    // The same for a POST, on a route of its own.
    m_server->server().forceResponse(QStringLiteral("auth/oauth/token"), status, body, "text/html");
    const HttpReply postReply =
        Async::waitFor(HttpClient::post(url(QStringLiteral("auth/oauth/token")), {{"Content-Type", "text/plain"}}, "a=1"));
    QCOMPARE(postReply.status, status);
    QCOMPARE(postReply.body, body);
}

void TestHttpClient::bodyBytesComeBackUnchanged()
{
    // Not UTF-8: the caller decides how to read it.
    const QByteArray body("{\"name\":\"M\xfcller\"}\xff", 19);
    // The 19 bytes are the 18 written ones and the closing null of the literal, so a zero byte has
    // to survive too. The declared charset must not lead to a conversion.
    m_server->server().forceResponse(QStringLiteral("auth/accounts"), 200, body, "application/json; charset=latin1");
    const HttpReply reply = Async::waitFor(HttpClient::get(url(QStringLiteral("auth/accounts")), {}));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, body);
}

void TestHttpClient::offThreadPostGivesTheSameReply_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Letters stand 997 bytes apart, a distance that does not divide buffer sizes such as 4096, so
    // a lost or repeated buffer would shift the pattern.
    QByteArray list(12 * 1024 * 1024, ' ');
    for (qsizetype i = 0; i < list.size(); i += 997)
        list[i] = char('a' + (i / 997) % 26);
    QTest::newRow("a list of many megabytes") << 200 << list;
    QTest::newRow("an error status with its body") << 503 << QByteArray("{\"error\":\"busy\"}");
    // Status 204 has no content, so the reply must complete without a single body byte.
    QTest::newRow("an empty body") << 204 << QByteArray();
}

// The list call received on the client's network thread: the same request
// goes out once, and the same reply comes back to the calling thread.
void TestHttpClient::offThreadPostGivesTheSameReply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const QString path = QStringLiteral("apiExtern/events/search");
    m_server->server().forceResponse(path, status, body, "application/json");

    const HttpReply reply = Async::waitFor(
        HttpClient::postOffThread(url(path), {{"Content-Type", "application/json"}}, "{\"searchText\":\"\"}"));

    QCOMPARE(reply.status, status);
    // Compared first because a short or overlong body then fails with two readable numbers.
    QCOMPARE(reply.body.size(), body.size());
    QVERIFY(reply.body == body);
    QVERIFY(reply.header("content-type").startsWith("application/json"));
    const auto requests = m_server->server().requestsTo(path);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].body, QByteArray("{\"searchText\":\"\"}"));
}

void TestHttpClient::failureKinds_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<FailureKind>("getOutcome");
    QTest::addColumn<FailureKind>("postOutcome");
    QTest::addColumn<QString>("text"); // shown by both calls where they fail; German, never Qt's own text
    QTest::newRow("connection refused") << QStringLiteral("refused") << FailureKind::Connection
                                        << FailureKind::Connection
                                        << QStringLiteral("Keine Verbindung zum Server (Verbindung abgelehnt)");
    QTest::newRow("unknown host") << QStringLiteral("unknown host") << FailureKind::Connection
                                  << FailureKind::Connection
                                  << QStringLiteral("Keine Verbindung zum Server (Server nicht gefunden)");
    // This row and the next are both connection failures; the text tells whether nothing arrived
    // or the answer broke off.
    QTest::newRow("connection dropped before the answer")
        << QStringLiteral("dropped") << FailureKind::Connection << FailureKind::Connection
        << QStringLiteral("Keine Verbindung zum Server (Verbindung abgebrochen)");
    QTest::newRow("connection dropped inside the body")
        << QStringLiteral("truncated") << FailureKind::Connection << FailureKind::Connection
        << QStringLiteral("Antwort des Servers unvollständig (Verbindung abgebrochen)");
    QTest::newRow("body that cannot be decompressed")
        << QStringLiteral("corrupt") << FailureKind::Transport << FailureKind::Transport
        << QStringLiteral("Übertragungsfehler (Antwort des Servers nicht lesbar)");
    // A GET follows redirects; a POST gets the redirect as its reply.
    QTest::newRow("endless redirects") << QStringLiteral("redirects") << FailureKind::Transport << FailureKind::None
                                       << QStringLiteral("Übertragungsfehler (Zu viele Weiterleitungen)");
    QTest::newRow("scheme without HTTP") << QStringLiteral("scheme") << FailureKind::Transport
                                         << FailureKind::Transport
                                         << QStringLiteral("Übertragungsfehler (Unbekanntes Protokoll in der Adresse)");
}

void TestHttpClient::failureKinds()
{
    QFETCH(QString, target);
    QFETCH(FailureKind, getOutcome);
    QFETCH(FailureKind, postOutcome);

    // Announces 100 bytes but sends 5 before closing, so 95 are missing.
    RawPeer truncating("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":");
    // The ten announced bytes do arrive, but they are no gzip stream, so the failure can come only
    // from decompressing.
    RawPeer corrupt("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Encoding: gzip\r\nContent-Length: 10\r\n\r\n0123456789");
    // Points back at its own address, so a client that follows redirects goes round until it
    // reaches its limit.
    RawPeer redirecting("HTTP/1.1 307 Temporary Redirect\r\nConnection: close\r\nLocation: /raw\r\nContent-Length: 0\r\n\r\n");
    QString address;
    if (target == QLatin1String("refused")) {
        address = QStringLiteral("http://127.0.0.1:%1/auth/accounts").arg(closedLoopbackPort());
    } else if (target == QLatin1String("unknown host")) {
        // The .invalid domain is reserved and does not resolve, so the lookup fails on any network
        // that keeps to the standard.
        address = QStringLiteral("http://no-such-host.invalid/auth/accounts");
    } else if (target == QLatin1String("dropped")) {
        // The drop has to last for all three calls below, which share this address.
        m_server->server().dropConnection(QStringLiteral("auth/accounts"));
        address = url(QStringLiteral("auth/accounts"));
    } else if (target == QLatin1String("truncated")) {
        address = truncating.url();
    } else if (target == QLatin1String("corrupt")) {
        address = corrupt.url();
    } else if (target == QLatin1String("redirects")) {
        address = redirecting.url();
    } else {
        // The server does listen on this port, so the scheme is the one thing left to refuse.
        address = QStringLiteral("gopher://127.0.0.1:%1/").arg(m_server->server().port());
    }

    QFETCH(QString, text);

    // The calls run one after the other against the same address, so each row compares GET, POST
    // and the off-thread POST under equal conditions.
    const auto [getKind, getText] = failureOf(HttpClient::get(address, {}));
    QCOMPARE(getKind, getOutcome);
    QCOMPARE(getText, text);
    const auto [postKind, postText] = failureOf(HttpClient::post(address, {{"Content-Type", "application/json"}}, "{}"));
    QCOMPARE(postKind, postOutcome);
    // failureOf() gives an empty text for success, which happens here in the redirect row: the
    // POST returns the 307 as its reply.
    QCOMPARE(postText, postOutcome == FailureKind::None ? QString() : text);
    // Received on the network thread, a POST fails in the same way.
    const auto [offThreadKind, offThreadText] =
        failureOf(HttpClient::postOffThread(address, {{"Content-Type", "application/json"}}, "{}"));
    QCOMPARE(offThreadKind, postOutcome);
    QCOMPARE(offThreadText, postText);
}

void TestHttpClient::qtsOwnTextGoesToTheLogOnly()
{
    // Opened before the call, so that the failure line is written while the log is being followed.
    const LogTail log;
    const QString address = QStringLiteral("http://127.0.0.1:%1/auth/accounts").arg(closedLoopbackPort());
    const auto [kind, text] = failureOf(HttpClient::get(address, {}));
    QCOMPARE(kind, FailureKind::Connection);
    // Qt's own message is "Connection refused"; an English word in the shown text would mean that
    // it had leaked through.
    QVERIFY2(!text.contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(text));
    // The line waits for the log handle of the client, made on its first failure.
    QTRY_VERIFY2(log.text().contains(QStringLiteral("[HttpClient]: HttpClient@finish: ") + address
                                     + QStringLiteral(": Connection refused")),
                 qPrintable(log.text()));
}

void TestHttpClient::droppedPostIsNotRetried()
{
    // A POST may already have taken effect when its connection breaks, so sending it again could
    // do the work twice. The server records the request before dropping it, which makes a repeat
    // visible.
    m_server->server().dropConnection(QStringLiteral("auth/oauth/token"));
    QCOMPARE(failureKindOf(HttpClient::post(url(QStringLiteral("auth/oauth/token")), {{"Content-Type", "text/plain"}}, "a=1")),
             FailureKind::Connection);
    QCOMPARE(m_server->server().requestsTo(QStringLiteral("auth/oauth/token")).size(), 1);
}

void TestHttpClient::stalledCallFailsAfterTheTimeOutOfItsKind_data()
{
    QTest::addColumn<CallKind>("kind");
    // Part of the expected log line as well, so a call that used the time-out of another kind
    // would not match.
    QTest::addColumn<int>("milliseconds"); // as set by shortenTimeOuts()
    QTest::newRow("door") << CallKind::Door << 300;
    QTest::newRow("other") << CallKind::Other << 500;
    QTest::newRow("document") << CallKind::Document << 700;
}

void TestHttpClient::stalledCallFailsAfterTheTimeOutOfItsKind()
{
    QFETCH(CallKind, kind);
    QFETCH(int, milliseconds);
    // Has to come before the calls, which would otherwise wait for the default time-outs.
    shortenTimeOuts();
    DemoServer &server = m_server->server();
    // One route per call, so the request counts below can be checked separately.
    server.stall(QStringLiteral("auth/accounts"));
    server.stall(QStringLiteral("auth/oauth/token"));
    server.stall(QStringLiteral("apiExtern/events/search"));
    const LogTail log;

    // Each call waits out its full time-out in turn, so a row takes at least three times its
    // value: 0.9 s for door, 2.1 s for document.
    const std::exception_ptr getError = errorOf(HttpClient::get(url(QStringLiteral("auth/accounts")), {}, kind));
    QVERIFY(isNoConnectionFailure(getError));
    QCOMPARE(failureDisplayText(getError), kTimedOut);
    const std::exception_ptr postError = errorOf(
        HttpClient::post(url(QStringLiteral("auth/oauth/token")), {{"Content-Type", "text/plain"}}, "a=1", kind));
    QVERIFY(isNoConnectionFailure(postError));
    QCOMPARE(failureDisplayText(postError), kTimedOut);
    const std::exception_ptr offThreadError = errorOf(HttpClient::postOffThread(
        url(QStringLiteral("apiExtern/events/search")), {{"Content-Type", "application/json"}}, "{}", kind));
    QVERIFY(isNoConnectionFailure(offThreadError));
    QCOMPARE(failureDisplayText(offThreadError), kTimedOut);

    // Each went out once and was given up after the time-out of its kind.
    QCOMPARE(server.requestsTo(QStringLiteral("auth/accounts")).size(), 1);
    QCOMPARE(server.requestsTo(QStringLiteral("auth/oauth/token")).size(), 1);
    QCOMPARE(server.requestsTo(QStringLiteral("apiExtern/events/search")).size(), 1);
    const QString givenUp = QStringLiteral(", time-out: nothing received for %1 ms").arg(milliseconds);
    // One line from each of the three calls, all with the number of this row. The check is
    // repeated for a while because log lines may arrive late.
    QTRY_COMPARE(log.text().count(givenUp), 3);
}

void TestHttpClient::timeOutInsideTheBodyIsAnIncompleteAnswer()
{
    shortenTimeOuts();
    // Sends 5 of 100 announced bytes and then goes silent. "Connection: close" is left out because
    // this peer keeps the connection open.
    RawPeer stopping("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":",
                     RawPeer::AfterAnswer::StayOpen);
    const auto [kind, text] = failureOf(HttpClient::get(stopping.url(), {}));
    QCOMPARE(kind, FailureKind::Connection);
    // Same cause in brackets as in kTimedOut, but a different start, since part of the answer had
    // arrived.
    QCOMPARE(text,
             QStringLiteral("Antwort des Servers unvollständig (Zeitüberschreitung – der Server hat nicht "
                            "rechtzeitig geantwortet)"));
}

void TestHttpClient::timedOutCallsFreeTheirConnections()
{
    // Qt opens at most six connections to a host over HTTP/1.1. A call that
    // kept its connection after its time-out would leave none for the
    // calls after the sixth.
    shortenTimeOuts();
    DemoServer &server = m_server->server();
    // The token matters for the last call, which must be answered with 200; the stalled calls fail
    // either way.
    const HttpHeaders headers {{"authorization", "Bearer " + m_server->signInAs().toUtf8()}};
    server.stall(QStringLiteral("auth/accounts"));
    // Seven is one more than the six connections, so the last round needs a connection that an
    // earlier call has given up.
    for (int call = 1; call <= 7; ++call) {
        const auto [kind, text] = failureOf(HttpClient::get(url(QStringLiteral("auth/accounts")), headers));
        QCOMPARE(kind, FailureKind::Connection);
        QCOMPARE(text, kTimedOut);
    }
    // The decisive check: a seventh call stuck in Qt's queue would time out with the same text but
    // would not reach the server, leaving the count at 6.
    QCOMPARE(server.requestsTo(QStringLiteral("auth/accounts")).size(), 7);

    // The next call is answered (it gets the full time-out, so that only a
    // connection still held could fail it).
    server.clearSwitches();
    // Undoes shortenTimeOuts() ahead of cleanup(), for this one call.
    CallTimeouts::restoreDefaults();
    const HttpReply reply = Async::waitFor(HttpClient::get(url(QStringLiteral("auth/accounts")), headers));
    QCOMPARE(reply.status, 200);
    QCOMPARE(server.requestsTo(QStringLiteral("auth/accounts")).size(), 8);
}

void TestHttpClient::tokenFollowsRedirectsOnlyWithinItsOrigin_data()
{
    // The spelling is part of the row because the client has to recognise the header in any case
    // before it decides about a redirect.
    QTest::addColumn<QByteArray>("authorizationName"); // empty: the call carries no token
    QTest::addColumn<bool>("toOtherPeer");
    QTest::addColumn<FailureKind>("outcome");
    // An origin is scheme, host and port together, so another port is already enough to make the
    // target foreign.
    QTest::newRow("token, other port") << QByteArray("authorization") << true << FailureKind::Transport;
    QTest::newRow("token in a capitalised header, other port")
        << QByteArray("Authorization") << true << FailureKind::Transport;
    QTest::newRow("token, same origin") << QByteArray("authorization") << false << FailureKind::None;
    // The name badge is fetched without a token; its redirects are followed.
    QTest::newRow("no token, other port") << QByteArray() << true << FailureKind::None;
}

void TestHttpClient::tokenFollowsRedirectsOnlyWithinItsOrigin()
{
    QFETCH(QByteArray, authorizationName);
    QFETCH(bool, toOtherPeer);
    QFETCH(FailureKind, outcome);
    // A second peer that notes what reaches it. It runs in all rows, so that "received nothing"
    // can be checked as well.
    RecordingPeer elsewhere;
    const QString target =
        toOtherPeer ? elsewhere.url(QStringLiteral("collect")) : url(QStringLiteral("auth/accounts"));
    m_server->server().redirect(QStringLiteral("proxy/userDetails"), target);
    HttpHeaders headers{{"Content-Type", "application/json"}};
    // The row without a token skips the sign-in and sends just the content type.
    if (!authorizationName.isEmpty())
        headers.append({authorizationName, "Bearer " + m_server->signInAs().toUtf8()});

    QCOMPARE(failureKindOf(HttpClient::get(url(QStringLiteral("proxy/userDetails")), headers)), outcome);

    // Qt may send the first GET a second time when it drops the kept-alive
    // connection of a redirect; counts are "some" or "none".
    QVERIFY(!m_server->server().requestsTo(QStringLiteral("proxy/userDetails")).isEmpty());
    // Holds in all rows, whatever the outcome of the call.
    QVERIFY(!elsewhere.receivedAuthorization());
    const bool followed = outcome == FailureKind::None;
    // A refused redirect must not reach the other peer at all; calling it with the token removed
    // would fail here. In the first row followed is false, so no request is expected; in the last
    // row it is true and at least one is.
    QCOMPARE(!elsewhere.requestHeads().isEmpty(), followed && toOtherPeer);
    const auto sameOrigin = m_server->server().requestsTo(QStringLiteral("auth/accounts"));
    // The opposite case: only the same-origin row ends at this route.
    QCOMPARE(!sameOrigin.isEmpty(), followed && !toOtherPeer);
    // Within the origin the token has to travel along. In the other rows the list is empty and the
    // loop does nothing.
    for (const RecordedRequest &request : sameOrigin)
        QVERIFY(request.header("authorization").startsWith("Bearer "));
}

void TestHttpClient::headersTextRedactsSecrets_data()
{
    QTest::addColumn<HttpHeaders>("headers");
    QTest::addColumn<QString>("text");
    // The whole value is replaced, attributes such as HttpOnly included, while name, spelling and
    // order stay.
    QTest::newRow("session cookie and plain headers")
        << HttpHeaders{{"Content-Type", "application/json"}, {"Set-Cookie", "SESSION=abc123; HttpOnly"}}
        << QStringLiteral("{Content-Type: application/json, Set-Cookie: <redacted>}");
    QTest::newRow("names in any case")
        << HttpHeaders{{"set-cookie", "a=1"}, {"AUTHORIZATION", "Bearer t0k3n"}, {"proxy-Authorization", "Basic eA=="}}
        << QStringLiteral("{set-cookie: <redacted>, AUTHORIZATION: <redacted>, proxy-Authorization: <redacted>}");
    // Names are compared as a whole: "X-Set-Cookie-Policy" contains a secret name but is not one,
    // so its value stays readable.
    QTest::newRow("look-alike names stay")
        << HttpHeaders{{"X-Set-Cookie-Policy", "strict"}, {"WWW-Authenticate", "Bearer"}}
        << QStringLiteral("{X-Set-Cookie-Policy: strict, WWW-Authenticate: Bearer}");
    QTest::newRow("none") << HttpHeaders{} << QStringLiteral("{}");
}

void TestHttpClient::headersTextRedactsSecrets()
{
    QFETCH(HttpHeaders, headers);
    QFETCH(QString, text);
    // Filled by hand, since the text depends on the headers alone and needs no call.
    HttpReply reply;
    reply.headers = headers;
    QCOMPARE(reply.headersText(), text);
}

void TestHttpClient::formBodyRoundTripsThroughServerDecoding_data()
{
    QTest::addColumn<FormFields>("fields");
    QTest::newRow("plain") << FormFields{{QStringLiteral("username"), QStringLiteral("a@b.example")},
                                         {QStringLiteral("scope"), QStringLiteral("app")}};
    // "%20" is literal text here, so its percent sign must be encoded too, giving "%2520";
    // otherwise it would decode to a blank. The empty tfaCode must stay in the body as a field.
    QTest::newRow("form delimiters and blanks")
        << FormFields{{QStringLiteral("password"), QStringLiteral("a+b&c=d#e f%20g")},
                      {QStringLiteral("tfaCode"), QString()}};
    // The emoji is two UTF-16 units in a QString but four bytes in UTF-8, so encoding unit by unit
    // would break it.
    QTest::newRow("non-ASCII letters") << FormFields{{QStringLiteral("username"), QStringLiteral("jürgen.öß@straße.example")},
                                                     {QStringLiteral("password"), QStringLiteral("Ä€😀")}};
    // Names need the same encoding as values: sent plainly, "a&b=c" would be read as two fields.
    QTest::newRow("delimiters in names") << FormFields{{QStringLiteral("a&b=c"), QStringLiteral("1")}};
}

void TestHttpClient::formBodyRoundTripsThroughServerDecoding()
{
    QFETCH(FormFields, fields);
    const QByteArray body = HttpClient::formBody(fields);
    // The reply is ignored: a refused login is still a reply and does not throw, and the test is
    // about the request.
    Async::waitFor(HttpClient::post(url(QStringLiteral("auth/oauth/token")),
                                    {{"Content-Type", "application/x-www-form-urlencoded"}}, body));
    const auto requests = m_server->server().requestsTo(QStringLiteral("auth/oauth/token"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].body, body);
    // Decoding uses the server's codec rather than the client's own code, so a mistake in the
    // encoding cannot cancel itself out.
    QCOMPARE(FormCodec::decode(requests[0].body), fields);
    // Only the separators between fields are left unencoded.
    QCOMPARE(body.count('&'), fields.size() - 1);
    // Two fields give one '&' and two '='. A delimiter left unencoded in a name or value would
    // raise one of the counts.
    QCOMPARE(body.count('='), fields.size());
    // A blank has to be sent as "%20", because form decoders read '+' as a blank and a real plus
    // could then not be told apart.
    QVERIFY(!body.contains('+') && !body.contains(' ') && !body.contains('#'));
}

VANTORA_TEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
