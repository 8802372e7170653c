/*
 * Sends guest searches through GuestService to a test server, then judges the parsed guests, the
 * request the server recorded or the lines written to the log. A new server with a signed-in
 * session is set up before each test row, so recorded requests and forced answers do not carry
 * over. Async::waitFor turns the asynchronous search into a plain call that returns the guests or
 * throws. The size wording of the log summary is checked directly on ListAnswerLog, without a
 * search.
 */
#include "app_fixture.h"
#include "entities/failure.h"
#include "locator.h"
#include "log_tail.h"
#include "platform/async.h"
#include "server_fixture.h"
#include "services/guest_service.h"
#include "services/list_answer_log.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {
// A route pattern, not a path: answerShapes() forces an answer on it and then searches a concrete
// event, whose id takes the place of {event}.
const QString kGuestSearch = QStringLiteral("apiExtern/events/{event}/visitors/search");
const QString kLargeEvent = QString::fromLatin1(DemoState::largeEventId);

// Keeps order and length, with "-" for a guest without an id, so a position in the result is also
// the position in the guest list.
QStringList idsOf(const QList<Guest> &guests)
{
    QStringList ids;
    for (const Guest &guest : guests)
        ids << guest.id.value_or(QStringLiteral("-"));
    return ids;
}
} // namespace

// The guest search against the stand-in server.
class TestGuestService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every data row, not just once per function, and
    // fills the rows from the matching _data slot.
    void init();
    void cleanup();

    void findsGuestsOfTheEvent();
    void requestCarriesBodyAndToken_data();
    void requestCarriesBodyAndToken();
    void emptyEventIdStillSends();
    void answerIsLoggedAsOneSummaryLine_data();
    void answerIsLoggedAsOneSummaryLine();
    void summaryGivesTheSizeInWords_data();
    void summaryGivesTheSizeInWords();
    void answerShapes_data();
    void answerShapes();
    void largeEventAnswersEveryRegistration();

private:
    std::unique_ptr<ServerFixture> m_server;
    // Kept from the sign-in to compare with the header sent and to prove that it stays out of the
    // log.
    QString m_token;
};

void TestGuestService::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    // Comes last because the sign-in needs the running server.
    m_token = m_server->signInAs();
}

void TestGuestService::cleanup()
{
    m_server.reset();
}

void TestGuestService::findsGuestsOfTheEvent()
{
    const QList<Guest> guests =
        Async::waitFor(locate<GuestService>().searchGuests(SeedData::mainEventId, QStringLiteral("Schmidt")));

    QVERIFY(idsOf(guests).contains(SeedData::freshWithTwoEscorts));
    // The check above leaves the test when the id is missing; without it indexOf() would hand -1
    // to at(), which is out of range.
    const Guest &anna = guests.at(idsOf(guests).indexOf(SeedData::freshWithTwoEscorts));
    QCOMPARE(anna.userAccount->firstName, QStringLiteral("Anna"));
    QCOMPARE(anna.userAccount->lastName, QStringLiteral("Schmidt"));
    // Three visitors are the guest and the two escorts checked below.
    QCOMPARE(anna.visitorCount, qint64(3));
    QCOMPARE(anna.checkinCount, qint64(0));
    QCOMPARE(anna.escortPersons->size(), 2);
    // A search that ignored its text would return this guest too.
    QVERIFY(!idsOf(guests).contains(SeedData::checkedInWithEscort)); // Becker
}

void TestGuestService::requestCarriesBodyAndToken_data()
{
    QTest::addColumn<QString>("eventId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");

    QTest::newRow("empty text") << SeedData::mainEventId << QString()
                                << "apiExtern/events/ev-jahresempfang/visitors/search";
    // Outer blanks, an umlaut, quotes and an ampersand: trimming or a second escaping would show
    // in the recorded body.
    QTest::newRow("text unchanged") << SeedData::mainEventId << QStringLiteral(" Müller \"&\" ")
                                    << "apiExtern/events/ev-jahresempfang/visitors/search";
    // The server records the path decoded: still one segment, no query.
    QTest::newRow("id with slash and query stays one segment")
        << QStringLiteral("ev/../x?y=1") << QStringLiteral("a") << "apiExtern/events/ev/../x?y=1/visitors/search";
}

