// Tickets typed by a keyboard-wedge scanner set to the US keyboard layout on a
// computer with the German one: the texts below are what Qt delivered under
// Xvfb with `setxkbmap de` for the US keys of each ticket, with the desktop's
// compose handling ("=m" arrives as "ḿ") and without an input method (the
// dead key of "=" is lost). Links the engine alone.
#include "door_fixture.h"
#include "engine/door/scanner_text_reader.h"
#include "engine/door/ticket_address.h"
#include "engine/door/us_scanner_on_german_layout.h"

#include <QTest>

using Call = SimEventServer::Call;
using Kind = DoorPanel::Kind;

// Feeds texts as a wedge scanner delivers them to the layout mapping, the ticket finder and a
// whole shift, and compares what comes out. The three table tests call static functions and need
// no door: mapBack() reads a text back or gives nothing, hasSignature() recognises the wrong
// layout, and startOfTrailingTicket() finds where a ticket begins. The last two tests submit such
// texts to a shift on the simulated server, so that the mapping is also seen in the scan, the
// panel and the notices.
class TestScannerLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mapsBackWhatTheScannerMeant_data();
    void mapsBackWhatTheScannerMeant();
    void recognisesTheSignature_data();
    void recognisesTheSignature();
    void findsTheTicketAtTheEndOfATypedText_data();
    void findsTheTicketAtTheEndOfATypedText();
    void shiftScansTheTicketMeantAndTellsStaffOnce();
    void unreadableTextIsNotCalledAnInvalidTicket();
};

void TestScannerLayout::mapsBackWhatTheScannerMeant_data()
{
    QTest::addColumn<QString>("delivered");
    // Empty: it cannot be read back.
    QTest::addColumn<QString>("meant");
    // The base address as it should be read back. In the delivered form ":" has become "Ö", "/"
    // has become "-" and "-" has become "ß", so "v-1012" arrives as "vß1012".
    const QString door = QStringLiteral("https://door.example/checkin/v-1012");
    QTest::newRow("main guest, dead key composed")
        << QStringLiteral("httpsÖ--door.example-checkin-vß1012_tzpeḿain") << door + QStringLiteral("?type=main");
    // Both losses in one query: "é" stands for "=e", so "tzpeéscort" is "type=escort". The "/" is
    // the "&", and "escort1" has lost its "=" without a trace, so it can only be restored because
    // the name "escort" is known.
    QTest::newRow("escort, one dead key composed, one lost")
        << QStringLiteral("httpÖ--x.de-checkin-vß1012_tzpeéscort/escort1")
        << QStringLiteral("http://x.de/checkin/v-1012?type=escort&escort=1");
    QTest::newRow("escort, no input method: dead keys lost")
        << QStringLiteral("httpÖ--x.de-checkin-vß1012_tzpeescort/escort1")
        << QStringLiteral("http://x.de/checkin/v-1012?type=escort&escort=1");
    QTest::newRow("main guest, dead key lost")
        << QStringLiteral("httpsÖ--door.example-checkin-vß1012_tzpemain") << door + QStringLiteral("?type=main");
    // Here the dead key arrives as a character of its own, so "´" is simply "=" and the number
    // after it may have several digits.
    QTest::newRow("dead keys as their accent")
        << QStringLiteral("httpsÖ--door.example-checkin-vß1012_tzpe´escort/escort´12")
        << door + QStringLiteral("?type=escort&escort=12");
    QTest::newRow("no query") << QStringLiteral("httpsÖ--door.example-checkin-vß1012") << door;
    // The layouts swap y and z, so "zoga" is "yoga". The "Ö" before the port must become ":" just
    // as the one after the scheme does.
    QTest::newRow("port, y and z swapped")
        << QStringLiteral("httpÖ--127.0.0.1Ö8080-checkin-zoga") << QStringLiteral("http://127.0.0.1:8080/checkin/yoga");
    QTest::newRow("capitals swapped too")
        << QStringLiteral("HTTPSÖ--TICKETS.EXAMPLE-checkin-ZY") << QStringLiteral("HTTPS://TICKETS.EXAMPLE/checkin/YZ");
    QTest::newRow("underscore and fragment") << QStringLiteral("httpsÖ--door.example-checkin-v?1012§top")
                                             << QStringLiteral("https://door.example/checkin/v_1012#top");
    // "+" is the shifted "=" key, which is the grave dead key on the German layout. It composes
    // with the next letter, so "à" is read back as two characters, "+a".
    QTest::newRow("grave dead key composed (+)")
        << QStringLiteral("httpsÖ--door.example-checkin-vàb") << QStringLiteral("https://door.example/checkin/v+ab");
    // Character by character after "_x": "´" is "=", ")" is "(", "=" is ")", "(" is "*", "ö" is
    // ";", "Ö" is ":", the double quote is "@" and "ä" is the apostrophe. An "=" that was
    // delivered is therefore never an "=" that was meant.
    QTest::newRow("shifted digits and punctuation")
        << QStringLiteral("httpsÖ--door.example-checkin-vß1012_x´)=(öÖ\"ä") << door + QStringLiteral("?x=()*;:@'");

    QTest::newRow("a character no US key types on the German layout")
        << QStringLiteral("httpsÖ--door.example-checkin-vß1012@") << QString();
    QTest::newRow("an accent of no dead key of the layout")
        << QStringLiteral("httpsÖ--door.example-checkin-vß1012_tzpeñain") << QString();
    QTest::newRow("no ticket's address once read back") << QStringLiteral("httpsÖ--door.example-vß1012") << QString();
    // "langde" may have been "lang=de", but nothing in the text tells where the name ends. A guess
    // could produce another address, so the whole text is refused.
    QTest::newRow("a lost = outside the ticket's own query")
        << QStringLiteral("httpsÖ--door.example-checkin-vß1012_tzpeḿain/langde") << QString();
    // After "type" only "ain" is left, which is neither "main" nor "escort", so there is no known
    // place to put the "=" back.
    QTest::newRow("a lost = and a name that is none of the ticket's")
        << QStringLiteral("httpsÖ--door.example-checkin-vß1012_tzpeain") << QString();
    // Measured with keys that reached Qt in one batch: the composed letter
    // came first.
    QTest::newRow("a composed letter ahead of the keys before it")
        << QStringLiteral("ḿhttpÖ--127.0.0.1Ö45079-checkin-vß1001_tzpeain") << QString();
    QTest::newRow("a composed letter among the keys before it")
        << QStringLiteral("httpÖ--127.0.0.1Ö45079-checkin-vß10ḿ01_tzpeain") << QString();
}

