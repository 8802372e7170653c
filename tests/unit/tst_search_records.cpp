/*
 * Checks how events and guests are read from JSON, and the functions that turn them into search
 * results, a request body and a request path. Most tests are table driven: a slot ending in _data
 * lists inputs and expected results, and its partner fetches one row and compares. JSON text
 * passes through Json::parseObject into Event::fromJson or Guest::fromJson, and where a display
 * rule is tested the record goes on to SearchPage. The slots share no changing state, and the
 * current time enters as a fixed constant, so neither the order of the tests nor the clock affects
 * a result.
 */
#include "entities/event.h"
#include "entities/failure.h"
#include "entities/guest.h"
#include "entities/user.h"
#include "entities/user_account.h"
#include "modules/search_result_model.h"
#include "pages/search_page.h"
#include "platform/json.h"
#include "services/guest_service.h"
#include "test_main.h"

#include <QTest>

#include <limits>

// The records of the event list and the guest search, and the rules of the
// search screen that need no window: which events are offered, the shown
// name, the count line and the order of the results.
class TestSearchRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a test with its table by name alone, so the two must be renamed together.
    // Without a matching _data slot, QFETCH finds no row to read from.
    void eventReadsTypedKeys_data();
    void eventReadsTypedKeys();
    void eventKeepsListedValues();
    void guestReadsTypedKeysAtEveryLevel_data();
    void guestReadsTypedKeysAtEveryLevel();
    void guestKeepsListedValues();
    void eventOfferRules_data();
    void eventOfferRules();
    void offerEndIsHeldAtTheIntegerLimit_data();
    void offerEndIsHeldAtTheIntegerLimit();
    void entryLabel_data();
    void entryLabel();
    void shownName_data();
    void shownName();
    void countLine_data();
    void countLine();
    void contactLine_data();
    void contactLine();
    void rowsSortByCodeUnits();
    void searchBodyHasThreeMembersInOrder_data();
    void searchBodyHasThreeMembersInOrder();
    void searchPathEncodesTheEventId_data();
    void searchPathEncodesTheEventId();
};

namespace {

// A fixed "now" in milliseconds since the epoch. The offer rules take the time as an argument, so
// ages such as "exactly 7 days" can be hit to the millisecond, which a running clock would not
// allow.
constexpr qint64 kNow = 1760000000000;
// 86,400,000 ms. The 64-bit type matters for the products built from it: the row that ended 400
// days ago subtracts 34,560,000,000 ms, which a 32-bit int cannot hold.
constexpr qint64 kDay = qint64(24) * 60 * 60 * 1000;

// The key a reading failed on, or "" when it succeeded.
template<typename Record> QString mismatchKeyOf(const QByteArray &json)
{
    // Parsing and reading both happen inside the try, but only a type mismatch becomes a return
    // value. Any other exception leaves the helper, so broken JSON in a row cannot pass for a
    // mismatch at some key.
    try {
        (void)Record::fromJson(Json::parseObject(json));
        // A null QString compares equal to an empty one in Qt, so this matches the rows that
        // expect no failing key.
        return QString();
    } catch (const TypeMismatchFailure &failure) {
        return failure.key();
    }
}

// For tests in which the reading has to succeed. Unlike mismatchKeyOf it catches nothing, so a
// mismatch surfaces as an exception instead of a half-filled guest.
Guest guestFrom(const QByteArray &json)
{
    return Guest::fromJson(Json::parseObject(json));
}

// An event with status OK, visibility ONLINE and useDate set, so that the end date is what remains
// to decide whether it is offered. It has no displayName until the caller sets one.
Event offerable(qint64 endDate)
{
    Event event;
    event.id = QStringLiteral("e");
    event.status = QStringLiteral("OK");
    event.visibility = QStringLiteral("ONLINE");
    event.useDate = true;
    event.endDate = endDate;
    return event;
}

} // namespace

