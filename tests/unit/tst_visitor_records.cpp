/*
 * Checks how visitor records are read from JSON, rendered for the log and written back as check-in
 * and check-out entries. The reading tests send raw bytes through Json::parseObject into a
 * record's fromJson, then look either at the key where reading stopped or at the resulting fields.
 * Absent and empty are kept apart throughout: an optional without a value is not a zero or an
 * empty list, and the log text shows the difference. The remaining tests build their objects
 * directly and check serialised key order, the list predicates and the success rule of a scan.
 */
#include "entities/check_in_out_guest.h"
#include "entities/check_in_out_list.h"
#include "entities/escort_info.h"
#include "entities/failure.h"
#include "entities/guest_info.h"
#include "entities/scan_result.h"
#include "platform/json.h"
#include "test_main.h"

#include <QTest>

#include <nlohmann/json.hpp>

// Reading, writing and log rendering of the visitor records.
class TestVisitorRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guestInfoReadsTypedKeys_data();
    void guestInfoReadsTypedKeys();
    void guestInfoKeepsListedValues();
    void escortPersonsAbsentVersusEmpty_data();
    void escortPersonsAbsentVersusEmpty();
    void escortInfoReadsTypedKeys_data();
    void escortInfoReadsTypedKeys();
    void escortInfoKeepsListedValues();
    void formattedStringHasEightLines_data();
    void formattedStringHasEightLines();
    void checkInOutGuestWritesThreeKeysInOrder_data();
    void checkInOutGuestWritesThreeKeysInOrder();
    void checkInOutListEmptinessTests_data();
    void checkInOutListEmptinessTests();
    void scanResultSuccessIsEmptyErrorMessage();
};

namespace {

// The key a reading failed on, or "" when it succeeded.
template<typename Record>
QString mismatchKeyOf(const QByteArray &json)
{
    // Only a type mismatch is turned into a key. Other failures, such as one from malformed JSON
    // in a row, leave the function and are not mistaken for a result.
    try {
        (void)Record::fromJson(Json::parseObject(json));
        // This is a null QString while the rows hold "", but QString compares null and empty as
        // equal.
        return QString();
    } catch (const TypeMismatchFailure &failure) {
        return failure.key();
    }
}

// For JSON that is expected to read: unlike mismatchKeyOf, it lets every failure escape to the
// test.
GuestInfo readGuestInfo(const QByteArray &json)
{
    return GuestInfo::fromJson(Json::parseObject(json));
}

} // namespace

