// Processing one scan against the stand-in server over loopback: every row
// of the decision table and of the explicit-guest step, with the requests the
// server received, the result handed back and the navigation it caused.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "entities/failure.h"
#include "locator.h"
#include "logging.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "server_fixture.h"
#include "services/scanner_service.h"
#include "services/scanner_settings_service.h"
#include "test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace CheckInRequests;

// The data tables keep these enums as type-erased cells, so addColumn and QFETCH need them
// registered as metatypes.
Q_DECLARE_METATYPE(CheckinMode)
Q_DECLARE_METATYPE(EscortCheckinMode)

class TestScanProcessing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around every data row as well as every plain test, so a guest
    // checked in by one row is not still checked in for the next.
    void init();
    void cleanup();

    void decisionTable_data();
    void decisionTable();
    void checkInAndOutTogglesOnEveryScan();
    void registrationWithoutGuests_data();
    void registrationWithoutGuests();
    void failureResultHoldsWhatWasKnown_data();
    void failureResultHoldsWhatWasKnown();
    void onlyTheServiceRefusalIsAVerdict_data();
    void onlyTheServiceRefusalIsAVerdict();
    void unreadableSettingsSendNothing();
    void scanIsLogged();

private:
    // Valid only between init and cleanup, because it dereferences m_server without a check.
    DemoServer &server() { return m_server->server(); }
    // The query is appended exactly as given, so the caller supplies the "?" itself. That also
    // lets a row write a broken ticket, such as one with "&type=main" and no "?", or lengthen the
    // visitor id.
    QString ticketOf(const QString &visitorId, const QString &query = {}) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + query;
    }
    // Waits until the settings are stored, so a scan started afterwards reads the new ones. The
    // print mode is fixed to Manual because no test here varies it.
    void useSettings(CheckinMode checkinMode, EscortCheckinMode escortMode)
    {
        Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
            ScannerSettings{checkinMode, escortMode, PrintMode::Manual}));
    }
    // Runs one scan to its end. An empty optional is a regular outcome: it means the scan led to
    // the details page and there is no result to show.
    std::optional<ScanResult> scan(const QString &text)
    {
        return Async::waitFor(locate<ScannerService>().submitScan(text));
    }
    void putCraftedVisitors();

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<RecordingNavigator> m_navigator;
};

namespace {

// Prefix of every failure that is a verdict on the ticket. Texts about a lost server or an expired
// sign-in come without it, and the tests below rely on that difference.
const QString kNoTicket = QStringLiteral("Kein gültiges Ticket gefunden: ");

// One escort of a crafted record, not checked in.
QJsonObject freshEscort(int number)
{
    // The number is the one a ticket carries after "escort=" and the one the check-in request
    // names. It starts at 0, and no check-in state is set.
    return QJsonObject{{"number", number}, {"firstName", "Gast"}, {"lastName", QString::number(number)}};
}

// Row of the marked guest, or -1 when no row is marked. Row 0 is the main guest and escort n
// stands at row n + 1, so a ticket for escort 1 is expected to mark row 2.
int selectedRow(const QList<GuestListElement> &list)
{
    int found = -1;
    for (int row = 0; row < list.size(); ++row) {
        if (list[row].selected)
            found = found < 0 ? row : -2; // -2: more than one
    }
    return found;
}

} // namespace

void TestScanProcessing::init()
{
    // The reset comes first so that nothing left from the previous row reaches the new server and
    // navigator. The crafted visitors come after the server exists, since they are stored in it.
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_navigator = std::make_unique<RecordingNavigator>();
    putCraftedVisitors();
}

void TestScanProcessing::cleanup()
{
    // Torn down in the reverse order of init.
    m_navigator.reset();
    m_server.reset();
}

// In both records visitorCount and escortPersons contradict each other on purpose, so a row shows
// which of the two a decision is based on. With matching numbers, using the wrong one would go
// unnoticed.
void TestScanProcessing::putCraftedVisitors()
{
    // Counted as one person although the server lists an escort.
    server().putVisitor(QJsonObject{{"visitorId", "v-solo"},
                                    {"firstName", "Solo"},
                                    {"lastName", "Gast"},
                                    {"visitorCount", 1},
                                    {"escortPersons", QJsonArray{freshEscort(0)}}},
                        SeedData::mainEventId);
    // Counted as five persons, but only one escort listed.
    server().putVisitor(QJsonObject{{"visitorId", "v-short"},
                                    {"firstName", "Kurz"},
                                    {"visitorCount", 5},
                                    {"escortPersons", QJsonArray{freshEscort(0)}}},
                        SeedData::mainEventId);
}

