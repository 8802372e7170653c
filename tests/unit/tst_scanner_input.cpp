#include "app_fixture.h"
#include "entities/failure.h"
#include "locator.h"
#include "services/scanner_input_service.h"
#include "test_main.h"

#include <QTest>

// Which person a ticket URL names.
class TestScannerInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppFixture::resetAll(); }

    void namesPerson_data();
    void namesPerson();
    void unreadableEscortNumber_data();
    void unreadableEscortNumber();
};

namespace {
const QString kTicket = QStringLiteral("https://checkin.example/checkin/v-1001");
}

void TestScannerInput::namesPerson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("namesSomebody");
    QTest::addColumn<bool>("isEscort");
    QTest::addColumn<qint64>("escortNr");

    QTest::newRow("no query") << kTicket << false << false << qint64(0);
    QTest::newRow("other query") << kTicket + "?lang=de" << false << false << qint64(0);
    QTest::newRow("main guest") << kTicket + "?type=main" << true << false << qint64(0);
    QTest::newRow("main guest, more parameters") << kTicket + "?type=main&x=1" << true << false << qint64(0);
    QTest::newRow("main after ampersand names nobody") << kTicket + "?lang=de&type=main" << false << false
                                                       << qint64(0);
    QTest::newRow("query in other case names nobody") << kTicket + "?TYPE=main" << false << false << qint64(0);
    QTest::newRow("escort 0") << kTicket + "?type=escort&escort=0" << true << true << qint64(0);
    QTest::newRow("escort 1") << kTicket + "?type=escort&escort=1" << true << true << qint64(1);
    QTest::newRow("escort 12") << kTicket + "?type=escort&escort=12" << true << true << qint64(12);
    QTest::newRow("escort -1 is read") << kTicket + "?type=escort&escort=-1" << true << true << qint64(-1);
    QTest::newRow("escort with plus sign") << kTicket + "?type=escort&escort=+2" << true << true << qint64(2);
    QTest::newRow("escort with blanks around") << kTicket + "?type=escort&escort= 3 \n" << true << true << qint64(3);
    QTest::newRow("escort with leading zeros") << kTicket + "?type=escort&escort=007" << true << true << qint64(7);
    QTest::newRow("main and escort: main") << kTicket + "?type=escort&escort=1?type=main" << true << false
                                           << qint64(0);
    QTest::newRow("main wins over a bad escort number") << kTicket + "?type=main?type=escort&escort=x" << true
                                                        << false << qint64(0);
    QTest::newRow("the whole text is the query") << "?type=escort&escort=4" << true << true << qint64(4);
    QTest::newRow("largest escort number") << kTicket + "?type=escort&escort=999999" << true << true
                                           << ScannerInputService::kMaxEscortNumber;
    QTest::newRow("smallest escort number") << kTicket + "?type=escort&escort=-999999" << true << true
                                            << -ScannerInputService::kMaxEscortNumber;
}

void TestScannerInput::namesPerson()
{
    QFETCH(QString, text);
    QFETCH(bool, namesSomebody);
    QFETCH(bool, isEscort);
    QFETCH(qint64, escortNr);
    const std::optional<ExplicitGuest> guest = locate<ScannerInputService>().extractExplicitGuest(text);
    QCOMPARE(guest.has_value(), namesSomebody);
    // Keeps the checks below from dereferencing an empty optional in rows that name nobody.
    if (!guest)
        return;
    QCOMPARE(guest->isEscort, isEscort);
    // Escort 0 is a number that is present, while a main guest must have none; comparing optionals
    // keeps the two apart.
    QCOMPARE(guest->escortNr, isEscort ? std::optional<qint64>(escortNr) : std::nullopt);
}

void TestScannerInput::unreadableEscortNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing after escort=") << kTicket + "?type=escort&escort=";
    QTest::newRow("only blanks") << kTicket + "?type=escort&escort=  ";
    QTest::newRow("further parameter") << kTicket + "?type=escort&escort=1&lang=de";
    QTest::newRow("letters") << kTicket + "?type=escort&escort=eins";
    QTest::newRow("fraction") << kTicket + "?type=escort&escort=1.0";
    QTest::newRow("hexadecimal") << kTicket + "?type=escort&escort=0x1";
    QTest::newRow("two signs") << kTicket + "?type=escort&escort=--1";
    QTest::newRow("blank inside") << kTicket + "?type=escort&escort=1 2";
    QTest::newRow("beyond 64 bits") << kTicket + "?type=escort&escort=99999999999999999999";
    // Positions are computed from the number: one past the bound and the
    // edges of 64 bits are not read.
    QTest::newRow("one past the bound") << kTicket + "?type=escort&escort=1000000";
    QTest::newRow("one past the bound below") << kTicket + "?type=escort&escort=-1000000";
    QTest::newRow("largest 64-bit number") << kTicket + "?type=escort&escort=9223372036854775807";
    QTest::newRow("smallest 64-bit number") << kTicket + "?type=escort&escort=-9223372036854775808";
    QTest::newRow("non-ASCII digits") << kTicket + QString::fromUtf8("?type=escort&escort=\u0661");
}

void TestScannerInput::unreadableEscortNumber()
{
    QFETCH(QString, text);
    try {
        (void)locate<ScannerInputService>().extractExplicitGuest(text);
        // Reached only if nothing was thrown; it records the failure and returns.
        QFAIL("the number was read");
    } catch (const NumberFormatFailure &failure) {
        // Just the start of the message is fixed, so the rest may vary with the text.
        QVERIFY(failure.displayText().startsWith(QStringLiteral("Ungültige Zahl")));
    }
}

VANTORA_TEST_GUILESS_MAIN(TestScannerInput)
#include "tst_scanner_input.moc"