// Each failing row holds one key with a wrong type, so the reported key is unambiguous. Null is
// accepted wherever it is tried and treated like a missing key, not like a wrong type.
void TestSearchRecords::eventReadsTypedKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("failingKey");

    QTest::newRow("no keys") << QByteArray("{}") << "";
    QTest::newRow("all null") << QByteArray(R"({"id": null, "displayName": null, "status": null, "visibility": null,
        "useDate": null, "endDate": null, "statistic": null, "isPayedEvent": null, "deletetionDate": null})")
                              << "";
    // These three keys may hold any type without failing the event. The row guards against a
    // stricter reader that would drop a whole event over data of this kind.
    QTest::newRow("anything in address, image, seatingplan")
        << QByteArray(R"({"address": 1, "image": "x", "seatingplan": [true]})") << "";
    QTest::newRow("id as number") << QByteArray(R"({"id": 5})") << "id";
    QTest::newRow("displayName as object") << QByteArray(R"({"displayName": {}})") << "displayName";
    QTest::newRow("internalName as bool") << QByteArray(R"({"internalName": true})") << "internalName";
    QTest::newRow("sortOrder as number") << QByteArray(R"({"sortOrder": 1})") << "sortOrder";
    QTest::newRow("status as array") << QByteArray(R"({"status": ["OK"]})") << "status";
    QTest::newRow("eventType as number") << QByteArray(R"({"eventType": 2})") << "eventType";
    QTest::newRow("isPayedEvent as text") << QByteArray(R"({"isPayedEvent": "false"})") << "isPayedEvent";
    QTest::newRow("visibility as bool") << QByteArray(R"({"visibility": false})") << "visibility";
    // Whole numbers are judged by how they are written, not by their value: 10.0 equals 10 and is
    // still a mismatch. The row with 1e12 below holds the same rule for exponents.
    QTest::newRow("maxVisitor with fraction") << QByteArray(R"({"maxVisitor": 10.0})") << "maxVisitor";
    // Numbers do not stand in for booleans: 1 is refused here, just as the text "false" is refused
    // for isPayedEvent.
    QTest::newRow("useDate as 1") << QByteArray(R"({"useDate": 1})") << "useDate";
    QTest::newRow("startDate as text") << QByteArray(R"({"startDate": "1"})") << "startDate";
    QTest::newRow("endDate with fraction") << QByteArray(R"({"endDate": 1700000000000.5})") << "endDate";
    QTest::newRow("endDate with exponent") << QByteArray(R"({"endDate": 1e12})") << "endDate";
    QTest::newRow("registrationUntil as bool") << QByteArray(R"({"registrationUntil": true})") << "registrationUntil";
    QTest::newRow("registrationFrom as text") << QByteArray(R"({"registrationFrom": "x"})") << "registrationFrom";
    QTest::newRow("deletetionDate as text") << QByteArray(R"({"deletetionDate": "x"})") << "deletetionDate";
    QTest::newRow("useLocation as text") << QByteArray(R"({"useLocation": "yes"})") << "useLocation";
    // An array is not taken for an object, even when it has no elements.
    QTest::newRow("statistic as array") << QByteArray(R"({"statistic": []})") << "statistic";
}

void TestSearchRecords::eventReadsTypedKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, failingKey);
    QCOMPARE(mismatchKeyOf<Event>(json), failingKey);
}

// The counterpart to the mismatch table: it proves that values of the right type arrive in the
// right field. The end date 1700000000000 exceeds 32 bits, so a narrower integer on the way would
// show up here.
void TestSearchRecords::eventKeepsListedValues()
{
    const Event event = Event::fromJson(Json::parseObject(R"({"id": "ev-1", "displayName": "Gala", "status": "OK",
        "visibility": "OFFLINE", "useDate": false, "endDate": 1700000000000, "statistic": {"open": 1}})"));
    QCOMPARE(event.id, QStringLiteral("ev-1"));
    QCOMPARE(event.displayName, QStringLiteral("Gala"));
    QCOMPARE(event.status, QStringLiteral("OK"));
    QCOMPARE(event.visibility, QStringLiteral("OFFLINE"));
    QCOMPARE(event.useDate, false);
    QCOMPARE(event.endDate, qint64(1700000000000));

    const Event empty = Event::fromJson(Json::parseObject("{}"));
    // The negation asks whether a field was filled at all. For the strings and the end date, a
    // missing key must stay distinguishable from a present value, because the offer and label
    // rules treat the two differently.
    QVERIFY(!empty.id && !empty.displayName && !empty.status && !empty.visibility && !empty.useDate && !empty.endDate);
}