void TestVisitorRecords::guestInfoReadsTypedKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    // An empty value means the whole record must read. Qt Test converts streamed string literals
    // to QString, so the rows can use plain "".
    QTest::addColumn<QString>("failingKey");

    // Kept keys: the right type reads, null reads as absent, another type fails.
    QTest::newRow("empty object") << QByteArray("{}") << "";
    QTest::newRow("integer count") << QByteArray(R"({"visitorCount": 2})") << "";
    // The notation decides the type, not the value: 2.0 is a whole number but parses as floating
    // point, and is refused rather than rounded. The next row does the same with 1e2, which equals
    // 100.
    QTest::newRow("count with fraction") << QByteArray(R"({"visitorCount": 2.0})") << "visitorCount";
    QTest::newRow("count with exponent") << QByteArray(R"({"checkinCount": 1e2})") << "checkinCount";
    QTest::newRow("count as text") << QByteArray(R"({"checkoutCount": "2"})") << "checkoutCount";
    // Covers text, count, flag and list keys at once, since null has to be accepted for each of
    // these types.
    QTest::newRow("null everywhere")
        << QByteArray(R"({"visitorId": null, "firstName": null, "visitorCount": null, "mainGuestCheckedIn": null,
                         "mainGuestPresentDates": null, "escortPersons": null, "status": null})")
        << "";
    QTest::newRow("id as number") << QByteArray(R"({"visitorId": 5})") << "visitorId";
    QTest::newRow("name as bool") << QByteArray(R"({"firstName": true})") << "firstName";
    QTest::newRow("email as list") << QByteArray(R"({"email": []})") << "email";
    QTest::newRow("checked in as text") << QByteArray(R"({"mainGuestCheckedIn": "true"})") << "mainGuestCheckedIn";
    // Numbers are not converted to flags, so 1 is a mismatch and not true.
    QTest::newRow("checked out as 1") << QByteArray(R"({"mainGuestCheckedOut": 1})") << "mainGuestCheckedOut";
    QTest::newRow("present dates as object") << QByteArray(R"({"mainGuestPresentDates": {}})")
                                             << "mainGuestPresentDates";
    QTest::newRow("escorts as object") << QByteArray(R"({"escortPersons": {}})") << "escortPersons";
    // One bad element fails the whole list, even after a good one. The element has no key of its
    // own, so the list's key is reported.
    QTest::newRow("escort element not an object") << QByteArray(R"({"escortPersons": [{}, 1]})") << "escortPersons";
    // Null means absent only as the value of a key; as a list element it is a mismatch.
    QTest::newRow("escort element null") << QByteArray(R"({"escortPersons": [null]})") << "escortPersons";
    // Here the element is an object and the fault lies inside it, so the inner key is reported
    // instead of "escortPersons".
    QTest::newRow("escort with mismatch") << QByteArray(R"({"escortPersons": [{"number": 1.0}]})") << "number";

    // Validated keys: type-tested although nothing reads them.
    QTest::newRow("status as number") << QByteArray(R"({"status": 17})") << "status";
    // A text passes this type test; the row above shows that a number does not.
    QTest::newRow("status as text") << QByteArray(R"({"status": "CONFIRMED"})") << "";
    QTest::newRow("canPrintLabels as text") << QByteArray(R"({"canPrintLabels": "yes"})") << "canPrintLabels";
    QTest::newRow("checkin date with fraction") << QByteArray(R"({"mainGuestCheckinDate": 1.5})")
                                                << "mainGuestCheckinDate";
    // The value exceeds the 32-bit maximum of 2147483647, so the integer test must also accept
    // 64-bit numbers.
    QTest::newRow("checkout date as integer") << QByteArray(R"({"mainGuestCheckoutDate": 1700000000000})") << "";
    QTest::newRow("eventTotal as text") << QByteArray(R"({"eventTotal": "3"})") << "eventTotal";
    QTest::newRow("eventSumOpenVisitor float") << QByteArray(R"({"eventSumOpenVisitor": 3.5})")
                                               << "eventSumOpenVisitor";
    QTest::newRow("ticketId as number") << QByteArray(R"({"ticketId": 5})") << "ticketId";
    QTest::newRow("additionalTicketIds as object") << QByteArray(R"({"additionalTicketIds": {}})")
                                                   << "additionalTicketIds";
    QTest::newRow("ticketSelectedAmount as list") << QByteArray(R"({"ticketSelectedAmount": []})")
                                                  << "ticketSelectedAmount";
    QTest::newRow("mainTicket as text") << QByteArray(R"({"mainTicket": "x"})") << "mainTicket";
    QTest::newRow("ticketOrder as number") << QByteArray(R"({"ticketOrder": 1})") << "ticketOrder";
    QTest::newRow("requireVisitorTest as 1") << QByteArray(R"({"requireVisitorTest": 1})") << "requireVisitorTest";
    QTest::newRow("requireTestProcess as text") << QByteArray(R"({"requireTestProcess": "true"})")
                                                << "requireTestProcess";
    // Counterpart to the mismatch rows: a reader that refused these keys outright would pass those
    // rows but fail here. Zero and an empty object count as proper values.
    QTest::newRow("validated keys of right types")
        << QByteArray(R"({"canCustomizeDate": false, "disableCheckin": true, "eventFreeSlots": 0,
                         "eventSumAppearedVisitor": 1, "eventSumConfirmedVisitor": 2, "eventSumCheckedOutVisitor": 3,
                         "ticketSelectedAmount": {"a": 1}, "mainTicket": {}, "ticketOrder": {},
                         "additionalTicketIds": ["t"], "printLabelAfterCheckin": true})")
        << "";

    // Keys of any type, and keys nobody lists.
    QTest::newRow("any keys hold anything")
        << QByteArray(R"({"covidState": 17, "calucatedLanguage": [1], "testStatus": {"x": 1}, "testInfo": 2.5})")
        << "";
    // Key names are case-sensitive. "Status" with a number is ignored as unknown, whereas "status"
    // with a number fails above.
    QTest::newRow("unlisted keys ignored") << QByteArray(R"({"somethingNew": 1.5, "Status": 3})") << "";
    // Both keys are wrong, and requireTestProcess comes first in the text as well as
    // alphabetically. Reporting visitorId therefore pins the order in which fromJson reads the
    // keys; reordering those reads changes the result.
    QTest::newRow("first mismatch in reading order")
        << QByteArray(R"({"requireTestProcess": 1, "visitorId": 1})") << "visitorId";
}