void TestScannerLayout::mapsBackWhatTheScannerMeant()
{
    QFETCH(QString, delivered);
    QFETCH(QString, meant);
    // Also holds for the rows that cannot be read back: recognising the layout and restoring the
    // text are separate answers, and a shift needs the first to tell staff about the scanner when
    // the second fails.
    QVERIFY(UsScannerOnGermanLayout::hasSignature(delivered));
    const std::optional<QString> mapped = UsScannerOnGermanLayout::mapBack(delivered);
    // An empty expectation means no value at all, not an empty string. On failure the message
    // shows the text that was wrongly produced.
    if (meant.isEmpty())
        QVERIFY2(!mapped, qPrintable(mapped.value_or(QString())));
    else
        QCOMPARE(mapped, std::optional<QString>(meant));
}

void TestScannerLayout::recognisesTheSignature_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("signature");
    QTest::newRow("https") << QStringLiteral("httpsÖ--door.example-checkin-vß1") << true;
    QTest::newRow("http") << QStringLiteral("httpÖ--door.example") << true;
    QTest::newRow("capitals") << QStringLiteral("HTTPSÖ--DOOR") << true;
    QTest::newRow("a ticket typed right") << QStringLiteral("https://door.example/checkin/v-1") << false;
    // A composed letter can overtake the keys typed before it, so one in front of the scheme must
    // not hide the signature.
    QTest::newRow("after a letter the dead key composed") << QStringLiteral("éhttpsÖ--door") << true;
    // Ordinary letters in front do hide it. A ticket glued to a name is found by
    // startOfTrailingTicket() instead, as its own table shows.
    QTest::newRow("after other text") << QStringLiteral("SchmidthttpsÖ--door") << false;
    QTest::newRow("a name") << QStringLiteral("Özdemir") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestScannerLayout::recognisesTheSignature()
{
    QFETCH(QString, text);
    QFETCH(bool, signature);
    QCOMPARE(UsScannerOnGermanLayout::hasSignature(text), signature);
}