// The rows walk down the nesting: the guest, an escort, the user account, and the user inside the
// account. The expected key is the innermost one that failed, without a path, so a mismatch in
// userAccount.user.email is reported as "email".
void TestSearchRecords::guestReadsTypedKeysAtEveryLevel_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("failingKey");

    QTest::newRow("no keys") << QByteArray("{}") << "";
    QTest::newRow("null user account and escorts")
        << QByteArray(R"({"userAccount": null, "escortPersons": null})") << "";
    // Keys whose type is not checked. Each value here has an unlikely type on purpose, so adding a
    // type check for one of them breaks this row.
    QTest::newRow("any-typed keys") << QByteArray(R"({"confirmedDOI": 1, "delegateEmail": [], "declineType": {},
        "ticketOrder": "x", "publicDeclined": 3, "visitorPreset": true})")
                                    << "";
    // The guest itself
    QTest::newRow("id as number") << QByteArray(R"({"id": 1})") << "id";
    QTest::newRow("created as number") << QByteArray(R"({"created": 1})") << "created";
    QTest::newRow("confirmed as text") << QByteArray(R"({"confirmed": "true"})") << "confirmed";
    QTest::newRow("visitorCount as text") << QByteArray(R"({"visitorCount": "3"})") << "visitorCount";
    QTest::newRow("checkinCount with fraction") << QByteArray(R"({"checkinCount": 1.0})") << "checkinCount";
    QTest::newRow("checkoutCount as bool") << QByteArray(R"({"checkoutCount": false})") << "checkoutCount";
    QTest::newRow("originalCheckinCount as text")
        << QByteArray(R"({"originalCheckinCount": "1"})") << "originalCheckinCount";
    QTest::newRow("escortPersons as object") << QByteArray(R"({"escortPersons": {}})") << "escortPersons";
    // The first element is a valid escort and the second is not an object, so the reader has to
    // look past the first. An element has no key of its own, and the failure therefore names the
    // list.
    QTest::newRow("escort that is no object") << QByteArray(R"({"escortPersons": [{}, 7]})") << "escortPersons";
    QTest::newRow("vip as text") << QByteArray(R"({"vip": "no"})") << "vip";
    QTest::newRow("status as number") << QByteArray(R"({"status": 1})") << "status";
    QTest::newRow("invitationDate as text") << QByteArray(R"({"invitationDate": "x"})") << "invitationDate";
    QTest::newRow("declineDate with fraction") << QByteArray(R"({"declineDate": 2.5})") << "declineDate";
    QTest::newRow("userAccount as text") << QByteArray(R"({"userAccount": "Anna"})") << "userAccount";
    QTest::newRow("internalNote as number") << QByteArray(R"({"internalNote": 1})") << "internalNote";
    // An escort, read by the escort reader
    QTest::newRow("escort checkedIn as text")
        << QByteArray(R"({"escortPersons": [{"checkedIn": "true"}]})") << "checkedIn";
    // The user account
    QTest::newRow("firstName as number") << QByteArray(R"({"userAccount": {"firstName": 1}})") << "firstName";
    QTest::newRow("company as bool") << QByteArray(R"({"userAccount": {"company": true}})") << "company";
    QTest::newRow("image as text") << QByteArray(R"({"userAccount": {"image": "x.png"}})") << "image";
    QTest::newRow("user as array") << QByteArray(R"({"userAccount": {"user": []}})") << "user";
    QTest::newRow("calucatedLanguage as text")
        << QByteArray(R"({"userAccount": {"calucatedLanguage": "de"}})") << "calucatedLanguage";
    // The user inside it
    QTest::newRow("user tfaEnabled as text")
        << QByteArray(R"({"userAccount": {"user": {"tfaEnabled": "no"}}})") << "tfaEnabled";
    QTest::newRow("user isAccount as 0") << QByteArray(R"({"userAccount": {"user": {"isAccount": 0}}})") << "isAccount";
    QTest::newRow("user email as number") << QByteArray(R"({"userAccount": {"user": {"email": 1}}})") << "email";
    // The one key inside the user that is shown to accept any type. It sits beside failing rows at
    // the same depth, which proves that the level is read and not merely skipped.
    QTest::newRow("user language of any type") << QByteArray(R"({"userAccount": {"user": {"language": 3}}})") << "";
}

