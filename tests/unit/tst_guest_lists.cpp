/*
 * Checks how CheckInService turns a registration's JSON into guest rows, and those rows into the
 * lists of people to check in or out. The data-driven tests write both sides as short strings:
 * rows() expands a state string such as "oIo" into rows, and describe() folds the resulting guests
 * back into text such as "m,0". Row 0 stands for the main guest and row n for the escort at
 * position n - 1, an offset that runs through the expected values. The later tests cover refusals,
 * which surface as failures thrown by a builder or by an awaited task.
 */
#include "app_fixture.h"
#include "entities/failure.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/json.h"
#include "services/check_in_service.h"
#include "test_main.h"

#include <QTest>

// The guest list of a registration and the three list builders of the
// check-in service. No server is involved: these decide what a request says.
class TestGuestLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init() before each data row as well, so the fixture is reset once per row and
    // not just once per test function.
    void init() { AppFixture::resetAll(); }

    // QtTest pairs a slot ending in _data with the slot of the same name and runs the latter once
    // for each row added. Rename both together, or QFETCH finds no data.
    void mainGuestName_data();
    void mainGuestName();
    void escortRows_data();
    void escortRows();
    void mainGuestFlagsAndCounts();
    void checkInAndOutLists_data();
    void checkInAndOutLists();
    void selectedLists_data();
    void selectedLists();
    void emptyGuestListIsRefused();
    void nothingToChangeIsRefusedWithoutRequest_data();
    void nothingToChangeIsRefusedWithoutRequest();
    void refusalTextJoinsItsPieces_data();
    void refusalTextJoinsItsPieces();
};

namespace {

// Looks the service up on each call, so no reference is held across the fixture reset that init()
// runs.
CheckInService &service()
{
    return locate<CheckInService>();
}

// Starts from JSON text instead of a filled GuestInfo, so the tests also cover how absent and null
// fields are read.
QList<GuestListElement> guestListOf(const QByteArray &json)
{
    return service().getGuestList(GuestInfo::fromJson(Json::parseObject(json)));
}

// A guest list from a compact description: one letter per row, "i" present,
// "o" not present; upper case marks the row selected.
QList<GuestListElement> rows(const QString &states)
{
    // Names and escort numbers are not set here, so the positions expected from the list builders
    // can come only from a row's place in the list.
    QList<GuestListElement> list;
    for (qsizetype i = 0; i < states.size(); ++i) {
        GuestListElement row;
        row.isEscort = i > 0;
        // The case is folded first, so "I" and "i" both mean present. Any letter other than these
        // counts as not present, so a mistyped state string goes unnoticed here.
        row.checkedIn = states[i].toLower() == u'i';
        row.selected = states[i].isUpper();
        list.append(row);
    }
    return list;
}

// "m" for the main guest, the escort's position otherwise, joined by ",".
QString describe(const QList<CheckInOutGuest> &guests)
{
    QStringList parts;
    for (const CheckInOutGuest &guest : guests) {
        // An entry must equal the factory's main guest, or be flagged as an escort and carry a
        // number. Whatever fits neither becomes "?", which no expected string contains, so a
        // malformed entry fails the comparison instead of vanishing from it.
        if (guest == CheckInOutGuest::forMainGuest())
            parts << QStringLiteral("m");
        else if (guest.mainGuest == false && guest.escortPerson == true && guest.escortPersonNumber)
            parts << QString::number(*guest.escortPersonNumber);
        else
            parts << QStringLiteral("?");
    }
    // The order of the guests is kept, so the expected strings fix the order as well as the
    // members. An empty list gives an empty string.
    return parts.join(u',');
}

} // namespace

// The main guest's name is first and last name, joined by a blank and trimmed, so a missing part
// leaves no stray blank. The email steps in when both names are absent or null.
void TestGuestLists::mainGuestName_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::newRow("first and last") << QByteArray(R"({"firstName": "Anna", "lastName": "Berg", "email": "a@x"})")
                                    << "Anna Berg";
    QTest::newRow("last name only, no leading blank") << QByteArray(R"({"lastName": "Krüger"})") << "Krüger";
    QTest::newRow("first name only, no trailing blank") << QByteArray(R"({"firstName": "Anna"})") << "Anna";
    QTest::newRow("names trimmed") << QByteArray(R"({"firstName": "  Anna", "lastName": "Berg "})") << "Anna Berg";
    QTest::newRow("no names: email") << QByteArray(R"({"email": "gast@mail.example"})") << "gast@mail.example";
    QTest::newRow("null names: email")
        << QByteArray(R"({"firstName": null, "lastName": null, "email": "gast@mail.example"})")
        << "gast@mail.example";
    // Names that are present but empty still count as names: the result is empty although an email
    // exists. This is what separates "" from null in the row before.
    QTest::newRow("empty names win over email")
        << QByteArray(R"({"firstName": "", "lastName": "", "email": "gast@mail.example"})") << "";
    QTest::newRow("nothing at all") << QByteArray("{}") << "";
}