// Each row is one scan on a fresh server. The first four columns are the input, the others what
// must come out; for rows that open the details page only the sent requests and the navigation are
// compared.
void TestScanProcessing::decisionTable_data()
{
    QTest::addColumn<EscortCheckinMode>("escortMode");
    QTest::addColumn<CheckinMode>("checkinMode");
    QTest::addColumn<QString>("visitor");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("opensDetails");
    // Each entry is one request: the visitor id, who goes in, who goes out. "m" is the main guest
    // and a number is that escort, so "v-1002 in: out:m,0" checks out the main guest and escort 0.
    // An empty list means that no such request was sent.
    QTest::addColumn<QStringList>("sent");    // check-in/out requests as the server received them
    QTest::addColumn<QString>("failure");     // after "Kein gültiges Ticket gefunden: "; "" for success
    // Only explicitGuest marks a row. The mark stays when the named guest was found but could not
    // be checked in or out, and is missing when the number was out of range.
    QTest::addColumn<int>("selected");        // the one marked row, -1 none
    // Expected exactly where somebody was checked in. A scan that only checks people out brings no
    // badge back.
    QTest::addColumn<bool>("badge");          // a name badge path came back

    using E = EscortCheckinMode;
    using C = CheckinMode;
    const QString anna = SeedData::freshWithTwoEscorts;    // main + 2 escorts, nobody in
    const QString becker = SeedData::checkedInWithEscort;  // main + 1 escort, both in
    const QString vip = SeedData::vipWithFourEscorts;      // main in; escorts in, left, new, new
    const QString main = QStringLiteral("?type=main");
    // Takes the number as text so that rows can also pass "-1".
    auto escort = [](const char *number) { return QStringLiteral("?type=escort&escort=") + QLatin1String(number); };
    const QString rangeFailure = QStringLiteral("Exception: Keine gültiger expliziter Gast in Ticket URL enthalten.");

    // manualSelection
    QTest::newRow("manual, several persons: details") << E::manualSelection << C::checkIn << anna << main << true
                                                      << QStringList() << "" << -1 << false;
    // visitorCount is 1, so there is nobody to choose between and the details page is skipped. The
    // listed escort 0 stays out of the request, which names "m" only.
    QTest::newRow("manual, one person: main guest only, escorts left alone")
        << E::manualSelection << C::checkIn << "v-solo" << "" << false << QStringList{"v-solo in:m out:"} << "" << -1
        << true;
    // v-solo was never checked in, so checking out has nobody to move. The scan fails before any
    // check-in/out request is made.
    QTest::newRow("manual, one person, check out refused")
        << E::manualSelection << C::checkOut << "v-solo" << "" << false << QStringList()
        << "Exception: Gast ist bereits ausgecheckt." << -1 << false;

    // all
    QTest::newRow("all, check in") << E::all << C::checkIn << anna << main << false
                                   << QStringList{"v-1001 in:m,0,1 out:"} << "" << -1 << true;
    QTest::newRow("all, check out") << E::all << C::checkOut << becker << "" << false
                                    << QStringList{"v-1002 in: out:m,0"} << "" << -1 << false;
    // Each person is turned over separately: the main guest and escort 0 are in and go out, while
    // escort 1, who left, and escorts 2 and 3, who never came, go in. All of it travels in one
    // request, and the badge is there because somebody came in.
    QTest::newRow("all, check in and out toggles each") << E::all << C::checkInAndOut << vip << "" << false
                                                        << QStringList{"v-1006 in:1,2,3 out:m,0"} << "" << -1 << true;
    // Main guest and escort are both in, which leaves nobody to check in. That is reported as a
    // failure instead of sending an empty request.
    QTest::newRow("all, everybody already in") << E::all << C::checkIn << becker << "" << false << QStringList()
                                               << "Exception: Gast ist bereits eingecheckt." << -1 << false;

    // mainGuestOnly
    QTest::newRow("main only, check in") << E::mainGuestOnly << C::checkIn << anna << escort("1") << false
                                         << QStringList{"v-1001 in:m out:"} << "" << -1 << true;
    // A guest who never came and one who has left count the same here: both are "not in", so
    // checking out gives the "already checked out" text.
    QTest::newRow("main only, check out of an absent guest")
        << E::mainGuestOnly << C::checkOut << anna << "" << false << QStringList()
        << "Exception: Gast ist bereits ausgecheckt." << -1 << false;
    // Escort 0 of this visitor is in as well but is not touched, since this mode moves the main
    // guest alone.
    QTest::newRow("main only, in and out of a present guest")
        << E::mainGuestOnly << C::checkInAndOut << becker << "" << false << QStringList{"v-1002 in: out:m"} << ""
        << -1 << false;

    // explicitGuest: who the ticket names
    QTest::newRow("explicit, no query: details") << E::explicitGuest << C::checkIn << anna << "" << true
                                                 << QStringList() << "" << -1 << false;
    // Without a "?" the URL has no query, so this ticket behaves like the one in the row above and
    // leaves the choice to the details page.
    QTest::newRow("explicit, type=main after an ampersand names nobody")
        << E::explicitGuest << C::checkIn << anna << "&type=main" << true << QStringList() << "" << -1 << false;
    QTest::newRow("explicit, main guest") << E::explicitGuest << C::checkIn << anna << main << false
                                          << QStringList{"v-1001 in:m out:"} << "" << 0 << true;
    // The request uses the escort's own number, 1, while the mark uses the position in the list,
    // where the main guest comes first: 1 + 1 = 2.
    QTest::newRow("explicit, escort 1 is guest-list row 2") << E::explicitGuest << C::checkIn << anna << escort("1")
                                                            << false << QStringList{"v-1001 in:1 out:"} << "" << 2
                                                            << true;
    QTest::newRow("explicit, escort 0") << E::explicitGuest << C::checkIn << anna << escort("0") << false
                                        << QStringList{"v-1001 in:0 out:"} << "" << 1 << true;
    // The text ends in "?type=escort&escort=1?type=main". The main guest wins, and the
    // "1?type=main" after "escort=" is not rejected as a bad number.
    QTest::newRow("explicit, main and escort query: main")
        << E::explicitGuest << C::checkIn << anna << escort("1") + main << false << QStringList{"v-1001 in:m out:"}
        << "" << 0 << true;
    // Two escorts have the numbers 0 and 1, so 2 is the first one outside. The range can only be
    // checked after the lookup, which is why the guest list still comes back with this failure.
    QTest::newRow("explicit, escort 2 of two is out of range")
        << E::explicitGuest << C::checkIn << anna << escort("2") << false << QStringList() << rangeFailure << -1
        << false;
    // "-1" reads as a number, so it gets past the parsing and is stopped by the range check, with
    // the same text as a number that is too high.
    QTest::newRow("explicit, escort -1 is out of range") << E::explicitGuest << C::checkIn << anna << escort("-1")
                                                         << false << QStringList() << rangeFailure << -1 << false;
    // One escort is listed, so only 0 is valid. Measured against the visitorCount of 5, escort 1
    // would wrongly pass.
    QTest::newRow("explicit, range from the guest list, not visitorCount")
        << E::explicitGuest << C::checkIn << "v-short" << escort("1") << false << QStringList() << rangeFailure << -1
        << false;

    // explicitGuest: what the step does by CheckinMode
    QTest::newRow("explicit, check in a present escort") << E::explicitGuest << C::checkIn << becker << escort("0")
                                                         << false << QStringList()
                                                         << "Exception: Ausgewählter Gast ist bereits eingecheckt."
                                                         << 1 << false;
    QTest::newRow("explicit, check out a present main guest")
        << E::explicitGuest << C::checkOut << becker << main << false << QStringList{"v-1002 in: out:m"} << "" << 0
        << false;
    QTest::newRow("explicit, check out an absent main guest")
        << E::explicitGuest << C::checkOut << anna << main << false << QStringList()
        << "Exception: Ausgewählter Gast ist bereits ausgecheckt." << 0 << false;
    // Only the named escort changes. The main guest, who is also in, does not appear in the
    // request.
    QTest::newRow("explicit, in and out: present escort goes out")
        << E::explicitGuest << C::checkInAndOut << vip << escort("0") << false << QStringList{"v-1006 in: out:0"}
        << "" << 1 << false;
    // Escort 1 has been in before and left, and is let in again like a new arrival, badge
    // included.
    QTest::newRow("explicit, in and out: escort who left comes in")
        << E::explicitGuest << C::checkInAndOut << vip << escort("1") << false << QStringList{"v-1006 in:1 out:"}
        << "" << 2 << true;
}