void TestSearchRecords::guestReadsTypedKeysAtEveryLevel()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, failingKey);
    QCOMPARE(mismatchKeyOf<Guest>(json), failingKey);
}

// Follows values through each nesting level and checks that absent parts stay absent. Presence is
// verified before each dereference, since reading through an unset account or escort list would be
// undefined instead of a clean test failure.
void TestSearchRecords::guestKeepsListedValues()
{
    const Guest guest = guestFrom(R"({"id": "v-1", "visitorCount": 3, "checkinCount": 1, "status": "CONFIRMED",
        "escortPersons": [{"firstName": "Lena", "checkedIn": true}],
        "userAccount": {"firstName": "Anna", "lastName": "Schmidt", "email": "a@mail.example",
                        "user": {"id": "u", "tfaEnabled": false}}})");
    QCOMPARE(guest.id, QStringLiteral("v-1"));
    QCOMPARE(guest.visitorCount, qint64(3));
    QCOMPARE(guest.checkinCount, qint64(1));
    QCOMPARE(guest.status, QStringLiteral("CONFIRMED"));
    QVERIFY(guest.escortPersons);
    QCOMPARE(guest.escortPersons->size(), 1);
    QCOMPARE(guest.escortPersons->first().firstName, QStringLiteral("Lena"));
    QVERIFY(guest.userAccount);
    QCOMPARE(guest.userAccount->firstName, QStringLiteral("Anna"));
    QCOMPARE(guest.userAccount->lastName, QStringLiteral("Schmidt"));
    QCOMPARE(guest.userAccount->email, QStringLiteral("a@mail.example"));
    // The account exists but has no company key. The field must stay unset, because the contact
    // line falls back according to what is there.
    QVERIFY(!guest.userAccount->company);
    QCOMPARE(guestFrom(R"({"userAccount": {"company": "Lindner Logistik KG"}})").userAccount->company,
             QStringLiteral("Lindner Logistik KG"));

    const Guest bare = guestFrom("{}");
    QVERIFY(!bare.id && !bare.visitorCount && !bare.checkinCount && !bare.escortPersons && !bare.userAccount);
    // An empty list is a present list with no elements, unlike the missing key in the line above,
    // which leaves escortPersons unset.
    QVERIFY(guestFrom(R"({"escortPersons": []})").escortPersons->isEmpty());
}

