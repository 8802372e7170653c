// The door behind a real reverse proxy: nginx with TLS in front of the
// stand-in server, as a real event server stands. A proxy that is reloaded
// from HTTP/1.1 to HTTP/2 and back between two scans, a compressed search
// answer, and the proxy's own error pages, which are no verdict on a ticket.
#include "app_fixture.h"
#include "ends_with_test.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/call_timeouts.h"
#include "platform/preferences_store.h"
#include "server_fixture.h"
#include "services/door_session.h"
#include "services/guest_service.h"
#include "test_certificate.h"
#include "test_main.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using Kind = DoorPanel::Kind;

namespace {

const QString kNoConnection = QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft");
const QString kCheckInUnconfirmed = QStringLiteral("Verbindung unterbrochen – Check-in nicht bestätigt");
const QString kLookupRoute = QStringLiteral("apiExtern/events/visitors/checkinInfos");
const QString kCheckInRoute = QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut");

// nginx as the test's child process, with its files in a folder of its own:
// TLS with the test certificate on a free loopback port, every request
// passed to the stand-in server, JSON answers compressed.
class ReverseProxy
{
public:
    ReverseProxy(const TestCertificate &certificate, quint16 backendPort)
        : m_certificate(certificate)
        , m_backendPort(backendPort)
        , m_port(closedLoopbackPort())
    {
    }

    ~ReverseProxy()
    {
        if (m_nginx.state() == QProcess::NotRunning)
            return;
        m_nginx.terminate();
        if (!m_nginx.waitForFinished(5000))
            m_nginx.kill();
        m_nginx.waitForFinished(5000);
    }

    static bool isInstalled() { return !executable().isEmpty(); }

    bool start(bool http2)
    {
        writeConfig(http2);
        m_nginx.setProcessChannelMode(QProcess::ForwardedChannels);
        endWithTest(m_nginx);
        m_nginx.start(executable(),
                      {QStringLiteral("-p"), m_dir.path(), QStringLiteral("-e"), errorLogFile(), QStringLiteral("-c"),
                       configFile()});
        if (!m_nginx.waitForStarted(5000))
            return false;
        // Ready once it takes connections.
        return QTest::qWaitFor([this] { return workersStarted() > 0 && accepts(); }, 10000);
    }

    // Rewrites the configuration and reloads it as an operator would (HUP):
    // the old worker finishes its connections and goes.
    bool reload(bool http2)
    {
        writeConfig(http2);
        const int exitedBefore = workersExited();
        ::kill(pid_t(m_nginx.processId()), SIGHUP);
        return QTest::qWaitFor([this, exitedBefore] { return workersExited() > exitedBefore; }, 10000);
    }

    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_port); }
    // One line per request: "<protocol> <status> <gzip ratio or -> <uri>".
    QStringList accessLog() const { return readLines(m_dir.filePath(QStringLiteral("access.log"))); }