void TestScanProcessing::decisionTable()
{
    QFETCH(EscortCheckinMode, escortMode);
    QFETCH(CheckinMode, checkinMode);
    QFETCH(QString, visitor);
    QFETCH(QString, query);
    QFETCH(bool, opensDetails);
    QFETCH(QStringList, sent);
    QFETCH(QString, failure);
    QFETCH(int, selected);
    QFETCH(bool, badge);

    useSettings(checkinMode, escortMode);
    const QString text = ticketOf(visitor, query);
    const std::optional<ScanResult> result = scan(text);

    // The whole text went to the lookup, once.
    const QList<RecordedRequest> lookups = server().requestsTo(lookupRoute);
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(lookups[0].body, lookupBody(text));
    // Compared before the branch below because it holds for both outcomes: opening the details
    // page must not check anybody in or out.
    QCOMPARE(sentCheckInOuts(server()), sent);

    if (opensDetails) {
        // No result and exactly one navigation, with the visitor id as its argument. The checks
        // further down need a result, hence the early return.
        QVERIFY(!result);
        QCOMPARE(m_navigator->routes, QStringList{"/details"});
        QCOMPARE(m_navigator->arguments.first().toString(), visitor);
        return;
    }
    QVERIFY(m_navigator->routes.isEmpty());
    QVERIFY(result);
    QCOMPARE(result->errorMessage, failure.isEmpty() ? QString() : kNoTicket + failure);
    QCOMPARE(result->isSuccess(), failure.isEmpty());
    QCOMPARE(result->visitorId, visitor);
    QVERIFY(result->guestInfo);
    QCOMPARE(result->guestInfo->visitorId, visitor);
    QVERIFY(result->guestList);
    // One row for the main guest plus one for each escort in the server's record. For v-short that
    // makes 2 rows, not the 5 of its visitorCount.
    QCOMPARE(result->guestList->size(), 1 + server().visitor(visitor).value("escortPersons").toArray().size());
    QCOMPARE(selectedRow(*result->guestList), selected);
    // The inner parentheses keep the commas between the braces from being read as separate macro
    // arguments.
    QVERIFY(result->settings == (ScannerSettings{checkinMode, escortMode, PrintMode::Manual}));
    QCOMPARE(result->labelPath.startsWith(QStringLiteral("badges/")), badge);
    if (!badge)
        QCOMPARE(result->labelPath, QString());
}