void TestScannerLayout::findsTheTicketAtTheEndOfATypedText_data()
{
    QTest::addColumn<QString>("text");
    // Index of the ticket's first character in the text as typed, or -1 when it ends in no ticket.
    QTest::addColumn<int>("start");
    const QString ticket = QStringLiteral("http://door.example/checkin/v-1012?type=main");
    QTest::newRow("glued to a name") << QStringLiteral("Schmidt") + ticket << 7;
    QTest::newRow("alone") << ticket << 0;
    // "Anna", a blank, "Schmidt" and a blank are 4 + 1 + 7 + 1 = 13 characters.
    QTest::newRow("after a blank") << QStringLiteral("Anna Schmidt ") + ticket << 13;
    // The first "http" belongs to the name. The search must not stop there, but go on to the one
    // at 7 that begins a ticket.
    QTest::newRow("a name holding http") << QStringLiteral("httpfan") + ticket << 7;
    QTest::newRow("typed with the US layout") << QStringLiteral("SchmidthttpÖ--door.example-checkin-vß1012") << 7;
    QTest::newRow("a name") << QStringLiteral("Schmidt") << -1;
    QTest::newRow("an address that is no ticket") << QStringLiteral("Schmidt http://door.example/") << -1;
}

void TestScannerLayout::findsTheTicketAtTheEndOfATypedText()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QCOMPARE(TicketAddress::startOfTrailingTicket(text), qsizetype(start));
}

void TestScannerLayout::shiftScansTheTicketMeantAndTellsStaffOnce()
{
    DoorFixture door;
    const QString notice = ScannerTextReader::layoutNotice();
    QCOMPARE(door.shift->submit(QStringLiteral("httpsÖ--sim.test-checkin-r1")), Shift::Admission::Started);
    // The shift keeps the address that was meant, not the typed text, so later steps see the same
    // ticket as from a correctly set scanner.
    QCOMPARE(door.shift->lastTicket(), DoorFixture::ticket(QStringLiteral("r1")));
    QVERIFY(door.openCall(Call::Kind::Lookup, QStringLiteral("r1")));
    door.answerAll();
    QCOMPARE(door.shift->panel().kind, Kind::Success);
    QCOMPARE(door.shift->panel().ticket, DoorFixture::ticket(QStringLiteral("r1")));
    QCOMPARE(door.notices.count(notice), 1);

    // The next ticket of the same scanner: scanned, and no second notice.
    QCOMPARE(door.shift->submit(QStringLiteral("httpsÖ--sim.test-checkin-r2_tzpeéscort/escort1")),
             Shift::Admission::Started);
    door.answerAll();
    QCOMPARE(door.shift->panel().kind, Kind::Success);
    QCOMPARE(door.shift->lastTicket(),
             DoorFixture::ticket(QStringLiteral("r2"), QStringLiteral("?type=escort&escort=1")));
    QCOMPARE(door.notices.count(notice), 1);

    // The next shift is told again.
    door.newShift();
    // The fixture's notices run on across shifts, so the new shift's first one makes the count 2.
    // It is given on submit, before any call is answered.
    QCOMPARE(door.shift->submit(QStringLiteral("httpsÖ--sim.test-checkin-r1")), Shift::Admission::Started);
    QCOMPARE(door.notices.count(notice), 2);
}

void TestScannerLayout::unreadableTextIsNotCalledAnInvalidTicket()
{
    DoorFixture door;
    // "@" is typed by no US key on the German layout, so the signature is there but the text
    // cannot be read back.
    QCOMPARE(door.shift->submit(QStringLiteral("httpsÖ--sim.test-checkin-r1@")), Shift::Admission::LayoutUnreadable);
    QCOMPARE(door.shift->panel().kind, Kind::Failure);
    QCOMPARE(door.shift->panel().result->errorMessage, QStringLiteral("Scanner-Tastaturbelegung prüfen"));
    // Nothing was asked, and staff learn how to set the scanner.
    QVERIFY(!door.openCall(Call::Kind::Lookup));
    // Compares the whole list, so a second notice beside the layout one would fail too.
    QCOMPARE(door.notices, QStringList {ScannerTextReader::layoutNotice()});
    // The panel goes away as every red one does, and the next ticket is scanned.
    door.shift->acknowledge();
    QCOMPARE(door.shift->panel().kind, Kind::Idle);
    QCOMPARE(door.shift->submit(DoorFixture::ticket(QStringLiteral("r1"))), Shift::Admission::Started);
}

// Runs without a GUI application: the delivered texts are literals, so neither a display nor a
// keyboard layout is needed.
QTEST_GUILESS_MAIN(TestScannerLayout)
#include "tst_scanner_layout.moc"