void TestGuestService::requestCarriesBodyAndToken()
{
    QFETCH(QString, eventId);
    QFETCH(QString, text);
    QFETCH(QString, path);
    try {
        Async::waitFor(locate<GuestService>().searchGuests(eventId, text));
    } catch (const Failure &) {
        // An unknown event answers an error object; only the request counts here.
    }

    const auto requests = m_server->server().requests();
    // The sign-in in init() must not count here, so one request means that the search was sent
    // exactly once.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QCOMPARE(requests[0].path, path);
    // With an unencoded id such as "ev/../x?y=1", everything after the question mark would land in
    // the query.
    QVERIFY(requests[0].query.isEmpty());
    // The expected bytes come from the service's own builder, so this pins what is sent, not how
    // the JSON is laid out.
    QCOMPARE(requests[0].body, GuestService::searchBody(text));
    QCOMPARE(requests[0].header("content-type"), QByteArray("application/json"));
    QCOMPARE(requests[0].header("authorization"), QByteArray("Bearer ") + m_token.toUtf8());
}

void TestGuestService::emptyEventIdStillSends()
{
    bool failed = false;
    try {
        Async::waitFor(locate<GuestService>().searchGuests(QString(), QString()));
    } catch (const Failure &) {
        failed = true;
    }
    // The server has no such route and answers 404 without a body.
    QVERIFY(failed);
    // A recorded request shows that the failure came from the server's answer, not from a check
    // before sending. The empty id leaves two slashes in a row.
    const auto requests = m_server->server().requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].path, QStringLiteral("apiExtern/events//visitors/search"));
}

void TestGuestService::answerIsLoggedAsOneSummaryLine_data()
{
    QTest::addColumn<QByteArray>("logBodies"); // VANTORA_LOG_BODIES
    QTest::addColumn<bool>("bodyLogged");
    // An empty value stands for an unset variable. Of the values tried, "1" turns bodies on and
    // "yes" does not.
    QTest::newRow("by default") << QByteArray() << false;
    QTest::newRow("bodies asked for, for debugging") << QByteArray("1") << true;
    QTest::newRow("another value") << QByteArray("yes") << false;
}

// A search's answer holds guests' names, e-mail addresses and notes: the day's
// log gets one line about it, not the answer itself.
void TestGuestService::answerIsLoggedAsOneSummaryLine()
{
    QFETCH(QByteArray, logBodies);
    QFETCH(bool, bodyLogged);
    if (logBodies.isEmpty())
        qunsetenv("VANTORA_LOG_BODIES");
    else
        qputenv("VANTORA_LOG_BODIES", logBodies);
    // A failing check returns early, so the guard is what keeps the variable from reaching later
    // rows and tests.
    const auto restore = qScopeGuard([] { qunsetenv("VANTORA_LOG_BODIES"); });
    auto &service = locate<GuestService>();
    LogTail tail;
    // The log text is read once, straight after the search, so the service's log has to be ready
    // before the search starts.
    QTRY_VERIFY(tail.text().contains(QStringLiteral("[GuestService]: initLog(): Ready to Log!")));

    const QList<Guest> guests = Async::waitFor(service.searchGuests(SeedData::mainEventId, QStringLiteral("Krüger")));

    QCOMPARE(idsOf(guests), QStringList{SeedData::lastNameOnly});
    const QString text = tail.text();
    QVERIFY(text.contains(QStringLiteral("[GuestService]: req: ") + m_server->baseUrl()
                          + QStringLiteral("apiExtern/events/ev-jahresempfang/visitors/search")));
    // Accepts sizes such as "812 bytes" or "1.2 kB". The closing newline proves that nothing
    // follows the item count on that line.
    const QRegularExpression summary(
        QStringLiteral(R"(\[GuestService\]: GuestsRes: 200, \d+(\.\d)? (bytes|kB), 1 items\n)"));
    QVERIFY2(summary.match(text).hasMatch(), qPrintable(text));
    // The quoted JSON form stands for the answer itself. The bare name below also covers the
    // search text, which must stay out of the log unless bodies are asked for.
    QCOMPARE(text.contains(QStringLiteral("\"lastName\":\"Krüger\"")), bodyLogged);
    QCOMPARE(text.contains(QStringLiteral("Krüger")), bodyLogged);
    // Holds in all rows: asking for bodies must not bring the token along.
    QVERIFY(!text.contains(m_token));
}