// The second scan depends on the first: the main guest starts out in, goes out, and comes back in
// only if the state is looked up again.
void TestScanProcessing::checkInAndOutTogglesOnEveryScan()
{
    useSettings(CheckinMode::checkInAndOut, EscortCheckinMode::explicitGuest);
    const QString text = ticketOf(SeedData::checkedInWithEscort, QStringLiteral("?type=main"));
    const auto first = scan(text);
    const auto second = scan(text);
    QVERIFY(first && first->isSuccess());
    QVERIFY(second && second->isSuccess());
    QCOMPARE(sentCheckInOuts(server()), (QStringList{"v-1002 in: out:m", "v-1002 in:m out:"}));

    // The settings are read afresh for every scan.
    useSettings(CheckinMode::checkIn, EscortCheckinMode::explicitGuest);
    // The second scan left the main guest in, so checkIn now has nothing to do. The same ticket
    // fails where the toggle mode would have checked the guest out.
    const auto third = scan(text);
    QCOMPARE(third->errorMessage, kNoTicket + "Exception: Ausgewählter Gast ist bereits eingecheckt.");
    QCOMPARE(third->settings->checkinMode, CheckinMode::checkIn);
    // Still the two requests from before: the refused third scan sent none.
    QCOMPARE(server().requestsTo(checkInOutRoute).size(), 2);
}

