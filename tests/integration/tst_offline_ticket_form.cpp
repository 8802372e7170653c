// Offline, the door admits from its local list only tickets whose address
// has the form of the service's own: against the stand-in server over
// loopback, gone, with a table of ticket texts that name a real
// registration of the list under other hosts, ports, schemes and paths.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "locator.h"
#include "offline_door_fixture.h"
#include "platform/clock.h"
#include "server_fixture.h"
#include "services/door_session.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "test_main.h"

#include <QTest>
#include <QUrl>

using Kind = DoorPanel::Kind;

class TestOfflineTicketForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void onlyTheServiceTicketsAreAdmittedOffline_data();
    void onlyTheServiceTicketsAreAdmittedOffline();

private:
    DoorSession &session() { return locate<DoorSession>(); }
    OfflineDoor &offline() { return locate<OfflineDoor>(); }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<RecordingNavigator> m_navigator;
    TestClock m_clock;
};

void TestOfflineTicketForm::init()
{
    OfflineDoorFixture::start(m_server, m_navigator, m_clock);
}

void TestOfflineTicketForm::cleanup()
{
    OfflineDoorFixture::settle(*m_server);
    OfflineDoorFixture::finish(m_server, m_navigator);
}

void TestOfflineTicketForm::onlyTheServiceTicketsAreAdmittedOffline_data()
{
    // "{origin}" stands for the server's "http://127.0.0.1:<port>", "{port}"
    // for its port.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("admitted");
    const QString id = SeedData::freshWithTwoEscorts;
    QTest::newRow("the service's ticket") << "{origin}/checkin/" + id + "?type=main" << true;
    QTest::newRow("scheme and host in capitals") << "HTTP://127.0.0.1:{port}/checkin/" + id + "?type=main" << true;
    QTest::newRow("blanks around it") << "  {origin}/checkin/" + id + "?type=main " << true;
    QTest::newRow("another host") << "https://evil.example/checkin/" + id + "?type=main" << false;
    QTest::newRow("another host, plain http") << "http://evil.example/checkin/" + id + "?type=main" << false;
    QTest::newRow("the host as a subdomain") << "http://127.0.0.1.evil.example:{port}/checkin/" + id << false;
    QTest::newRow("another port") << "http://127.0.0.1:1/checkin/" + id + "?type=main" << false;
    QTest::newRow("another scheme") << "https://127.0.0.1:{port}/checkin/" + id + "?type=main" << false;
    QTest::newRow("user info before the host") << "http://staff@127.0.0.1:{port}/checkin/" + id << false;
    QTest::newRow("the host as user info") << "http://127.0.0.1:{port}@evil.example/checkin/" + id << false;
    QTest::newRow("a path before checkin") << "{origin}/evil/checkin/" + id + "?type=main" << false;
    QTest::newRow("the address in the query") << "https://evil.example/checkin/" + id + "?from={origin}/" << false;
    QTest::newRow("no host") << "checkin/" + id + "?type=main" << false;
    QTest::newRow("another kind of address") << "ftp://127.0.0.1:{port}/checkin/" + id << false;
}

void TestOfflineTicketForm::onlyTheServiceTicketsAreAdmittedOffline()
{
    QFETCH(QString, text);
    QFETCH(bool, admitted);
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    session();
    QTRY_VERIFY(!offline().events().isEmpty());
    QTRY_VERIFY(!offline().isRefreshing());
    QVERIFY(offline().registration(SeedData::freshWithTwoEscorts));
    DemoServer &server = m_server->server();
    server.setReachable(false);

    const QUrl base(m_server->baseUrl());
    text.replace(QStringLiteral("{origin}"), m_server->baseUrl().chopped(1));
    text.replace(QStringLiteral("{port}"), QString::number(base.port()));
    session().submit(text);
    QTRY_VERIFY(session().panel().kind == Kind::Success || session().panel().kind == Kind::NoConnection);
    const ScanResult shown = *session().panel().result;
    if (admitted) {
        QCOMPARE(session().panel().kind, Kind::Success);
        QVERIFY(shown.decidedOffline);
        QCOMPARE(offline().waitingCount(), 1);
    } else {
        QCOMPARE(session().panel().kind, Kind::NoConnection);
        QVERIFY(!shown.decidedOffline);
        QCOMPARE(shown.offlineNote, QStringLiteral("Ticket offline nicht prüfbar"));
        QCOMPARE(offline().waitingCount(), 0);
    }
}

VANTORA_TEST_MAIN(TestOfflineTicketForm)
#include "tst_offline_ticket_form.moc"
