// Crash safety of the door's offline queue with real processes: a door in a
// process of its own admits guests while the server is unreachable and is
// killed with SIGKILL, between two admissions or while it sends its queue.
// A new process of the same account signs in, and the server stores each
// admitted check-in exactly once.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "locator.h"
#include "platform/preferences_store.h"
#include "server_fixture.h"
#include "services/offline_door.h"
#include "test_main.h"

#include <QProcess>
#include <QTest>

using namespace CheckInRequests;

namespace {
// What the first process does with its queue before it is killed.
enum class Sending {
    None,
    // The server stores the first entry; its answer is lost.
    AnswerLost,
    // The server takes the first request and never handles it.
    Unanswered,
};
} // namespace

class TestOfflineCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void eachAdmittedCheckInArrivesOnce_data();
    void eachAdmittedCheckInArrivesOnce();

private:
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    // Waits for the child's next line that starts with `prefix`.
    QString waitForLine(const QString &prefix, int timeoutMs = 10000);
    // Has the child refresh its list until a refresh tells it that the
    // server is gone (a connection the server was still closing may fail
    // otherwise).
    bool childFindsServerGone();

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<QProcess> m_child;
    QStringList m_lines;
};

void TestOfflineCrash::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_lines.clear();
}

void TestOfflineCrash::cleanup()
{
    if (m_child && m_child->state() != QProcess::NotRunning) {
        m_child->kill();
        m_child->waitForFinished();
    }
    m_child.reset();
    m_server.reset();
}

QString TestOfflineCrash::waitForLine(const QString &prefix, int timeoutMs)
{
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            while (m_child->canReadLine())
                m_lines << QString::fromUtf8(m_child->readLine()).trimmed();
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                if (m_lines.at(i).startsWith(prefix)) {
                    found = m_lines.takeAt(i);
                    return true;
                }
            }
            return m_child->state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

bool TestOfflineCrash::childFindsServerGone()
{
    for (int refresh = 0; refresh < 3; ++refresh) {
        m_child->write("refresh\n");
        if (waitForLine(QStringLiteral("refreshed")).isEmpty())
            return false;
        // Said before the refresh ends, by the call that failed.
        if (m_lines.removeAll(QStringLiteral("unreachable")) > 0)
            return true;
    }
    return false;
}

void TestOfflineCrash::eachAdmittedCheckInArrivesOnce_data()
{
    QTest::addColumn<int>("sending");
    // Check-in requests for the first guest the server gets in all.
    QTest::addColumn<int>("firstGuestRequests");
    QTest::newRow("killed between two admissions") << int(Sending::None) << 1;
    QTest::newRow("killed after the server stored an entry whose answer was lost") << int(Sending::AnswerLost) << 1;
    QTest::newRow("killed while its request waits unhandled") << int(Sending::Unanswered) << 2;
}

void TestOfflineCrash::eachAdmittedCheckInArrivesOnce()
{
    QFETCH(int, sending);
    QFETCH(int, firstGuestRequests);
    DemoServer &server = m_server->server();
    const TokenIssuer::Issued issued = server.issueTokens(SeedCredentials::demoEmail);
    m_child = std::make_unique<QProcess>();
    m_child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child's own retries would blur what the next process finds.
    m_child->start(QStringLiteral(VANTORA_DOOR_CHILD_BINARY),
                   {m_server->baseUrl(), SeedCredentials::demoEmail, issued.accessToken, issued.refreshToken,
                    QStringLiteral("600000")});
    QVERIFY(m_child->waitForStarted());
    QCOMPARE(waitForLine(QStringLiteral("ready")), QStringLiteral("ready"));

    // The door learns that the server is gone from a call of its own, here
    // its list's refresh; from then on it decides from the list at once. A
    // scan before that asks the server first, and what its failed call
    // reports depends on how far the closing got.
    server.setReachable(false);
    QVERIFY(childFindsServerGone());
    const QStringList admitted = {SeedData::freshWithTwoEscorts, SeedData::lastNameOnly};
    for (const QString &visitorId : admitted) {
        m_child->write((ticket(visitorId) + QLatin1Char('\n')).toUtf8());
        const QString outcome = waitForLine(QStringLiteral("outcome"));
        QVERIFY2(outcome.endsWith(visitorId + QStringLiteral(" offline")), qPrintable(outcome));
    }

    if (sending != int(Sending::None)) {
        if (sending == int(Sending::AnswerLost))
            server.dropAnswer(checkInOutRoute);
        else
            server.stall(checkInOutRoute);
        server.setReachable(true);
        m_child->write("send\n");
        QTRY_COMPARE(server.requestsTo(checkInOutRoute).size(), 1);
        QCOMPARE(server.visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool(),
                 sending == int(Sending::AnswerLost));
    }
    m_child->kill();
    QVERIFY(m_child->waitForFinished());
    server.clearSwitches();

    // A new process of the same account: this one.
    server.setReachable(true);
    PreferencesStore::resetForTests();
    m_server->pointAppAtServer();
    m_server->signInAs();
    QCOMPARE(locate<OfflineDoor>().owner().isEmpty(), false);
    QTRY_COMPARE(locate<OfflineDoor>().waitingCount(), 0);
    QTest::qWait(500);

    for (const QString &visitorId : admitted) {
        QVERIFY(server.visitor(visitorId).value(QStringLiteral("mainGuestCheckedIn")).toBool());
        int requests = 0;
        for (const QString &sent : sentCheckInOuts(server))
            requests += sent.startsWith(visitorId + QLatin1Char(' ')) ? 1 : 0;
        QCOMPARE(requests, visitorId == admitted.first() ? firstGuestRequests : 1);
    }
    // Nothing was refused: no entry reached the server twice.
    QVERIFY(locate<OfflineDoor>().conflicts().isEmpty());
}

VANTORA_TEST_MAIN(TestOfflineCrash)
#include "tst_offline_crash.moc"