// The rows pair different empty counts with all four escort modes, because the answer must not
// depend on the mode.
void TestScanProcessing::registrationWithoutGuests_data()
{
    // A QJsonValue and not an int, so that a missing count, a null count and a number remain three
    // different inputs.
    QTest::addColumn<QJsonValue>("visitorCount");
    QTest::addColumn<EscortCheckinMode>("escortMode");
    QTest::addColumn<QString>("query");

    QTest::newRow("count 0, all") << QJsonValue(0) << EscortCheckinMode::all << "";
    QTest::newRow("count -1, main only") << QJsonValue(-1) << EscortCheckinMode::mainGuestOnly << "";
    QTest::newRow("no count, explicit main") << QJsonValue(QJsonValue::Undefined) << EscortCheckinMode::explicitGuest
                                             << "?type=main";
    // An explicit ticket without a query would normally open the details page, as would manual
    // selection with several persons. With no guest to check in, the failure comes first and
    // nothing is opened.
    QTest::newRow("null count, explicit without query")
        << QJsonValue(QJsonValue::Null) << EscortCheckinMode::explicitGuest << "";
    QTest::newRow("count 0, manual selection") << QJsonValue(0) << EscortCheckinMode::manualSelection << "";
}

// Every record lists one escort although its count names no guest. The count decides about the
// failure, while the guest list is still built from the record and has 2 rows.
void TestScanProcessing::registrationWithoutGuests()
{
    QFETCH(QJsonValue, visitorCount);
    QFETCH(EscortCheckinMode, escortMode);
    QFETCH(QString, query);

    QJsonObject record{{"visitorId", "v-empty"}, {"firstName", "Niemand"}, {"escortPersons", QJsonArray{freshEscort(0)}}};
    // Undefined stands for leaving the key out altogether. Null is inserted and reaches the scan
    // as a JSON null.
    if (!visitorCount.isUndefined())
        record.insert("visitorCount", visitorCount);
    server().putVisitor(record, SeedData::mainEventId);
    useSettings(CheckinMode::checkIn, escortMode);

    const auto result = scan(ticketOf(QStringLiteral("v-empty"), query));
    QVERIFY(result);
    QCOMPARE(result->errorMessage,
             kNoTicket + QStringLiteral("Exception: Die Anmeldung enthält keinen Gast zum Einchecken."));
    QCOMPARE(result->visitorId, QString("v-empty"));
    QVERIFY(result->guestInfo);
    QCOMPARE(result->guestList->size(), 2);
    QCOMPARE(selectedRow(*result->guestList), -1);
    QCOMPARE(result->labelPath, QString());
    QVERIFY(result->settings);
    QVERIFY(server().requestsTo(checkInOutRoute).isEmpty());
    QVERIFY(m_navigator->routes.isEmpty());
}