void TestGuestService::summaryGivesTheSizeInWords_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << QStringLiteral("0 bytes");
    QTest::newRow("below a kilobyte") << qint64(999) << QStringLiteral("999 bytes");
    QTest::newRow("a kilobyte") << qint64(1000) << QStringLiteral("1.0 kB");
    // Units step by 1000, with one decimal from kB on: 999'949 / 1000 = 999.949, which still
    // rounds down to 999.9.
    QTest::newRow("below a megabyte") << qint64(999'949) << QStringLiteral("999.9 kB");
    QTest::newRow("the large event") << qint64(16'512'345) << QStringLiteral("16.5 MB");
}

void TestGuestService::summaryGivesTheSizeInWords()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(ListAnswerLog::sizeText(bytes), text);
    HttpReply reply;
    reply.status = 200;
    // A real body of that many bytes, since the summary is given the reply and no separate size.
    reply.body = QByteArray(bytes, 'x');
    QCOMPARE(ListAnswerLog::summary(QStringLiteral("GuestsRes"), reply, 9999),
             QStringLiteral("GuestsRes: 200, ") + text + QStringLiteral(", 9999 items"));
    // Without a count the items part is left out, including its comma.
    QCOMPARE(ListAnswerLog::summary(QStringLiteral("GuestsRes"), reply, std::nullopt),
             QStringLiteral("GuestsRes: 200, ") + text);
}

void TestGuestService::answerShapes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("ids"); // "!" when the search fails

    // A valid guest placed before a broken one shows that a single bad entry fails the whole
    // answer instead of being skipped.
    const QByteArray good =
        R"({"id": "g1", "visitorCount": 1, "userAccount": {"firstName": "A", "user": {"id": "u"}}})";
    auto items = [](const QByteArray &list) { return QByteArray(R"({"items": [)") + list + "]}"; };

    QTest::newRow("no hits") << 200 << items("") << "";
    // "a" stays behind "g1", so the list is not sorted, and a 404 that carries a list still counts
    // as an answer.
    QTest::newRow("order kept, status not looked at") << 404 << items(good + R"(, {"id": "a"})") << "g1,a";
    QTest::newRow("guest without user account") << 200 << items(R"({"id": "g2"})") << "g2";
    QTest::newRow("guest with bad count") << 200 << items(good + R"(, {"id": "b", "visitorCount": "3"})") << "!";
    QTest::newRow("escort with bad flag") << 200 << items(good + R"(, {"escortPersons": [{"checkedOut": 0}]})") << "!";
    QTest::newRow("user account with bad e-mail")
        << 200 << items(good + R"(, {"userAccount": {"email": ["a"]}})") << "!";
    QTest::newRow("user with tfaEnabled as text")
        << 200 << items(good + R"(, {"userAccount": {"user": {"tfaEnabled": "false"}}})") << "!";
    QTest::newRow("expired token") << 401 << QByteArray(R"({"error": "invalid_token"})") << "!";
    QTest::newRow("item not an object") << 200 << items(good + ", null") << "!";
    QTest::newRow("not JSON") << 200 << QByteArray("Bad Gateway") << "!";
}

void TestGuestService::answerShapes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, ids);
    m_server->server().forceResponse(kGuestSearch, status, body);

    // One string holds both results: joined ids, empty for no hits, or "!" for a Failure. Other
    // exceptions are not caught and fail the test.
    QString outcome;
    try {
        outcome = idsOf(Async::waitFor(locate<GuestService>().searchGuests(SeedData::mainEventId, QString())))
                      .join(QLatin1Char(','));
    } catch (const Failure &) {
        outcome = QStringLiteral("!");
    }
    QCOMPARE(outcome, ids);
}

void TestGuestService::largeEventAnswersEveryRegistration()
{
    m_server->server().addLargeEvent();
    const QList<Guest> guests = Async::waitFor(locate<GuestService>().searchGuests(kLargeEvent, QString()));

    QCOMPARE(guests.size(), 9999);
    // The set drops duplicates, so 9999 entries mean 9999 different ids. Two guests without an id
    // would share the empty string and make the count fall short.
    QSet<QString> ids;
    for (const Guest &guest : guests)
        ids.insert(guest.id.value_or(QString()));
    QCOMPARE(ids.size(), 9999);
    QVERIFY(guests.first().userAccount.has_value());
}

// The class with Q_OBJECT sits in a .cpp file, so its moc output has to be included after it.
VANTORA_TEST_GUILESS_MAIN(TestGuestService)
#include "tst_guest_service.moc"
