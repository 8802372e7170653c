// The form of the service's own ticket addresses, by server address and the
// ticket hosts kept with it.
#include "services/service_ticket_form.h"
#include "test_main.h"

#include <QTest>

class TestServiceTicketForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesTheServiceTicketsOnly_data();
    void matchesTheServiceTicketsOnly();
};

// Each row carries its own server address, host list, ticket address and expected answer, and
// matchesTheServiceTicketsOnly runs once per row.
void TestServiceTicketForm::matchesTheServiceTicketsOnly_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("ticketHosts");
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<bool>("matches");
    // The second host is stored with capitals so that the row with einlass.example shows host
    // names compared without regard to case.
    const QString server = QStringLiteral("https://checkin.example/");
    const QStringList hosts {QStringLiteral("tickets.example"), QStringLiteral("Einlass.Example")};
    QTest::newRow("the server's own host")
        << server << hosts << "https://checkin.example/checkin/v-1?type=main" << true;
    // 443 is the default port of https, so this address names the same place as the one without a
    // port.
    QTest::newRow("its default port written out")
        << server << hosts << "https://checkin.example:443/checkin/v-1" << true;
    QTest::newRow("a ticket host") << server << hosts << "https://tickets.example/checkin/v-1?type=main" << true;
    QTest::newRow("a ticket host in other letters") << server << hosts << "https://einlass.example/checkin/v-1" << true;
    QTest::newRow("a ticket host over plain http") << server << hosts << "http://tickets.example/checkin/v-1" << false;
    // The listed host carries no port, so 8443 on the same host must not match.
    QTest::newRow("a ticket host, another port")
        << server << hosts << "https://tickets.example:8443/checkin/v-1" << false;
    QTest::newRow("a host not listed") << server << hosts << "https://evil.example/checkin/v-1" << false;
    QTest::newRow("no registration id") << server << hosts << "https://checkin.example/checkin/" << false;
    // The host list is empty here: the server's own host needs no entry. The server's path counts
    // too, so /scan/checkin/v-1 matches while /checkin/v-1 in the next row does not.
    QTest::newRow("under the server's path")
        << "https://service.example/scan/" << QStringList() << "https://service.example/scan/checkin/v-1" << true;
    QTest::newRow("beside the server's path")
        << "https://service.example/scan/" << QStringList() << "https://service.example/checkin/v-1" << false;
}

void TestServiceTicketForm::matchesTheServiceTicketsOnly()
{
    QFETCH(QString, server);
    QFETCH(QStringList, ticketHosts);
    QFETCH(QString, ticket);
    QFETCH(bool, matches);
    QCOMPARE(ServiceTicketForm::matches(ticket, server, ticketHosts), matches);
}

VANTORA_TEST_GUILESS_MAIN(TestServiceTicketForm)
#include "tst_service_ticket_form.moc"