// The rows follow the path of a scan: the ticket text cannot be read, the lookup fails, the record
// has no id, the check-in fails. The further a scan gets, the more its result must hold.
void TestScanProcessing::failureResultHoldsWhatWasKnown_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("route");       // where an answer is forced; "" none
    QTest::addColumn<int>("status");          // -1: connection dropped
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");     // after "Kein gültiges Ticket gefunden: "; a start when it ends in "("
    // 0 means the ticket text was rejected before anything was sent.
    QTest::addColumn<int>("lookups");         // lookups the server received
    QTest::addColumn<bool>("recordKnown");    // guestInfo present
    QTest::addColumn<bool>("visitorKnown");   // visitorId and guestList present

    const QString main = QStringLiteral("?type=main");
    // Everything after "escort=" is taken as the number, so a further parameter makes it
    // unreadable. The scan stops there, without a lookup.
    QTest::newRow("escort number with further parameter")
        << "?type=escort&escort=1&lang=de" << "" << 0 << QByteArray() << "Ungültige Zahl: \"1&lang=de\"" << 0 << false
        << false;
    QTest::newRow("nothing after escort=") << "?type=escort&escort=" << "" << 0 << QByteArray()
                                           << "Ungültige Zahl: \"\"" << 0 << false << false;
    // This is 2^63 - 1, which still fits a signed 64-bit integer. It is refused as unreadable
    // before the lookup, not as out of range after it.
    QTest::newRow("escort number at the edge of 64 bits")
        << "?type=escort&escort=9223372036854775807" << "" << 0 << QByteArray()
        << "Ungültige Zahl: \"9223372036854775807\"" << 0 << false << false;
    // The text is added directly to the visitor id, giving "v-1001-unbekannt". The lookup is made
    // and answered, but there is no record to keep.
    QTest::newRow("unknown ticket") << "-unbekannt?type=main" << "" << 0 << QByteArray()
                                    << "Exception: Keinen gültiger Gast gefunden" << 1 << false << false;
    QTest::newRow("connection dropped at lookup") << main << lookupRoute << -1 << QByteArray()
                                                  << "Keine Verbindung zum Server – Ticket nicht geprüft" << 1 << false << false;
    // A page that is not JSON is no answer of the service about the ticket.
    QTest::newRow("answer not JSON") << main << lookupRoute << 200 << QByteArray("<html/>")
                                     << "Keine Verbindung zum Server – Ticket nicht geprüft" << 1 << false << false;
    // So is a 200 whose record cannot be read.
    QTest::newRow("visitorCount 2.0") << main << lookupRoute << 200
                                      << QByteArray(R"({"visitorId": "v-1001", "visitorCount": 2.0})")
                                      << "Keine Verbindung zum Server – Ticket nicht geprüft" << 1 << false << false;
    // The marker sits in an ordinary field of a 200 answer that also has a visitorId. It still
    // counts as an expired sign-in, and nothing of the record is kept.
    QTest::newRow("expired token in a 200 lookup")
        << main << lookupRoute << 200 << QByteArray(R"({"visitorId": "v-1001", "internalNote": "invalid_token"})")
        << "Anmeldung abgelaufen – bitte neu anmelden" << 1 << false << false;
    // The record itself can be read, so guestInfo is kept. Without an id there is no visitor to
    // name, and visitorId and guestList stay empty.
    QTest::newRow("record without visitorId")
        << main << lookupRoute << 200 << QByteArray(R"({"firstName": "Anna", "visitorCount": 1})")
        << "Exception: No GuestInfo Found" << 1 << true << false;
    QTest::newRow("server refuses the check-in")
        << main << checkInOutRoute << 400
        << QByteArray(R"({"errorType": "CHECKIN_DISABLED", "errorMessage": "Der Check-in ist deaktiviert."})")
        << "Exception: Der Check-in ist deaktiviert." << 1 << true << true;
    // Without an errorMessage only the word "Exception" remains, with no colon after it.
    QTest::newRow("refusal without message") << main << checkInOutRoute << 409 << QByteArray("{}") << "Exception" << 1
                                             << true << true;
    QTest::newRow("expired token at check-in")
        << main << checkInOutRoute << 401 << QByteArray(R"({"error": "invalid_token"})")
        << "Anmeldung abgelaufen – bitte neu anmelden" << 1 << true << true;
    // The text differs from the one for a lookup: the ticket was already looked up, and only the
    // outcome of the check-in is unknown.
    QTest::newRow("connection dropped at check-in") << main << checkInOutRoute << -1 << QByteArray()
                                                    << "Verbindung unterbrochen – Check-in nicht bestätigt" << 1 << true << true;
}

void TestScanProcessing::failureResultHoldsWhatWasKnown()
{
    QFETCH(QString, query);
    QFETCH(QString, route);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    QFETCH(int, lookups);
    QFETCH(bool, recordKnown);
    QFETCH(bool, visitorKnown);

    // Rows with an empty route leave the server as it is. A negative status cannot be sent as an
    // answer, so it selects the dropped connection.
    if (!route.isEmpty() && status < 0)
        server().dropConnection(route);
    else if (!route.isEmpty())
        server().forceResponse(route, status, body);
    // explicitGuest is needed for the rows with a bad escort number, since they expect the query
    // to be read.
    useSettings(CheckinMode::checkIn, EscortCheckinMode::explicitGuest);

    const auto result = scan(ticketOf(SeedData::freshWithTwoEscorts, query));
    QVERIFY(result);
    // A lost server or an expired sign-in is no answer about the ticket: its
    // own text, no prefix.
    if (failure.contains(QStringLiteral(" – ")))
        QCOMPARE(result->errorMessage, failure);
    else if (failure.endsWith(u'('))
        QVERIFY2(result->errorMessage.startsWith(kNoTicket + failure.chopped(1)), qPrintable(result->errorMessage));
    else
        QCOMPARE(result->errorMessage, kNoTicket + failure);
    QCOMPARE(server().requestsTo(lookupRoute).size(), lookups);
    QCOMPARE(result->guestInfo.has_value(), recordKnown);
    // visitorId and guestList are expected together, both or neither.
    QCOMPARE(result->visitorId, visitorKnown ? SeedData::freshWithTwoEscorts : QString());
    QCOMPARE(result->guestList.has_value(), visitorKnown);
    QCOMPARE(result->labelPath, QString());
    // Present even in the rows without a lookup, so the settings must be read before the escort
    // number is parsed.
    QVERIFY(result->settings);
    QVERIFY(m_navigator->routes.isEmpty());
}