private:
    static QString executable()
    {
        return QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    }
    QString configFile() const { return m_dir.filePath(QStringLiteral("nginx.conf")); }
    QString errorLogFile() const { return m_dir.filePath(QStringLiteral("error.log")); }

    static QStringList readLines(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int countInErrorLog(const QString &text) const { return readLines(errorLogFile()).filter(text).size(); }
    int workersStarted() const { return countInErrorLog(QStringLiteral("start worker process")); }
    int workersExited() const { return countInErrorLog(QStringLiteral("exited with code")); }

    bool accepts() const
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        return probe.waitForConnected(200);
    }

    void writeConfig(bool http2)
    {
        const QString dir = m_dir.path();
        QString config = QStringLiteral(R"(
%1
worker_processes 1;
daemon off;
pid %2/nginx.pid;
error_log %2/error.log notice;
events { worker_connections 64; }
http {
    log_format door '$server_protocol $status $gzip_ratio $request_uri';
    access_log %2/access.log door;
    client_body_temp_path %2/body;
    proxy_temp_path %2/proxy;
    fastcgi_temp_path %2/fastcgi;
    uwsgi_temp_path %2/uwsgi;
    scgi_temp_path %2/scgi;
    gzip on;
    gzip_proxied any;
    gzip_types application/json;
    server {
        listen 127.0.0.1:%3 ssl%4;
        ssl_certificate %5;
        ssl_certificate_key %6;
        location / {
            proxy_pass http://127.0.0.1:%7;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_connect_timeout 2s;
            proxy_read_timeout 1s;
        }
    }
}
)");
        // As root the workers would otherwise become "nobody", who cannot
        // read this folder.
        config = config.arg(::geteuid() == 0 ? QStringLiteral("user root;") : QString(), dir)
                     .arg(m_port)
                     .arg(http2 ? QStringLiteral(" http2") : QString(), m_certificate.certificateFile(),
                          m_certificate.keyFile())
                     .arg(m_backendPort);
        QFile file(configFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("ReverseProxy: cannot write %s", qPrintable(configFile()));
        file.write(config.toUtf8());
    }

    const TestCertificate &m_certificate;
    quint16 m_backendPort;
    quint16 m_port;
    QTemporaryDir m_dir;
    QProcess m_nginx;
};

} // namespace

class TestReverseProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void protocolSwitchBetweenScansLeavesTheDoorWorking();
    void compressedSearchAnswerIsRead();
    void proxyErrorPagesAreNoVerdict_data();
    void proxyErrorPagesAreNoVerdict();

private:
    DoorSession &session() { return locate<DoorSession>(); }
    QString ticket(const QString &visitorId) const
    {
        return m_proxy->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    bool scanEndsIn(const QString &visitorId, Kind kind);

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<TestCertificate> m_certificate;
    std::unique_ptr<ReverseProxy> m_proxy;
    std::unique_ptr<RecordingNavigator> m_navigator;
};

void TestReverseProxy::init()
{
    if (!ReverseProxy::isInstalled())
        QSKIP("nginx is not installed (scripts/install-deps installs nginx-light)");
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_certificate = std::make_unique<TestCertificate>();
    // The proxy's certificate counts as issued by a known authority.
    m_certificate->trustInThisProcess();
    m_proxy = std::make_unique<ReverseProxy>(*m_certificate, m_server->server().port());
    QVERIFY(m_proxy->start(false));
    PreferencesStore::instance().setString(QStringLiteral("current_domain"), m_proxy->baseUrl());
    m_navigator = std::make_unique<RecordingNavigator>();
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.mainGuestOnly"));
}

void TestReverseProxy::cleanup()
{
    if (m_server)
        QTRY_COMPARE(session().scansInFlight(), 0);
    m_navigator.reset();
    m_proxy.reset();
    m_certificate.reset();
    m_server.reset();
    CallTimeouts::restoreDefaults();
}

bool TestReverseProxy::scanEndsIn(const QString &visitorId, Kind kind)
{
    session().acknowledge();
    if (session().submit(ticket(visitorId)) != DoorSession::Admission::Started)
        return false;
    if (QTest::qWaitFor([this, kind] { return session().scansInFlight() == 0 && session().panel().kind == kind; },
                        15000))
        return true;
    const DoorPanel &panel = session().panel();
    qWarning("panel %d, not %d: %s / %s", int(panel.kind), int(kind),
             qPrintable(panel.result ? panel.result->errorMessage : QString()),
             qPrintable(panel.result ? panel.result->unansweredReason : QString()));
    return false;
}