// An event is offered when its status is exactly OK, its visibility is not exactly OFFLINE, and it
// has an end date. If useDate is true, the present moment must also lie before the end date plus
// seven days. Rows change one of these conditions at a time where possible, so a failing row
// points to its rule.
void TestSearchRecords::eventOfferRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("offered");

    // Pastes the members into an object that already passes the status and visibility rules. They
    // are inserted as raw JSON text, so the caller supplies quotes and commas itself.
    auto event = [](const QString &members) {
        return QStringLiteral(R"({"id": "e", "status": "OK", "visibility": "ONLINE", %1})").arg(members).toUtf8();
    };
    const QString endedDaysAgo = QStringLiteral(R"("useDate": %1, "endDate": %2)");
    // Places the end date relative to kNow; a negative daysAgo lies in the future and extraMs
    // shifts it later. For 7 days and 1 ms the end is kNow - 604,800,000 + 1, so the offer lasts
    // until kNow + 1 and the event is still offered.
    auto ended = [&](const char *useDate, qint64 daysAgo, qint64 extraMs = 0) {
        return event(endedDaysAgo.arg(QLatin1String(useDate)).arg(kNow - daysAgo * kDay + extraMs));
    };

    QTest::newRow("running") << ended("true", -1) << true;
    QTest::newRow("useDate, ended 6 days ago") << ended("true", 6) << true;
    QTest::newRow("useDate, ended a moment less than 7 days ago") << ended("true", 7, 1) << true;
    // Here the end plus seven days equals kNow exactly, and the event is no longer offered: the
    // comparison is strict.
    QTest::newRow("useDate, ended exactly 7 days ago") << ended("true", 7) << false;
    QTest::newRow("useDate, ended 8 days ago") << ended("true", 8) << false;
    QTest::newRow("no useDate, ended long ago") << ended("false", 400) << true;
    // A missing useDate acts like false, so the age of the event does not matter. The end date
    // 1000 is one second after the epoch.
    QTest::newRow("useDate absent, ended long ago") << event(QStringLiteral(R"("endDate": 1000)")) << true;
    // Without an end date the event is not offered, whatever useDate says. The two rows below hold
    // this for useDate false as well, where the date itself would not be compared.
    QTest::newRow("no end date, useDate") << event(QStringLiteral(R"("useDate": true)")) << false;
    QTest::newRow("no end date, no useDate") << event(QStringLiteral(R"("useDate": false)")) << false;
    QTest::newRow("end date null") << event(QStringLiteral(R"("useDate": false, "endDate": null)")) << false;
    // The comparison is case-sensitive, so "ok" does not count as OK. Everything else in this row
    // would pass.
    QTest::newRow("status ok in lower case")
        << QStringLiteral(R"({"status": "ok", "visibility": "ONLINE", "useDate": false, "endDate": %1})")
               .arg(kNow)
               .toUtf8()
        << false;
    QTest::newRow("status absent")
        << QStringLiteral(R"({"visibility": "ONLINE", "useDate": false, "endDate": %1})").arg(kNow).toUtf8() << false;
    QTest::newRow("status CANCELLED")
        << QStringLiteral(R"({"status": "CANCELLED", "useDate": false, "endDate": %1})").arg(kNow).toUtf8() << false;
    QTest::newRow("OFFLINE") << QStringLiteral(R"({"status": "OK", "visibility": "OFFLINE", "useDate": false,
        "endDate": %1})")
                                    .arg(kNow)
                                    .toUtf8()
                             << false;
    // Only the exact text OFFLINE hides an event. The lower-case form is just another value and
    // leaves the event offered, as does a missing visibility in the next row.
    QTest::newRow("offline in lower case") << QStringLiteral(R"({"status": "OK", "visibility": "offline",
        "useDate": false, "endDate": %1})")
                                                  .arg(kNow)
                                                  .toUtf8()
                                           << true;
    QTest::newRow("no visibility")
        << QStringLiteral(R"({"status": "OK", "useDate": true, "endDate": %1})").arg(kNow).toUtf8() << true;
    // The week after the end is added without wrapping round to the past.
    const qint64 largest = std::numeric_limits<qint64>::max();
    // With daysAgo 0 the sum is kNow + (largest - kNow), which is the largest integer and never
    // exceeds it on the way. Adding a week to that in the rule would overflow, which is undefined
    // for signed integers, so the rule has to hold the result at the limit.
    QTest::newRow("useDate, ends at the integer limit") << ended("true", 0, largest - kNow) << true;
    QTest::newRow("useDate, ends a day before the integer limit") << ended("true", 0, largest - kNow - kDay) << true;
    // The opposite end of the range: adding a week to the lowest integer does not overflow and
    // stays far in the past, so the event is not offered.
    QTest::newRow("useDate, ended at the lowest integer")
        << event(QStringLiteral(R"("useDate": true, "endDate": -9223372036854775808)")) << false;
}

void TestSearchRecords::eventOfferRules()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, offered);
    QCOMPARE(SearchPage::isOffered(Event::fromJson(Json::parseObject(json)), kNow), offered);
}