void TestVisitorRecords::guestInfoReadsTypedKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, failingKey);
    QCOMPARE(mismatchKeyOf<GuestInfo>(json), failingKey);
}

void TestVisitorRecords::guestInfoKeepsListedValues()
{
    // The counts are deliberately not plausible together: 4 check-ins for 3 visitors are read as
    // they stand, without a cross-check. The keys status and covidState are present only to show
    // that they do not disturb the reading.
    const GuestInfo info = readGuestInfo(R"({
        "visitorId": "v-1", "firstName": "Anna", "lastName": "Berg", "email": "anna@example.org",
        "internalNote": "VIP", "eventInternalNote": "Saal B", "visitorCount": 3, "checkinCount": 4,
        "checkoutCount": 1, "mainGuestCheckedIn": true, "mainGuestCheckedOut": false,
        "mainGuestPresentDates": [1, 2, 3], "status": "CONFIRMED", "covidState": null,
        "escortPersons": [{"number": 0, "firstName": "Ben"}, {"lastName": "Cordes", "checkedIn": true}]
    })");
    QCOMPARE(info.visitorId, QString("v-1"));
    QCOMPARE(info.firstName, QString("Anna"));
    QCOMPARE(info.lastName, QString("Berg"));
    QCOMPARE(info.email, QString("anna@example.org"));
    QCOMPARE(info.internalNote, QString("VIP"));
    QCOMPARE(info.eventInternalNote, QString("Saal B"));
    QCOMPARE(info.visitorCount, qint64(3));
    QCOMPARE(info.checkinCount, qint64(4));
    QCOMPARE(info.checkoutCount, qint64(1));
    QCOMPARE(info.mainGuestCheckedIn, true);
    QCOMPARE(info.mainGuestCheckedOut, false);
    // Only the number of dates is compared: the list [1, 2, 3] yields 3.
    QCOMPARE(info.mainGuestPresentDatesCount, qint64(3));
    // QVERIFY leaves the test when it fails, which protects the dereferences below from an empty
    // optional.
    QVERIFY(info.escortPersons);
    QCOMPARE(info.escortPersons->size(), 2);
    QCOMPARE(info.escortPersons->at(0).firstName, QString("Ben"));
    // A number of 0 is a real value. The second escort has no "number" key and must yield nullopt,
    // so the two cannot be confused.
    QCOMPARE(info.escortPersons->at(0).number, qint64(0));
    QCOMPARE(info.escortPersons->at(1).lastName, QString("Cordes"));
    QCOMPARE(info.escortPersons->at(1).number, std::nullopt);
}

void TestVisitorRecords::escortPersonsAbsentVersusEmpty_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("escortCount"); // -1: absent
    QTest::newRow("key absent") << QByteArray("{}") << -1;
    QTest::newRow("null") << QByteArray(R"({"escortPersons": null})") << -1;
    QTest::newRow("empty list") << QByteArray(R"({"escortPersons": []})") << 0;
    QTest::newRow("two escorts") << QByteArray(R"({"escortPersons": [{}, {}]})") << 2;
}

void TestVisitorRecords::escortPersonsAbsentVersusEmpty()
{
    QFETCH(QByteArray, json);
    QFETCH(int, escortCount);
    const GuestInfo info = readGuestInfo(json);
    // Turns the -1 marker into an expectation: -1 demands no list at all, while 0 demands a list
    // that exists and is empty.
    QCOMPARE(info.escortPersons.has_value(), escortCount >= 0);
    // The size exists only when the list does; for the absent rows the check above is the whole
    // test.
    if (info.escortPersons)
        QCOMPARE(info.escortPersons->size(), escortCount);
}