void TestReverseProxy::protocolSwitchBetweenScansLeavesTheDoorWorking()
{
    QVERIFY(scanEndsIn(SeedData::freshWithTwoEscorts, Kind::Success));

    // The operator turns HTTP/2 on between two scans, and off again.
    QVERIFY(m_proxy->reload(true));
    QVERIFY(scanEndsIn(SeedData::checkedOut, Kind::Success));
    QVERIFY(m_proxy->reload(false));
    QVERIFY(scanEndsIn(SeedData::noBadgeVisitor, Kind::Success));

    // Each check-in reached the server once; the client spoke HTTP/1.1
    // throughout.
    QCOMPARE(m_server->server().requestsTo(kCheckInRoute).size(), 3);
    QTRY_COMPARE(m_proxy->accessLog().filter(QStringLiteral("/checkInOut")).size(), 3);
    const QStringList log = m_proxy->accessLog();
    QVERIFY(!log.isEmpty());
    for (const QString &line : log)
        QVERIFY2(line.startsWith(QStringLiteral("HTTP/1.1 ")), qPrintable(line));
}

void TestReverseProxy::compressedSearchAnswerIsRead()
{
    const QList<Guest> guests = Async::waitFor(locate<GuestService>().searchGuests(SeedData::mainEventId, QString()));
    QVERIFY(!guests.isEmpty());
    QCOMPARE(guests.size(),
             Async::waitFor(locate<GuestService>().searchGuests(SeedData::mainEventId, QString())).size());

    // The proxy compressed it on the way. (nginx writes a request's log line
    // after the answer has left, so each check of the log waits for it.)
    const auto searchLines = [this] { return m_proxy->accessLog().filter(QStringLiteral("/visitors/search")); };
    QTRY_COMPARE(searchLines().size(), 2);
    const QStringList searches = searchLines();
    for (const QString &line : searches) {
        const double ratio = line.section(QLatin1Char(' '), 2, 2).toDouble();
        QVERIFY2(ratio > 1.5, qPrintable(line));
    }
}

void TestReverseProxy::proxyErrorPagesAreNoVerdict_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("stalled"); // otherwise the server drops the connection
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");

    const QString badGateway = QStringLiteral("Server nicht erreichbar (Status 502)");
    const QString gatewayTimeOut = QStringLiteral("Server antwortet nicht rechtzeitig (Status 504)");
    QTest::newRow("lookup, 502") << kLookupRoute << false << kNoConnection << badGateway;
    QTest::newRow("lookup, 504") << kLookupRoute << true << kNoConnection << gatewayTimeOut;
    QTest::newRow("check-in, 502") << kCheckInRoute << false << kCheckInUnconfirmed << badGateway;
    QTest::newRow("check-in, 504") << kCheckInRoute << true << kCheckInUnconfirmed << gatewayTimeOut;
}

void TestReverseProxy::proxyErrorPagesAreNoVerdict()
{
    QFETCH(QString, route);
    QFETCH(bool, stalled);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    if (stalled)
        m_server->server().stall(route);
    else
        m_server->server().dropConnection(route);

    QVERIFY(scanEndsIn(SeedData::freshWithTwoEscorts, Kind::NoConnection));
    QCOMPARE(session().panel().result->errorMessage, message);
    QCOMPARE(session().panel().result->unansweredReason, reason);
    // The proxy answered with its own page.
    const QString status = stalled ? QStringLiteral(" 504 ") : QStringLiteral(" 502 ");
    QTRY_COMPARE(m_proxy->accessLog().filter(status).size(), 1);

    // Once the server answers again, "Erneut versuchen" gets the guest in.
    // The lost check-in never reached the server's state, so the retry
    // sends it once more; a lost lookup sent none.
    m_server->server().clearSwitches();
    session().retry();
    QTRY_COMPARE(session().panel().kind, Kind::Success);
    QTRY_COMPARE(session().scansInFlight(), 0);
    QCOMPARE(m_server->server().requestsTo(kCheckInRoute).size(), route == kCheckInRoute ? 2 : 1);
    QVERIFY(
        m_server->server().visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool());
}

VANTORA_TEST_GUILESS_MAIN(TestReverseProxy)
#include "tst_reverse_proxy.moc"