void TestScanProcessing::onlyTheServiceRefusalIsAVerdict_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason"); // "" for a verdict (red), else the grey panel's reason

    // One body serves both refusals and gateway or server errors. With the JSON equal, only the
    // status can make the difference.
    const QByteArray apiError = R"({"errorType": "X", "errorMessage": "Nicht erlaubt."})";
    const QString tooMany = QStringLiteral("Zu viele Anfragen (Status 429) – bitte kurz warten");
    const QString requestTimeout = QStringLiteral("Zeitüberschreitung beim Server (Status 408)");
    // Each of the 8 answers is tried on both routes, giving 16 rows; the 4 rows after the loop
    // concern the lookup alone.
    for (const QString &route : {lookupRoute, checkInOutRoute}) {
        const QByteArray name = route == lookupRoute ? "lookup: " : "check-in: ";
        // Row names need the route in front, or each would occur twice.
        auto row = [&](const char *what) -> QTestData & { return QTest::newRow((name + what).constData()); };
        // The service's own refusal of this request.
        row("400 with the API's error") << route << 400 << apiError << "";
        row("404 with the API's error") << route << 404 << apiError << "";
        // An empty object has the shape of the API's error, so it counts as a refusal even without
        // errorType or errorMessage.
        row("409 with {}") << route << 409 << QByteArray("{}") << "";
        // A gateway's limit, a server fault, or an error body that is not the
        // API's object: no verdict, whatever the JSON says.
        row("429 with a JSON error") << route << 429 << apiError << tooMany;
        row("408 with a JSON error") << route << 408 << apiError << requestTimeout;
        row("500 with a JSON error") << route << 500 << apiError << "Fehler auf dem Server (Status 500)";
        row("503 with a JSON error") << route << 503 << apiError << "Server vorübergehend nicht verfügbar (Status 503)";
        // Valid JSON with a 4xx status is not enough: a list is not the API's error object, so
        // this 403 is no verdict.
        row("403 with a JSON list") << route << 403 << QByteArray("[\"verboten\"]")
                                    << "Unerwartete Antwort, nicht vom Server (Status 403)";
    }
    // A lookup answer that is no readable record.
    QTest::newRow("lookup: 200 with a list")
        << lookupRoute << 200 << QByteArray("[]") << "Antwort des Servers ist kein JSON-Objekt";
    QTest::newRow("lookup: 200 with a bare text")
        << lookupRoute << 200 << QByteArray("\"ok\"") << "Antwort des Servers ist kein JSON-Objekt";
    // A wrong type is not converted: the number 17 is not taken as the text "17", and the reason
    // names the field and the expected type.
    QTest::newRow("lookup: 200 with visitorId 17")
        << lookupRoute << 200 << QByteArray(R"({"visitorId": 17, "visitorCount": 1})")
        << "Unerwarteter Feldtyp in der Antwort des Servers: \"visitorId\" (erwartet: Text)";
    QTest::newRow("lookup: 200 with escortPersons an object")
        << lookupRoute << 200 << QByteArray(R"({"visitorId": "v-1001", "escortPersons": {}})")
        << "Unerwarteter Feldtyp in der Antwort des Servers: \"escortPersons\" (erwartet: Liste)";
}