void TestVisitorRecords::escortInfoReadsTypedKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("failingKey");

    QTest::newRow("empty object") << QByteArray("{}") << "";
    QTest::newRow("number 0") << QByteArray(R"({"number": 0})") << "";
    // The notation rule holds for zero too: 0 is accepted in the row above, 0.0 is not.
    QTest::newRow("number 0.0") << QByteArray(R"({"number": 0.0})") << "number";
    QTest::newRow("name as number") << QByteArray(R"({"lastName": 3})") << "lastName";
    QTest::newRow("checkedIn as text") << QByteArray(R"({"checkedIn": "false"})") << "checkedIn";
    // A single date as text is not taken as a list with one entry.
    QTest::newRow("presentDates as text") << QByteArray(R"({"presentDates": "2024-01-01"})") << "presentDates";
    QTest::newRow("hasChanges as number") << QByteArray(R"({"hasChanges": 0})") << "hasChanges";
    QTest::newRow("email as bool") << QByteArray(R"({"email": false})") << "email";
    QTest::newRow("checkinDate with fraction") << QByteArray(R"({"checkinDate": 1.0})") << "checkinDate";
    // This key takes an object and latestTest below takes a list, so each row offers the type that
    // the other one would accept.
    QTest::newRow("selectedAmount as list") << QByteArray(R"({"selectedAmount": []})") << "selectedAmount";
    QTest::newRow("latestTest as object") << QByteArray(R"({"latestTest": {}})") << "latestTest";
    QTest::newRow("visible as text") << QByteArray(R"({"visible": "yes"})") << "visible";
    QTest::newRow("validated keys of right types")
        << QByteArray(R"({"hasChanges": true, "ticketId": "t", "additionalTickets": [], "selectedAmount": {},
                         "eventChairId": "c", "preSelectedTicketId": "p", "preSelectedAdditionalTicketIds": [],
                         "selectedTimeslotIds": [], "phoneNumber": "1", "company": "ACME", "salutation": "Frau",
                         "title": "Dr.", "email": "e@x", "visible": true, "checkinDate": 1, "checkoutDate": 2,
                         "mainTicket": {}, "latestTest": []})")
        << "";
    // These keys are exempt from type tests. Several values, such as the number for "birthday",
    // would be easy to reject by mistake if a test were added for them.
    QTest::newRow("any keys hold anything")
        << QByteArray(R"({"connectedSeat": 1.5, "position": "x", "birthday": 3, "gender": [], "covidState": {},
                         "address": true, "web": 1, "info": null, "chairInfo": 2.5, "testStatus": "a",
                         "testInfo": [], "additionalTests": 1})")
        << "";
}

void TestVisitorRecords::escortInfoReadsTypedKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, failingKey);
    QCOMPARE(mismatchKeyOf<EscortInfo>(json), failingKey);
}

void TestVisitorRecords::escortInfoKeepsListedValues()
{
    const EscortInfo escort = EscortInfo::fromJson(Json::parseObject(
        R"({"number": 4, "firstName": "Ben", "lastName": "Cordes", "checkedIn": true, "checkedOut": null,
            "presentDates": [1, 2]})"));
    QCOMPARE(escort.number, qint64(4));
    QCOMPARE(escort.firstName, QString("Ben"));
    QCOMPARE(escort.lastName, QString("Cordes"));
    QCOMPARE(escort.checkedIn, true);
    // The key is present with null, and that must leave the flag without a value rather than set
    // it to false.
    QCOMPARE(escort.checkedOut, std::nullopt);
    QCOMPARE(escort.presentDatesCount, qint64(2));

    const EscortInfo empty = EscortInfo::fromJson(Json::parseObject("{}"));
    // Without the key there is no count, which differs from a count of 0.
    QCOMPARE(empty.presentDatesCount, std::nullopt);
}

void TestVisitorRecords::formattedStringHasEightLines_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    // The labels are not the JSON keys: internalNote appears as "note" and checkinCount as
    // "checkInCount". The escort list is reduced to its length, so one empty escort gives 1.
    QTest::newRow("all present")
        << QByteArray(R"({"firstName": "Anna", "email": "a@x", "internalNote": "VIP", "visitorCount": 2,
                         "checkinCount": 1, "checkoutCount": 0, "escortPersons": [{}]})")
        << "GuestInfo: GuestInfo\nfirstName: Anna\nemail: a@x\nnote: VIP\nvisitorCount: 2\ncheckInCount: 1\n"
           "checkOutCount: 0\nEscortLen: 1\n";
    // Absent values keep their line and print "null", so the number of lines does not depend on
    // the data.
    QTest::newRow("all absent") << QByteArray("{}")
                                << "GuestInfo: GuestInfo\nfirstName: null\nemail: null\nnote: null\n"
                                   "visitorCount: null\ncheckInCount: null\ncheckOutCount: null\nEscortLen: null\n";
    // Differs from the row above only in the last line: an empty list prints 0, an absent one
    // null.
    QTest::newRow("no escorts") << QByteArray(R"({"escortPersons": []})")
                                << "GuestInfo: GuestInfo\nfirstName: null\nemail: null\nnote: null\n"
                                   "visitorCount: null\ncheckInCount: null\ncheckOutCount: null\nEscortLen: 0\n";
}