void TestSearchRecords::offerEndIsHeldAtTheIntegerLimit_data()
{
    QTest::addColumn<qint64>("endDate");
    QTest::addColumn<qint64>("until");
    const qint64 largest = std::numeric_limits<qint64>::max();
    // Taken from the entity's own constant, so the expected values follow if the period changes.
    // That the period is seven days is pinned by the offer rules table instead.
    const qint64 week = Event::kOfferAfterEndMs;
    QTest::newRow("now") << kNow << kNow + week;
    // The two sides of the limit: largest - week + week is exactly the largest integer and needs
    // no capping, while one millisecond later the plain sum would be one too large and must be
    // held at the same value.
    QTest::newRow("a week before the limit") << largest - week << largest;
    QTest::newRow("a moment less than a week before the limit") << largest - week + 1 << largest;
    QTest::newRow("the limit") << largest << largest;
    QTest::newRow("the lowest integer") << std::numeric_limits<qint64>::min()
                                        << std::numeric_limits<qint64>::min() + week;
}

void TestSearchRecords::offerEndIsHeldAtTheIntegerLimit()
{
    QFETCH(qint64, endDate);
    Event event;
    event.endDate = endDate;
    // QTEST compares with the column of that name in the current row, so "until" needs no QFETCH.
    // The dereference relies on the end date set just above; the next line shows that without one
    // there is no result to dereference.
    QTEST(*event.offeredUntilMs(), "until");
    QVERIFY(!Event().offeredUntilMs());
}

// The three leading blanks belong to the label in each row. An empty name is a name and is shown
// as it is, while an absent one is replaced by the German placeholder.
void TestSearchRecords::entryLabel_data()
{
    QTest::addColumn<std::optional<QString>>("displayName");
    QTest::addColumn<QString>("label");

    QTest::newRow("named") << std::optional<QString>(QStringLiteral("Gala")) << "   Gala";
    QTest::newRow("empty name") << std::optional<QString>(QString()) << "   ";
    QTest::newRow("no name") << std::optional<QString>() << "   Event ohne Namen";
}

void TestSearchRecords::entryLabel()
{
    QFETCH(std::optional<QString>, displayName);
    QFETCH(QString, label);
    Event event = offerable(kNow);
    event.displayName = displayName;
    QCOMPARE(SearchPage::entryLabel(event), label);
}

// First and last name are joined with a blank and trimmed; if nothing remains, the e-mail is
// shown, and if that is absent too, the fixed text "No Guest Detail". These texts also decide the
// order of the result rows.
void TestSearchRecords::shownName_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");

    QTest::newRow("full name") << QByteArray(R"({"userAccount": {"firstName": "Anna", "lastName": "Schmidt"}})")
                               << "Anna Schmidt";
    QTest::newRow("first name only") << QByteArray(
        R"({"userAccount": {"firstName": "Anna", "email": "a@mail.example"}})")
                                     << "Anna";
    QTest::newRow("last name only, first name empty")
        << QByteArray(R"({"userAccount": {"firstName": "", "lastName": "Krüger"}})") << "Krüger";
    QTest::newRow("blanks at the ends removed")
        << QByteArray(R"({"userAccount": {"firstName": "  Anna", "lastName": "Maria  "}})") << "Anna Maria";
    // Trimming touches the outside only. "Anna" with two trailing blanks, the joining blank and
    // "Schmidt" give three blanks in the middle.
    QTest::newRow("inner blanks kept") << QByteArray(
        R"({"userAccount": {"firstName": "Anna  ", "lastName": "Schmidt"}})")
                                       << "Anna   Schmidt";
    QTest::newRow("empty names, e-mail") << QByteArray(
        R"({"userAccount": {"firstName": "", "lastName": "", "email": "gast@mail.example"}})")
                                         << "gast@mail.example";
    QTest::newRow("empty e-mail counts") << QByteArray(R"({"userAccount": {"email": ""}})") << "";
    QTest::newRow("nothing") << QByteArray(R"({"userAccount": {"firstName": null}})") << "No Guest Detail";
    QTest::newRow("no user account") << QByteArray("{}") << "No Guest Detail";
    // Markup must come through unchanged: the function neither strips nor escapes it.
    QTest::newRow("markup stays text") << QByteArray(R"({"userAccount": {"firstName": "<b>Anna</b>"}})")
                                       << "<b>Anna</b>";
}

