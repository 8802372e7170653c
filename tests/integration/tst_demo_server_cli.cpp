// The stand-in server's command line, run as the demo runs it: the ticket
// listing for a server that already runs elsewhere, going unreachable and
// back on a timer or on SIGUSR1, the sign-ins it issues, and what it refuses.
#include "app_config.h"
#include "demo_server.h"
#include "test_main.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// What one finished run left behind. The defaults are also what a run that had to be killed
// returns, so a test that expects 0 or 2 fails on them.
struct Run
{
    // -1 covers a binary that did not start, did not end in time or crashed; a normal exit
    // overwrites it with the real code.
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// Blocks until the server exits, so it suits only arguments that make it list and leave or refuse.
// A server that goes on serving runs into the 30 s limit, is killed and comes back with -1 and no
// output.
Run runServer(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VANTORA_DEMO_SERVER_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        // kill() does not wait. Without this second wait the QProcess would be destroyed while its
        // child may still be running.
        process.waitForFinished();
        return run;
    }
    // After a crash exitCode() holds no usable value, so a crash is mapped to -1 and cannot pass
    // for a refusal or a success.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The newline that ends the last line would otherwise add an empty entry: "a\nb\n" gives two
    // lines, not three. The exact list comparison of the tickets relies on this.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The server binary running as a child process while this object lives.
class RunningServer
{
public:
    // Returns as soon as the first line is there, the process has ended or 30 s have passed. In
    // the last two cases the base URL stays empty, so tests check baseUrl() before they use the
    // port.
    explicit RunningServer(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(VANTORA_DEMO_SERVER_BINARY), arguments);
        // The first line on standard output is the base URL.
        if (QTest::qWaitFor([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                            30000)
            && m_process.canReadLine())
            m_baseUrl = QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Asks the child to end first and kills it after 10 s. The waits make sure that it is gone
    // before the next test starts a server of its own.
    ~RunningServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QString baseUrl() const { return m_baseUrl; }
    // Needs a base URL that was read: QUrl::port() gives -1 when there is none, which the cast
    // would turn into 65535.
    quint16 port() const { return quint16(QUrl(m_baseUrl).port()); }
    // The signal goes to the child's process id, so the child must still be running.
    void sendToggleSignal() { ::kill(pid_t(m_process.processId()), SIGUSR1); }
    // Standard output after the base URL.
    QByteArray laterOutput() { return m_process.readAllStandardOutput(); }

    // The next line the server reports on standard error, without the
    // "vantora-demo-server: " in front; empty when none comes in time.
    QString nextReport(int timeoutMs = 30000)
    {
        const QByteArray prefix = "vantora-demo-server: ";
        // The condition does the reading as well as the deciding: on each pass it takes in new
        // output, cuts it into lines and queues the reports. It is checked once before any
        // waiting, so a report queued earlier is returned at once.
        const bool reported = QTest::qWaitFor(
            [&] {
                // A chunk may stop in the middle of a line. After "vantora-demo-server:
                // unreachable\nvantora-de" the report "unreachable" is queued and "vantora-de"
                // stays here until its rest arrives.
                m_errors += m_process.readAllStandardError();
                qsizetype end = 0;
                while ((end = m_errors.indexOf('\n')) >= 0) {
                    const QByteArray line = m_errors.left(end);
                    m_errors.remove(0, end + 1);
                    // Lines without the prefix, such as warnings from a library, are dropped and
                    // never count as a report.
                    if (line.startsWith(prefix))
                        m_reports.append(QString::fromUtf8(line.mid(prefix.size())));
                }
                return !m_reports.isEmpty();
            },
            timeoutMs);
        // Hands out the oldest report and keeps the others for later calls, so two that arrive
        // together are both seen, in order.
        return reported ? m_reports.takeFirst() : QString();
    }

private:
    QProcess m_process;
    QString m_baseUrl;
    // The unfinished last line of standard error, kept between calls.
    QByteArray m_errors;
    // Reports read but not yet asked for, oldest first.
    QStringList m_reports;
};

// What the server on that port does with a request: "answers" (200), or
// "refused" when nothing listens; anything else says what happened.
QString probe(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000)) {
        // Only an active refusal counts as "refused". A time-out or another error returns its own
        // text, which matches neither expected word and so shows up in the failed comparison.
        return socket.error() == QAbstractSocket::ConnectionRefusedError ? QStringLiteral("refused")
                                                                         : socket.errorString();
    }
    socket.write("GET /password/request HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray received;
    // "HTTP/1.1 200" is 12 bytes long and may arrive in pieces. The loop also ends when the peer
    // closes or stays silent for 10 s.
    while (received.size() < 12 && socket.waitForReadyRead(10000))
        received += socket.readAll();
    if (received.startsWith("HTTP/1.1 200"))
        return QStringLiteral("answers");
    return QStringLiteral("no answer (%1: %2)").arg(socket.errorString(), QString::fromLatin1(received.left(40)));
}

} // namespace