void TestVisitorRecords::formattedStringHasEightLines()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    // Compares the entire text, so the order of the lines and the newline after the last one are
    // fixed as well.
    QCOMPARE(readGuestInfo(json).toFormattedString(), expected);
}

void TestVisitorRecords::checkInOutGuestWritesThreeKeysInOrder_data()
{
    QTest::addColumn<int>("escortPosition"); // -1: main guest
    QTest::addColumn<QString>("expected");
    // Compared as text because key order matters here. The default nlohmann::json type sorts keys
    // and would put "escortPerson" before "mainGuest", so toJson needs a type that keeps insertion
    // order. For the main guest the escort keys are written as null, neither false nor left out.
    QTest::newRow("main guest") << -1 << R"({"mainGuest":true,"escortPerson":null,"escortPersonNumber":null})";
    // Positions start at 0, so 0 must be written as a number and not be taken for "no escort".
    QTest::newRow("first escort") << 0 << R"({"mainGuest":false,"escortPerson":true,"escortPersonNumber":0})";
    QTest::newRow("escort at 2") << 2 << R"({"mainGuest":false,"escortPerson":true,"escortPersonNumber":2})";
}

void TestVisitorRecords::checkInOutGuestWritesThreeKeysInOrder()
{
    QFETCH(int, escortPosition);
    QFETCH(QString, expected);
    const CheckInOutGuest guest =
        escortPosition < 0 ? CheckInOutGuest::forMainGuest() : CheckInOutGuest::forEscortAt(escortPosition);
    // dump() without arguments gives compact JSON without spaces, which is the form the expected
    // strings use.
    QCOMPARE(QString::fromStdString(guest.toJson().dump()), expected);
    // Independent of the row: a default-constructed guest still writes all three keys, each null,
    // so an unset mainGuest stays distinct from false.
    QCOMPARE(QString::fromStdString(CheckInOutGuest().toJson().dump()),
             QString(R"({"mainGuest":null,"escortPerson":null,"escortPersonNumber":null})"));
}

void TestVisitorRecords::checkInOutListEmptinessTests_data()
{
    QTest::addColumn<int>("checkins");
    QTest::addColumn<int>("checkouts");
    QTest::addColumn<bool>("canCheckIn");
    QTest::addColumn<bool>("canCheckOut");
    QTest::addColumn<bool>("canCheckInOrOut");
    QTest::newRow("fresh") << 0 << 0 << false << false << false;
    // Each single predicate follows its own list, and the combined one is true as soon as either
    // list has an entry: 2 and 0 give true, false, true.
    QTest::newRow("check-ins only") << 2 << 0 << true << false << true;
    QTest::newRow("check-outs only") << 0 << 1 << false << true << true;
    QTest::newRow("both") << 1 << 1 << true << true << true;
}

void TestVisitorRecords::checkInOutListEmptinessTests()
{
    QFETCH(int, checkins);
    QFETCH(int, checkouts);
    CheckInOutList lists;
    // Only the number of entries matters to the predicates; which guests they describe is
    // arbitrary.
    for (int i = 0; i < checkins; ++i)
        lists.checkinGuests.append(CheckInOutGuest::forEscortAt(i));
    for (int i = 0; i < checkouts; ++i)
        lists.checkoutGuests.append(CheckInOutGuest::forMainGuest());
    // QTEST fetches the expected value itself from the column named in the string, so these names
    // must match the addColumn calls and no QFETCH is needed.
    QTEST(lists.canCheckIn(), "canCheckIn");
    QTEST(lists.canCheckOut(), "canCheckOut");
    QTEST(lists.canCheckInOrOut(), "canCheckInOrOut");
}

void TestVisitorRecords::scanResultSuccessIsEmptyErrorMessage()
{
    ScanResult result;
    // A new result counts as a success because its message is empty. No success flag is set
    // anywhere in this test; assigning a text below is enough to turn the answer around.
    QVERIFY(result.isSuccess());
    result.errorMessage = QStringLiteral("Kein gültiges Ticket gefunden: Exception");
    QVERIFY(!result.isSuccess());
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// rather than in a header.
VANTORA_TEST_GUILESS_MAIN(TestVisitorRecords)
#include "tst_visitor_records.moc"