void TestSearchRecords::shownName()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QCOMPARE(SearchPage::getGuestNameOrEmail(guestFrom(json)), name);
}

// A count of zero is information and prints as 0, whereas a missing or null count prints as a
// dash. The two counts are handled separately, so one dash can stand beside a number.
void TestSearchRecords::countLine_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("line");

    QTest::newRow("both counts") << QByteArray(R"({"visitorCount": 3, "checkinCount": 1})")
                                 << "GÄSTE: 3 / EINGECHECKT: 1";
    QTest::newRow("zero") << QByteArray(R"({"visitorCount": 0, "checkinCount": 0})") << "GÄSTE: 0 / EINGECHECKT: 0";
    QTest::newRow("no visitor count") << QByteArray(R"({"checkinCount": 2})") << "GÄSTE: – / EINGECHECKT: 2";
    QTest::newRow("no counts") << QByteArray(R"({"visitorCount": null})") << "GÄSTE: – / EINGECHECKT: –";
}

void TestSearchRecords::countLine()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, line);
    QCOMPARE(SearchPage::countLine(guestFrom(json)), line);
}

// The line shows the e-mail, or else the company, but does not repeat an e-mail that already
// serves as the name. It therefore has to agree with getGuestNameOrEmail on when that happens.
void TestSearchRecords::contactLine_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("line");

    QTest::newRow("e-mail before company")
        << QByteArray(R"({"userAccount": {"firstName": "Anna", "email": "a@mail.example", "company": "Rheinwerk"}})")
        << "a@mail.example";
    QTest::newRow("company without e-mail")
        << QByteArray(R"({"userAccount": {"firstName": "Anna", "company": "Rheinwerk"}})") << "Rheinwerk";
    QTest::newRow("empty e-mail, company")
        << QByteArray(R"({"userAccount": {"firstName": "Anna", "email": "", "company": "Rheinwerk"}})") << "Rheinwerk";
    // No first or last name is given, so the e-mail moves up to the name line and the company
    // takes its place here. In the next row there is no company either, and the line stays empty.
    QTest::newRow("e-mail shown as the name, company below")
        << QByteArray(R"({"userAccount": {"email": "a@mail.example", "company": "Rheinwerk"}})") << "Rheinwerk";
    QTest::newRow("e-mail shown as the name, no company")
        << QByteArray(R"({"userAccount": {"email": "a@mail.example"}})") << "";
    QTest::newRow("neither") << QByteArray(R"({"userAccount": {"firstName": "Anna", "company": null}})") << "";
    QTest::newRow("no user account") << QByteArray("{}") << "";
    QTest::newRow("markup stays text") << QByteArray(
        R"({"userAccount": {"firstName": "Anna", "company": "<i>Rheinwerk</i>"}})")
                                       << "<i>Rheinwerk</i>";
}

void TestSearchRecords::contactLine()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, line);
    QCOMPARE(SearchPage::contactLine(guestFrom(json)), line);
}