void TestGuestLists::mainGuestName()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    const QList<GuestListElement> list = guestListOf(json);
    // Without escorts the list still holds one row, the main guest, even when the JSON object is
    // empty.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].name, name);
    QVERIFY(!list[0].isEscort);
}

// Escort names follow another rule than the main guest's: first name, blank and last name are
// joined without trimming. A missing part therefore leaves its blank, and an escort without names
// is called " ".
void TestGuestLists::escortRows_data()
{
    QTest::addColumn<QByteArray>("escort");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checkedIn");
    // A plain int column cannot express a missing number, so -1 stands in for it and escortRows()
    // maps it to an empty optional.
    QTest::addColumn<int>("escortNr"); // -1: absent
    QTest::addColumn<int>("presentDates");

    // The row's number is one higher than the number in the JSON: 0 becomes 1 here, and 3 becomes
    // 4 in the next row.
    QTest::newRow("full names") << QByteArray(R"({"number": 0, "firstName": "Ben", "lastName": "Berg"})")
                                << "Ben Berg" << false << 1 << 0;
    QTest::newRow("last name only keeps leading blank") << QByteArray(R"({"number": 3, "lastName": "Berg"})")
                                                        << " Berg" << false << 4 << 0;
    QTest::newRow("first name only keeps trailing blank") << QByteArray(R"({"firstName": "Ben"})") << "Ben "
                                                          << false << -1 << 0;
    QTest::newRow("no names") << QByteArray("{}") << " " << false << -1 << 0;
    QTest::newRow("checked in") << QByteArray(R"({"checkedIn": true, "presentDates": [1]})") << " " << true << -1
                                << 1;
    // A check-out outweighs the check-in, so this escort counts as not present. The number of
    // present dates is unaffected and stays 1.
    QTest::newRow("checked in and out") << QByteArray(R"({"checkedIn": true, "checkedOut": true, "presentDates": [1]})")
                                        << " " << false << -1 << 1;
    // An explicit false for "checkedOut" has the same effect as leaving it out.
    QTest::newRow("checked in, out false") << QByteArray(R"({"checkedIn": true, "checkedOut": false})") << " "
                                           << true << -1 << 0;
    QTest::newRow("only checked out") << QByteArray(R"({"checkedOut": true, "presentDates": [1, 2]})") << " "
                                      << false << -1 << 2;
}

void TestGuestLists::escortRows()
{
    QFETCH(QByteArray, escort);
    QFETCH(QString, name);
    QFETCH(bool, checkedIn);
    QFETCH(int, escortNr);
    QFETCH(int, presentDates);

    // The escort under test comes second, behind a fixed one, and so lands in row 2. An escort
    // without "number" must then still have no number, which shows that it is not filled in from
    // the position.
    const QList<GuestListElement> list =
        guestListOf(R"({"firstName": "Anna", "escortPersons": [{"firstName": "Erste"}, )" + escort + "]}");
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[1].name, QString("Erste "));
    const GuestListElement &row = list[2];
    QCOMPARE(row.name, name);
    QCOMPARE(row.checkedIn, checkedIn);
    QVERIFY(row.isEscort);
    // Both branches end up as optional<qint64>, the type of the field, so "no number" and a real
    // number go through one comparison.
    QCOMPARE(row.escortNr, escortNr < 0 ? std::nullopt : std::optional<qint64>(escortNr));
    QCOMPARE(row.presentDatesCount, qint64(presentDates));
    QVERIFY(!row.selected);
}

void TestGuestLists::mainGuestFlagsAndCounts()
{
    // The cases run in a plain loop and not as data rows. A failing QCOMPARE leaves the function,
    // so the cases after it are not run and the report does not name the one that failed.
    struct Case
    {
        QByteArray json;
        bool checkedIn;
        qint64 presentDates;
    };
    const QList<Case> cases{
        {"{}", false, 0},
        {R"({"mainGuestCheckedIn": true})", true, 0},
        {R"({"mainGuestCheckedIn": true, "mainGuestCheckedOut": true, "mainGuestPresentDates": [1, 2]})", false, 2},
        {R"({"mainGuestCheckedIn": false, "mainGuestCheckedOut": false, "mainGuestPresentDates": []})", false, 0},
    };
    for (const Case &c : cases) {
        const GuestListElement row = guestListOf(c.json).first();
        QCOMPARE(row.checkedIn, c.checkedIn);
        QCOMPARE(row.presentDatesCount, c.presentDates);
        // The main guest has no escort number, whatever the flags say.
        QCOMPARE(row.escortNr, std::nullopt);
        QVERIFY(!row.selected);
    }
    // Without "escortPersons" and with an empty list alike, only the main guest.
    QCOMPARE(guestListOf(R"({"escortPersons": []})").size(), 1);
}