// Each test starts its own server process, so no state passes from one test or row to the next.
class TestDemoServerCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTicketsOfAnotherServer_data();
    void listsTicketsOfAnotherServer();
    void refusesABaseUrlItCannotUse_data();
    void refusesABaseUrlItCannotUse();
    void ownListingNamesItsOwnAddress();
    void reachabilityFollowsTheOptionsAndTheSignal_data();
    void reachabilityFollowsTheOptionsAndTheSignal();
    void refusesOfflineTimesItCannotUse_data();
    void refusesOfflineTimesItCannotUse();
    void issuesTheSignInsItIsToldTo_data();
    void issuesTheSignInsItIsToldTo();
};

// "given" is passed to --base-url; "base" is what must be printed. A missing final slash is added,
// an existing one is not doubled, and a path is kept.
void TestDemoServerCli::listsTicketsOfAnotherServer_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("base");

    QTest::newRow("with slash") << u"http://127.0.0.1:45123/"_s << u"http://127.0.0.1:45123/"_s;
    QTest::newRow("without slash") << u"http://127.0.0.1:45123"_s << u"http://127.0.0.1:45123/"_s;
    QTest::newRow("with a path") << u"https://checkin.example.org/api"_s << u"https://checkin.example.org/api/"_s;
}

void TestDemoServerCli::listsTicketsOfAnotherServer()
{
    QFETCH(QString, given);
    QFETCH(QString, base);

    const Run run = runServer({u"--list-tickets"_s, u"--exit"_s, u"--base-url"_s, given});

    QCOMPARE(run.exitCode, 0);
    QVERIFY(!run.lines.isEmpty());
    QCOMPARE(run.lines.first(), base);
    // Exactly the tickets of the sample data, with their names, under that base.
    DemoServer reference;
    // Built as the binary prints it, ticket text, tab, name, and in the same order, since the
    // lists are compared entry by entry.
    QStringList expected;
    for (const auto &[text, name] : reference.ticketTextsWithNames(base))
        expected << text + u'\t' + name;
    QCOMPARE(run.lines.mid(1), expected);
    // One ticket written out in full: the comparison above would also pass if both lists were
    // empty.
    QVERIFY(expected.contains(base + u"checkin/v-1001?type=main\tAnna Schmidt"_s));
}