void TestScanProcessing::onlyTheServiceRefusalIsAVerdict()
{
    QFETCH(QString, route);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    // Only the given route is forced. For the check-in rows the lookup is answered normally, so
    // the scan does get as far as the check-in.
    server().forceResponse(route, status, body);
    useSettings(CheckinMode::checkIn, EscortCheckinMode::mainGuestOnly);

    const auto result = scan(ticketOf(SeedData::freshWithTwoEscorts, QStringLiteral("?type=main")));
    QVERIFY(result);
    if (reason.isEmpty()) {
        // Red: the refusal's text, nothing to retry.
        QVERIFY2(result->errorMessage.startsWith(kNoTicket), qPrintable(result->errorMessage));
        QCOMPARE(result->connectionLoss, ConnectionLoss::None);
        QCOMPARE(result->unansweredReason, QString());
    } else {
        // Grey: not checked, "Erneut versuchen" offered.
        const bool atLookup = route == lookupRoute;
        // Tells which request went unanswered, and the headline follows from it. The specific
        // cause is kept apart in unansweredReason, so the headline is the same for a 429 and a
        // 503.
        QCOMPARE(result->connectionLoss, atLookup ? ConnectionLoss::Lookup : ConnectionLoss::CheckInOut);
        QCOMPARE(result->errorMessage,
                 atLookup ? QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft")
                          : QStringLiteral("Verbindung unterbrochen – Check-in nicht bestätigt"));
        QCOMPARE(result->unansweredReason, reason);
    }
    // Exactly one request to the lookup, so a failed scan is not repeated by itself. A check-in
    // request may exist only when the lookup was the one that succeeded.
    QCOMPARE(server().requestsTo(lookupRoute).size(), 1);
    QCOMPARE(server().requestsTo(checkInOutRoute).size(), route == checkInOutRoute ? 1 : 0);
}

// A scan must not fall back to some default mode when the stored one cannot be read, since that
// could check in the wrong people.
void TestScanProcessing::unreadableSettingsSendNothing()
{
    auto &store = PreferencesStore::instance();
    // Written past the settings service, which takes enum values and not free text. "CheckIn"
    // differs from the enumerator checkIn in its first letter, while the other two values match
    // their enumerators.
    store.setString(QStringLiteral("scanner_checkin_mode"), QStringLiteral("CheckinMode.CheckIn"));
    store.setString(QStringLiteral("scanner_escort_checkin_mode"), QStringLiteral("EscortCheckinMode.all"));
    store.setString(QStringLiteral("scanner_print_mode"), QStringLiteral("PrintMode.Manual"));

    const auto result = scan(ticketOf(SeedData::freshWithTwoEscorts, QStringLiteral("?type=main")));
    QVERIFY(result);
    QVERIFY(result->errorMessage.startsWith(kNoTicket));
    QVERIFY(!result->settings);
    QVERIFY(!result->guestInfo);
    QVERIFY(!result->guestList);
    QCOMPARE(result->visitorId, QString());
    // Looks at all routes, so it also proves that the lookup was not sent.
    QVERIFY(server().requests().isEmpty());
}

void TestScanProcessing::scanIsLogged()
{
    (void)locate<ScannerService>();
    // Reads the whole file again on each call and gives an empty text if it cannot be opened, so
    // the polling below simply tries again.
    auto logText = [] {
        QFile file(Logging::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The line may reach the file some time after the service is created, hence the polling
    // instead of a single look.
    QTRY_VERIFY(logText().contains(QStringLiteral("[ScannerService]: initLog(): Ready to Log!")));
    useSettings(CheckinMode::checkIn, EscortCheckinMode::explicitGuest);

    // Escort 5 does not exist for a visitor with two escorts. The scan fails, but only after the
    // number was read, so the log must still show it as 5.
    const QString escortTicket = ticketOf(SeedData::freshWithTwoEscorts, QStringLiteral("?type=escort&escort=5"));
    const auto result = scan(escortTicket);
    // A ticket without a query covers the other form of the log line, where both values are
    // "null".
    const QString plainTicket = ticketOf(SeedData::freshWithTwoEscorts);
    (void)scan(plainTicket);

    // Read once, without polling, so the lines of both scans must be in the file by the time the
    // scans have finished.
    const QString text = logText();
    // The closing newline makes sure the ticket is logged in full, with its query and nothing
    // after it.
    QVERIFY(text.contains("[ScannerService]: ScannerService@submitScan: " + escortTicket + "\n"));
    QVERIFY(text.contains("[ScannerService]: submitScan(): explicit guest: isEscort: true, escortNr: 5\n"));
    // A failed scan is an ordinary outcome: info level, like every line here.
    QVERIFY(text.contains("]: [INFO]: [ScannerService]: " + result->errorMessage + "\n"));
    QVERIFY(!text.contains(QStringLiteral("[ERROR]: [ScannerService]")));
    QVERIFY(text.contains("[ScannerService]: submitScan(): explicit guest: isEscort: null, escortNr: null\n"));
}

// The class with Q_OBJECT is declared in this .cpp, so the generated .moc has to be included at
// the end or its meta-object code would be missing when linking.
VANTORA_TEST_GUILESS_MAIN(TestScanProcessing)
#include "tst_scan_processing.moc"