// The flags say which direction is wanted, and a row's presence decides whether it qualifies:
// absent rows can be checked in, present rows checked out.
void TestGuestLists::checkInAndOutLists_data()
{
    QTest::addColumn<QString>("states");
    QTest::addColumn<bool>("checkIn");
    QTest::addColumn<bool>("checkOut");
    QTest::addColumn<bool>("mainGuestOnly");
    QTest::addColumn<QString>("checkins");
    QTest::addColumn<QString>("checkouts");

    QTest::newRow("check in everybody") << "oooo" << true << false << false << "m,0,1,2" << "";
    QTest::newRow("check in the absent ones") << "ioio" << true << false << false << "0,2" << "";
    // Rows 0, 2 and 3 are present. Row 0 is the main guest, and rows 2 and 3 are the escorts at
    // positions 1 and 2, hence "m,1,2".
    QTest::newRow("check out the present ones") << "ioii" << false << true << false << "" << "m,1,2";
    QTest::newRow("both flags toggle everybody") << "io" << true << true << false << "0" << "m";
    // With both flags set, each row goes to the list that changes its state. Absent rows 0 and 2
    // give "m,1" to check in, and present rows 1 and 3 give "0,2" to check out.
    QTest::newRow("both flags, mixed") << "oioi" << true << true << false << "m,1" << "0,2";
    QTest::newRow("main guest only, absent") << "ooo" << true << true << true << "m" << "";
    QTest::newRow("main guest only, present") << "ioo" << true << true << true << "" << "m";
    // Escort 0 is present and would qualify for check-out, but is skipped. The main guest is
    // absent, so nothing is left for either list.
    QTest::newRow("main guest only, escorts never") << "oio" << false << true << true << "" << "";
    // Having nothing to change is no error for the builder, which returns two empty lists. The
    // refusal comes from checkInGuests().
    QTest::newRow("everybody in, check in") << "iii" << true << false << false << "" << "";
    QTest::newRow("no flags") << "oi" << false << false << false << "" << "";
    QTest::newRow("selection is ignored") << "Oo" << true << false << false << "m,0" << "";
}

void TestGuestLists::checkInAndOutLists()
{
    QFETCH(QString, states);
    QFETCH(bool, checkIn);
    QFETCH(bool, checkOut);
    QFETCH(bool, mainGuestOnly);
    const CheckInOutList lists = service().buildCheckInAndOutLists(rows(states), checkIn, checkOut, mainGuestOnly);
    // QTEST compares with the named column of the current row, so the expected strings need no
    // QFETCH of their own.
    QTEST(describe(lists.checkinGuests), "checkins");
    QTEST(describe(lists.checkoutGuests), "checkouts");
}

// One state string serves both builders: the "checkins" column belongs to the check-in builder and
// "checkouts" to the check-out builder.
void TestGuestLists::selectedLists_data()
{
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("checkins");
    QTest::addColumn<QString>("checkouts");

    QTest::newRow("nothing selected") << "oioi" << "" << "";
    QTest::newRow("selected main guest, absent") << "Oo" << "m" << "";
    QTest::newRow("selected main guest, present") << "Io" << "" << "m";
    QTest::newRow("escort at row 3 is position 2") << "oooO" << "2" << "";
    // Rows 0, 1 and 3 are selected. Rows 0 and 3 are absent and give "m,2" to check in; row 1 is
    // present and gives "0" to check out. Row 2 is absent too, but not selected.
    QTest::newRow("mixed selection") << "OIoO" << "m,2" << "0";
}

void TestGuestLists::selectedLists()
{
    QFETCH(QString, states);
    const CheckInOutList checkIns = service().buildSelectedCheckInLists(rows(states));
    QTEST(describe(checkIns.checkinGuests), "checkins");
    // Each of the two builders fills its own side and must leave the other list empty.
    QVERIFY(checkIns.checkoutGuests.isEmpty());
    const CheckInOutList checkOuts = service().buildSelectedCheckOutLists(rows(states));
    QVERIFY(checkOuts.checkinGuests.isEmpty());
    QTEST(describe(checkOuts.checkoutGuests), "checkouts");
}