void TestDemoServerCli::refusesABaseUrlItCannotUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("while serving") << QStringList {u"--list-tickets"_s, u"--base-url"_s, u"http://127.0.0.1:1/"_s}
                                   << u"--base-url needs --list-tickets --exit"_s;
    QTest::newRow("without a listing") << QStringList {u"--exit"_s, u"--base-url"_s, u"http://127.0.0.1:1/"_s}
                                       << u"--base-url needs --list-tickets --exit"_s;
    QTest::newRow("not a web address") << QStringList {u"--list-tickets"_s, u"--exit"_s, u"--base-url"_s, u"ftp://x/"_s}
                                       << u"invalid base URL ftp://x/"_s;
    QTest::newRow("no host") << QStringList {u"--list-tickets"_s, u"--exit"_s, u"--base-url"_s, u"127.0.0.1:8080"_s}
                             << u"invalid base URL 127.0.0.1:8080"_s;
    // Ticket paths are appended to the base as text, so after "?a=1" they would end up inside the
    // query.
    QTest::newRow("with a query") << QStringList {u"--list-tickets"_s, u"--exit"_s, u"--base-url"_s, u"http://h/?a=1"_s}
                                  << u"invalid base URL http://h/?a=1"_s;
}

// A refusal must end with code 2 and leave standard output empty, so that a caller reading the
// first line does not take anything for a base URL.
void TestDemoServerCli::refusesABaseUrlItCannotUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const Run run = runServer(arguments);

    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.lines.isEmpty());
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
}

void TestDemoServerCli::ownListingNamesItsOwnAddress()
{
    // Without --base-url the listing is that of the server just started.
    const Run run = runServer({u"--list-tickets"_s, u"--exit"_s});

    QCOMPARE(run.exitCode, 0);
    // With the base URL alone the loop below would check nothing and still pass.
    QVERIFY(run.lines.size() > 1);
    const QString base = run.lines.first();
    QVERIFY2(base.startsWith(u"http://127.0.0.1:"_s) && base.endsWith(u'/'), qPrintable(base));
    for (const QString &line : run.lines.mid(1))
        QVERIFY2(line.startsWith(base + u"checkin/"_s), qPrintable(line));
}

void TestDemoServerCli::reachabilityFollowsTheOptionsAndTheSignal_data()
{
    // Steps: "signal" sends SIGUSR1; "unreachable" and "reachable again" wait
    // for that report and then probe the port printed at the start (refused,
    // or answered); "answers" probes at once; "no change" waits a while and
    // expects no report.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("away after a time, back on the signal")
        << QStringList {u"--offline-after"_s, u"0.5"_s}
        << QStringList {u"unreachable"_s, u"signal"_s, u"reachable again"_s, u"signal"_s,
                        u"unreachable"_s, u"signal"_s, u"reachable again"_s};
    QTest::newRow("away after a time, back after another")
        << QStringList {u"--offline-after"_s, u"0.5"_s, u"--offline-for"_s, u"0.5"_s}
        << QStringList {u"unreachable"_s, u"reachable again"_s};
    QTest::newRow("only the signal") << QStringList {}
                                     << QStringList {u"answers"_s, u"signal"_s, u"unreachable"_s, u"signal"_s,
                                                     u"reachable again"_s};
    // The signal takes over: the return that --offline-for planned does not
    // come any more.
    QTest::newRow("the signal cancels the planned return")
        << QStringList {u"--offline-after"_s, u"0.3"_s, u"--offline-for"_s, u"1"_s}
        << QStringList {u"unreachable"_s, u"signal"_s,      u"reachable again"_s,
                        u"signal"_s,      u"unreachable"_s, u"no change"_s};
}

void TestDemoServerCli::reachabilityFollowsTheOptionsAndTheSignal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, steps);

    RunningServer server(arguments);
    // Also guards port(), which means nothing without a base URL.
    QVERIFY2(server.baseUrl().startsWith(u"http://127.0.0.1:"_s), qPrintable(server.baseUrl()));
    // Read once and used for every step, so coming back on another port would fail the probe.
    const quint16 port = server.port();
    for (const QString &step : steps) {
        if (step == u"signal") {
            server.sendToggleSignal();
        } else if (step == u"answers") {
            QCOMPARE(probe(port), u"answers"_s);
        } else if (step == u"unreachable") {
            // The step's name is itself the expected report. Waiting for it before probing keeps
            // the probe from running ahead of the change.
            QCOMPARE(server.nextReport(), step);
            QCOMPARE(probe(port), u"refused"_s);
        } else if (step == u"reachable again") {
            QCOMPARE(server.nextReport(), step);
            QCOMPARE(probe(port), u"answers"_s); // the same port, so the same base URL
        } else if (step == u"no change") {
            // The planned return was due 1 s after the server first went away, and this wait
            // starts later than that and lasts 1.5 s, so a return that was not cancelled would be
            // caught.
            QCOMPARE(server.nextReport(1500), QString());
        } else {
            // A misspelt step would otherwise be skipped in silence.
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }
    // Standard output stays the base URL alone; scripts read it.
    QCOMPARE(server.laterOutput(), QByteArray());
}