// Sorting follows the shown name by UTF-16 code unit, without locale or case folding: "Anna"
// (0041) comes before "Zoe" (005A), "anna" (0061), "zoe" (007A), "Ärne" (00C4) and "Öztürk"
// (00D6). A guest without details sorts under its placeholder, so "No Guest Detail" (004E) lands
// between "Anna" and "Zoe".
void TestSearchRecords::rowsSortByCodeUnits()
{
    auto named = [](const QString &firstName, const char *id) {
        // Both placeholders are filled in one arg call, so a percent sign in the first text would
        // not be replaced again by the second. The name goes into the JSON unescaped and must not
        // contain quotes or backslashes.
        return guestFrom(QStringLiteral(R"({"id": "%1", "userAccount": {"firstName": "%2"}})")
                             .arg(QLatin1String(id), firstName)
                             .toUtf8());
    };
    const QList<Guest> guests = {
        named(QStringLiteral("Ärne"), "umlaut"),
        named(QStringLiteral("zoe"), "lower-z"),
        named(QStringLiteral("Zoe"), "upper-z"),
        guestFrom(R"({"id": "none"})"),
        named(QStringLiteral("anna"), "lower-a"),
        named(QStringLiteral("Anna"), "upper-a"),
        // U+1F600 is the surrogate pair D83D DE00: before U+FF21 in code units,
        // after it in code points.
        named(QStringLiteral("\U0001F600"), "emoji"),
        named(QStringLiteral("\uFF21"), "fullwidth"),
        named(QStringLiteral("Öztürk"), "umlaut-o"),
    };
    // The ids carry the order into the comparison, because they are plain ASCII and make a failure
    // readable where the names would not.
    QStringList ids;
    for (const SearchResultRow &row : SearchPage::sortedRows(guests))
        ids << row.visitorId.toString();
    QCOMPARE(
        ids,
        QStringList({"upper-a", "none", "upper-z", "lower-a", "lower-z", "umlaut", "umlaut-o", "emoji", "fullwidth"}));

    const SearchResultRow noId = SearchPage::sortedRows({guestFrom(R"({"visitorCount": 2, "checkinCount": 0})")}).first();
    // A guest without an id still gets a row. Its visitorId is left invalid, so code that opens a
    // row can tell it from one with an id.
    QVERIFY(!noId.visitorId.isValid());
    QCOMPARE(noId.title, QStringLiteral("No Guest Detail"));
    QCOMPARE(noId.subtitle, QStringLiteral("GÄSTE: 2 / EINGECHECKT: 0"));
}

void TestSearchRecords::searchBodyHasThreeMembersInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");

    // Leaves the object open after the status list; the final brace in each row closes it. The
    // bodies are compared byte for byte, so the order of the members, the order of the statuses
    // and the absence of blanks all count.
    const QByteArray statuses = R"({"status":["CONFIRMED","APPEARED","OPEN","ADDED","INVITED","DECLINED"],)";
    QTest::newRow("empty text") << QString() << statuses + R"("name":"","paging":{"perPage":9999}})";
    QTest::newRow("text") << QStringLiteral("Schmidt") << statuses + R"("name":"Schmidt","paging":{"perPage":9999}})";
    // Quotes and the backslash gain one backslash each, the umlaut stays as UTF-8 bytes, and the
    // trailing blank of the search text survives: the text is not trimmed before it is sent.
    QTest::newRow("quotes and umlauts escaped, not changed")
        << QStringLiteral("\"Müller\" \\ GmbH ")
        << statuses + "\"name\":\"\\\"Müller\\\" \\\\ GmbH \",\"paging\":{\"perPage\":9999}}";
}

void TestSearchRecords::searchBodyHasThreeMembersInOrder()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, body);
    QCOMPARE(GuestService::searchBody(text), body);
}

void TestSearchRecords::searchPathEncodesTheEventId_data()
{
    QTest::addColumn<QString>("eventId");
    QTest::addColumn<QString>("path");

    QTest::newRow("ordinary id") << "ev-jahresempfang_2"
                                 << "apiExtern/events/ev-jahresempfang_2/visitors/search";
    QTest::newRow("empty id") << ""
                              << "apiExtern/events//visitors/search";
    // Everything that could end or split the path segment is percent-encoded, the slash as %2F,
    // the question mark as %3F and the hash as %23. The dots stay, but without slashes around them
    // ".." is no path step and the id remains one segment.
    QTest::newRow("slash, query and fragment") << "a/../b?x=1#f"
                                               << "apiExtern/events/a%2F..%2Fb%3Fx%3D1%23f/visitors/search";
    // The umlaut is encoded per UTF-8 byte, giving %C3%A4, and the blank becomes %20 and not a
    // plus sign, which would mean a literal plus in a path.
    QTest::newRow("blank and umlaut") << "ä b"
                                      << "apiExtern/events/%C3%A4%20b/visitors/search";
}

void TestSearchRecords::searchPathEncodesTheEventId()
{
    QFETCH(QString, eventId);
    QFETCH(QString, path);
    QCOMPARE(GuestService::searchPath(eventId), path);
}

// The .moc include below has to stay: the Q_OBJECT class is declared in this .cpp file, so its
// meta-object code is compiled in from here.
VANTORA_TEST_MAIN(TestSearchRecords)
#include "tst_search_records.moc"