// A list without rows is refused by the builders themselves, unlike a list whose rows need no
// change, which gives empty results.
void TestGuestLists::emptyGuestListIsRefused()
{
    QVERIFY_THROWS_EXCEPTION(EmptyGuestListFailure, service().buildCheckInAndOutLists({}, true, false, false));
    QVERIFY_THROWS_EXCEPTION(EmptyGuestListFailure, service().buildSelectedCheckInLists({}));
    QVERIFY_THROWS_EXCEPTION(EmptyGuestListFailure, service().buildSelectedCheckOutLists({}));
    // The call and the wait form one macro argument, so the failure counts whether the call throws
    // it or it comes out of the awaited task.
    QVERIFY_THROWS_EXCEPTION(EmptyGuestListFailure,
                             Async::waitFor(service().checkInGuests({}, true, false, false, QStringLiteral("v-1"))));
}

// Every row leaves the service with empty lists. The expected texts carry the "Exception: "
// prefix, which alreadyCheckedMessage() does not return.
void TestGuestLists::nothingToChangeIsRefusedWithoutRequest_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("display");

    QTest::newRow("check in, all in") << "checkIn" << "ii" << "Exception: Gast ist bereits eingecheckt.";
    QTest::newRow("check out, all out") << "checkOut" << "oo" << "Exception: Gast ist bereits ausgecheckt.";
    // The absent escort could be checked in, but only the main guest is looked at, and that guest
    // is already present.
    QTest::newRow("main guest only, main in") << "mainOnly" << "io" << "Exception: Gast ist bereits eingecheckt.";
    QTest::newRow("selected check-in, selected present") << "selectedIn" << "Io"
                                                         << "Exception: Ausgewählter Gast ist bereits eingecheckt.";
    QTest::newRow("selected check-out, selected absent") << "selectedOut" << "iO"
                                                         << "Exception: Ausgewählter Gast ist bereits ausgecheckt.";
    // Selecting nobody ends in the same empty list as selecting a guest who is already present,
    // and therefore in the same text.
    QTest::newRow("selected check-in, nothing selected") << "selectedIn" << "oo"
                                                         << "Exception: Ausgewählter Gast ist bereits eingecheckt.";
}

void TestGuestLists::nothingToChangeIsRefusedWithoutRequest()
{
    QFETCH(QString, call);
    QFETCH(QString, states);
    QFETCH(QString, display);
    // No server is set up: a request would fail with another failure.
    const QString visitorId = QStringLiteral("v-1");
    // The lambda has no co_await or co_return, so it is an ordinary function that runs at once and
    // passes on the service's task. As a coroutine it would reach its captures through a closure
    // that is destroyed at the end of this statement.
    QCoro::Task<QString> task = [&]() -> QCoro::Task<QString> {
        if (call == QLatin1String("checkIn"))
            return service().checkInGuests(rows(states), true, false, false, visitorId);
        if (call == QLatin1String("checkOut"))
            return service().checkInGuests(rows(states), false, true, false, visitorId);
        if (call == QLatin1String("mainOnly"))
            return service().checkInGuests(rows(states), true, false, true, visitorId);
        if (call == QLatin1String("selectedIn"))
            return service().checkInSelectedGuests(rows(states), visitorId);
        // Takes "selectedOut" and also any name not matched above, so a mistyped name in the data
        // would run a check-out.
        return service().checkOutSelectedGuests(rows(states), visitorId);
    }();
    // The task is created before the try block, so the handler sees the refusal only if it comes
    // out of the awaited task and not straight from the call.
    try {
        (void)Async::waitFor(std::move(task));
        QFAIL("the call was not refused");
    } catch (const Failure &failure) {
        // The handler accepts any Failure. It is the exact text that tells the intended refusal
        // from, say, a failed request.
        QCOMPARE(failure.displayText(), display);
    }
}

// The message is put together from "Gast ist bereits ", "ein" and "aus" according to the flags, "
// oder " between them when both are set, and "gecheckt.".
void TestGuestLists::refusalTextJoinsItsPieces_data()
{
    QTest::addColumn<bool>("checkIn");
    QTest::addColumn<bool>("checkOut");
    QTest::addColumn<QString>("message");
    QTest::newRow("check in") << true << false << "Gast ist bereits eingecheckt.";
    QTest::newRow("check out") << false << true << "Gast ist bereits ausgecheckt.";
    QTest::newRow("both") << true << true << "Gast ist bereits ein oder ausgecheckt.";
    // With neither flag set no piece goes in, which leaves the bare "gecheckt".
    QTest::newRow("neither") << false << false << "Gast ist bereits gecheckt.";
}

void TestGuestLists::refusalTextJoinsItsPieces()
{
    QFETCH(bool, checkIn);
    QFETCH(bool, checkOut);
    QTEST(CheckInService::alreadyCheckedMessage(checkIn, checkOut), "message");
}

// The Q_OBJECT class is declared in a source file, so its moc output is included after it;
// otherwise the class would lack its meta-object code.
VANTORA_TEST_GUILESS_MAIN(TestGuestLists)
#include "tst_guest_lists.moc"
