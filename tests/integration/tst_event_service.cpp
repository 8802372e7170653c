/*
 * Checks the event list end to end: EventService sends its search to a ServerFixture, and the
 * tests look at the parsed events, the recorded request or the logged lines. init() sets up a new
 * server and sign-in before every test, so forced answers and recorded requests do not carry over
 * to the next one. Where a test replaces the answer with forceResponse(), it does so before
 * calling getEvents().
 */
#include "app_fixture.h"
#include "entities/failure.h"
#include "locator.h"
#include "log_tail.h"
#include "platform/async.h"
#include "server_fixture.h"
#include "services/event_service.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {
const QString kEventSearch = QStringLiteral("apiExtern/events/search");

// An event without an id becomes "-" instead of being skipped, so positions here match those in
// the list.
QStringList idsOf(const QList<Event> &events)
{
    QStringList ids;
    for (const Event &event : events)
        ids << event.id.value_or(QStringLiteral("-"));
    return ids;
}
} // namespace

// The event list against the stand-in server.
class TestEventService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listsEveryEventInServerOrder();
    void requestCarriesTokenAndPaging();
    void answerIsLoggedAsOneSummaryLine();
    void answerShapes_data();
    void answerShapes();

private:
    std::unique_ptr<ServerFixture> m_server;
    QString m_token;
};

void TestEventService::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    // Kept to compare with the Authorization header and to prove that the log does not contain it.
    m_token = m_server->signInAs();
}

void TestEventService::cleanup()
{
    // Qt Test runs this after a failed test too, so the server never outlives its test.
    m_server.reset();
}

void TestEventService::listsEveryEventInServerOrder()
{
    const QList<Event> events = Async::waitFor(locate<EventService>().getEvents());

    // Every event of the current agency, offered or not, in the server's order.
    const QStringList ids = idsOf(events);
    QCOMPARE(ids.first(), SeedData::mainEventId);
    QVERIFY(ids.contains(QStringLiteral("ev-vorstand"))); // OFFLINE
    QVERIFY(ids.contains(QStringLiteral("ev-weinprobe"))); // CANCELLED
    QVERIFY(ids.contains(QStringLiteral("ev-seminarreihe"))); // no end date
    QVERIFY(ids.indexOf(QStringLiteral("ev-fachtagung")) < ids.indexOf(QStringLiteral("ev-messe")));
    QVERIFY(!ids.contains(QStringLiteral("ev-spreegala"))); // another agency
    const Event &first = events.first();
    QCOMPARE(first.displayName, QStringLiteral("Jahresempfang der Handelskammer Köln"));
    QCOMPARE(first.status, QStringLiteral("OK"));
    QCOMPARE(first.visibility, QStringLiteral("ONLINE"));
    QCOMPARE(first.useDate, true);
    QVERIFY(first.endDate.has_value());
    // The index is valid because the contains() check above ends the test when the id is absent.
    QVERIFY(!events.at(ids.indexOf(QStringLiteral("ev-seminarreihe"))).endDate.has_value());
}

void TestEventService::requestCarriesTokenAndPaging()
{
    Async::waitFor(locate<EventService>().getEvents());

    const auto requests = m_server->server().requestsTo(kEventSearch);
    // Also guards requests[0] below, since a failed QCOMPARE leaves the function.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    // Compared byte for byte, so an extra member or a space would fail as well.
    QCOMPARE(requests[0].body, QByteArray(R"({"paging":{"perPage":9999}})"));
    QCOMPARE(requests[0].header("content-type"), QByteArray("application/json"));
    QCOMPARE(requests[0].header("authorization"), QByteArray("Bearer ") + m_token.toUtf8());
}

void TestEventService::answerIsLoggedAsOneSummaryLine()
{
    auto &service = locate<EventService>();
    LogTail tail;
    // Waits until the tail has the service's start line, so the log is known to be captured before
    // the call under test.
    QTRY_VERIFY(tail.text().contains(QStringLiteral("[EventService]: initLog(): Ready to Log!")));
    const QByteArray body = R"({"items": [{"id": "ev-x", "displayName": "Gala \u00fc"}], "paging": {}})";
    m_server->server().forceResponse(kEventSearch, 200, body);

    Async::waitFor(service.getEvents());

    const QString text = tail.text();
    QVERIFY(text.contains(QStringLiteral("[EventService]: req: ") + m_server->baseUrl() + kEventSearch));
    // The closing newline pins the end of the line: nothing may follow the item count.
    QVERIFY2(text.contains(QStringLiteral("[EventService]: EventsRes: 200, %1 bytes, 1 items\n").arg(body.size())),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Gala")));
    QVERIFY(!text.contains(m_token));
}

void TestEventService::answerShapes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("ids"); // "!" when the list fails

    QTest::newRow("no items") << 200 << QByteArray(R"({"items": []})") << "";
    QTest::newRow("status not looked at") << 500 << QByteArray(R"({"items": [{"id": "a"}]})") << "a";
    QTest::newRow("order kept") << 200 << QByteArray(R"({"items": [{"id": "z"}, {"id": "a"}, {}]})") << "z,a,-";
    QTest::newRow("end date null") << 200 << QByteArray(R"({"items": [{"id": "a", "endDate": null}]})") << "a";
    // One unreadable item discards the whole list, including the valid "a" before it.
    QTest::newRow("end date with fraction fails the list")
        << 200 << QByteArray(R"({"items": [{"id": "a"}, {"id": "b", "endDate": 1700000000000.5}]})") << "!";
    QTest::newRow("expired token") << 401 << QByteArray(R"({"error": "invalid_token"})") << "!";
    QTest::newRow("items not an array") << 200 << QByteArray(R"({"items": {}})") << "!";
    QTest::newRow("item not an object") << 200 << QByteArray(R"({"items": [{"id": "a"}, "b"]})") << "!";
    QTest::newRow("top level an array") << 200 << QByteArray(R"([{"id": "a"}])") << "!";
    // Not a raw string, because \xff must become a single byte, one that never occurs in UTF-8.
    QTest::newRow("not UTF-8") << 200 << QByteArray("{\"items\": [{\"id\": \"\xff\"}]}") << "!";
    QTest::newRow("not JSON") << 200 << QByteArray("<html></html>") << "!";
}

void TestEventService::answerShapes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, ids);
    m_server->server().forceResponse(kEventSearch, status, body);

    QString outcome;
    try {
        outcome = idsOf(Async::waitFor(locate<EventService>().getEvents())).join(QLatin1Char(','));
    } catch (const Failure &) {
        // Only a Failure maps to "!", which keeps it apart from an empty list, whose joined ids
        // are "".
        outcome = QStringLiteral("!");
    }
    QCOMPARE(outcome, ids);
}

VANTORA_TEST_GUILESS_MAIN(TestEventService)
#include "tst_event_service.moc"
