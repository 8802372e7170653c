// The stand-in server's command line, run as the demo runs it: the ticket
// listing for a server that already runs elsewhere, and what it refuses.
#include "demo_server.h"
#include "test_main.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

Run runServer(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VANTORA_DEMO_SERVER_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestDemoServerCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTicketsOfAnotherServer_data();
    void listsTicketsOfAnotherServer();
    void refusesABaseUrlItCannotUse_data();
    void refusesABaseUrlItCannotUse();
    void ownListingNamesItsOwnAddress();
};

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
    QStringList expected;
    for (const auto &[text, name] : reference.ticketTextsWithNames(base))
        expected << text + u'\t' + name;
    QCOMPARE(run.lines.mid(1), expected);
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
    QTest::newRow("with a query") << QStringList {u"--list-tickets"_s, u"--exit"_s, u"--base-url"_s, u"http://h/?a=1"_s}
                                  << u"invalid base URL http://h/?a=1"_s;
}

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
    QVERIFY(run.lines.size() > 1);
    const QString base = run.lines.first();
    QVERIFY2(base.startsWith(u"http://127.0.0.1:"_s) && base.endsWith(u'/'), qPrintable(base));
    for (const QString &line : run.lines.mid(1))
        QVERIFY2(line.startsWith(base + u"checkin/"_s), qPrintable(line));
}

VANTORA_TEST_GUILESS_MAIN(TestDemoServerCli)
#include "tst_demo_server_cli.moc"