void TestDemoServerCli::refusesOfflineTimesItCannotUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("negative") << QStringList {u"--offline-after"_s, u"-1"_s}
                              << u"invalid --offline-after -1 (seconds, 0 or more)"_s;
    QTest::newRow("not a number") << QStringList {u"--offline-after"_s, u"bald"_s} << u"invalid --offline-after bald"_s;
    QTest::newRow("return time not a number")
        << QStringList {u"--offline-after"_s, u"1"_s, u"--offline-for"_s, u"kurz"_s} << u"invalid --offline-for kurz"_s;
    // A return time alone is refused, because there is no absence for it to end.
    QTest::newRow("return without going away")
        << QStringList {u"--offline-for"_s, u"5"_s} << u"--offline-for needs --offline-after"_s;
}

void TestDemoServerCli::refusesOfflineTimesItCannotUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const Run run = runServer(arguments);

    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.lines.isEmpty());
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
}

void TestDemoServerCli::issuesTheSignInsItIsToldTo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("expiresIn");
    QTest::addColumn<bool>("refreshToken");
    // Without options the lifetime is 43199 s, one second short of 12 hours, and a refresh token
    // is included.
    QTest::newRow("as the service") << QStringList() << 43199 << true;
    QTest::newRow("short-lived") << QStringList {u"--token-lifetime"_s, u"3600"_s} << 3600 << true;
    QTest::newRow("without refresh tokens")
        << QStringList {u"--token-lifetime"_s, u"3600"_s, u"--no-refresh-tokens"_s} << 3600 << false;
}

// Signs in over a plain socket, so the test sees the answer's JSON as it is sent, not as a client
// class reads it.
void TestDemoServerCli::issuesTheSignInsItIsToldTo()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, expiresIn);
    QFETCH(bool, refreshToken);
    RunningServer server(arguments);
    QVERIFY(!server.baseUrl().isEmpty());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(10000));
    const QByteArray body = "username=demo%40vantora.example&password=Vantora-Demo-2024&scope=app&grant_type=password"
                            "&tfaCode=";
    // HTTP Basic authentication: id and secret joined by a colon, sent below in Base64.
    const QByteArray client = QByteArray(AppConfig::oauthClientId) + ':' + AppConfig::oauthClientSecret;
    socket.write("POST /auth/oauth/token HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                 "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Basic "
                 + client.toBase64() + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray received;
    // Reads until the server closes the connection, which the request asks for with "Connection:
    // close"; a connection left open would cost 10 s of waiting here.
    while (socket.waitForReadyRead(10000))
        received += socket.readAll();
    QVERIFY2(received.startsWith("HTTP/1.1 200"), received.constData());
    // The body starts after the blank line that ends the headers; 4 is the length of "\r\n\r\n".
    const QByteArray json = received.mid(received.indexOf("\r\n\r\n") + 4);
    QVERIFY2(json.contains("\"expires_in\":" + QByteArray::number(expiresIn)), json.constData());
    // Looks for the field's name, so without refresh tokens the field must be absent, not just
    // empty.
    QCOMPARE(json.contains("\"refresh_token\""), refreshToken);
}

VANTORA_TEST_GUILESS_MAIN(TestDemoServerCli)
#include "tst_demo_server_cli.moc"
