// A keyboard-wedge scanner set to the US keyboard layout on a computer with
// the German one, through the real check-in screen against the stand-in
// server: the keys arrive as the German layout makes them ("httpsÖ--…"), the
// door scans the ticket the scanner meant, tells staff once per shift how to
// set the scanner right, and calls a text it cannot read back no invalid
// ticket.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "door_keys.h"
#include "door_screen.h"
#include "engine/door/scanner_text_reader.h"
#include "locator.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "route_names.h"
#include "server_fixture.h"
#include "services/navigation_service.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"
#include "us_scanner_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace DoorScreen;
using namespace DoorKeys;
using namespace CheckInRequests;
using ShellTest::Window;

namespace {
// True while the person is inside: the first flag is set and the second is not. In true with out
// true gives false, as the person has left again. A flag missing from the object reads as false,
// so an absent person counts as not checked in.
bool checkedIn(const QJsonObject &person, const QString &in, const QString &out)
{
    return person.value(in).toBool() && !person.value(out).toBool();
}
} // namespace

// One object serves all test functions and data rows, so init() has to clear or rebuild each
// member. The tests store their scanner modes first and call openDoor() after that, so the window
// starts with them.
class TestUsLayoutScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ShellTest::installTheme();
        WakeLock::setRecorderForTests([](bool) {});
        PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    }
    void init();
    void cleanup();

    void ticketIsScannedAsMeant_data();
    void ticketIsScannedAsMeant();
    void staffAreToldOncePerShift();
    void unreadableTextAsksToCheckTheScanner();
    void scanOnAnotherScreenReachesTheDoor();

private:
    // Reports failure as a result, since the QtTest check macros return without a value and cannot
    // be used in a function returning bool. Callers wrap it in QVERIFY, which ends the test.
    bool openDoor();
    // Looked up anew at each call and null while another page is on top. field() dereferences it,
    // so it may be used only while the check-in page is shown.
    CheckInAppPage *door() const { return m_window->topPage<CheckInAppPage>(); }
    QLineEdit *field() const { return inputField(door())->lineEdit(); }
    QString ticket(const QString &visitorId, const QString &query = QStringLiteral("?type=main")) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + query;
    }
    // Counts exact matches of the layout notice, so other notices shown during a scan do not
    // disturb the numbers.
    int layoutNotices() const { return int(m_notices.count(ScannerTextReader::layoutNotice())); }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    QStringList m_notices;
    QMetaObject::Connection m_noticeConnection;
};

void TestUsLayoutScanner::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_notices.clear();
    // The receiver is the test object, which outlives each test. Without the disconnect in
    // cleanup() the second test would append each notice twice, and the checks for exactly one
    // layout notice would fail.
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool) { m_notices << message; });
}

void TestUsLayoutScanner::cleanup()
{
    m_window.reset();
    disconnect(m_noticeConnection);
    m_server.reset();
}

bool TestUsLayoutScanner::openDoor()
{
    m_window = std::make_unique<Window>();
    // The order counts: door() is asked last, when the page stack is there, and a null page
    // returns here before field() below would dereference it.
    if (!m_window->waitForStack() || !m_window->waitForSettled() || !door())
        return false;
    return QTest::qWaitFor([this] { return field()->hasFocus(); }, 5000);
}

void TestUsLayoutScanner::ticketIsScannedAsMeant_data()
{
    // Both rows use the same escort mode, so the query of the ticket alone decides which person is
    // checked in.
    QTest::addColumn<QString>("escortMode");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("guestName");
    // "=m" arrives composed as "ḿ".
    QTest::newRow("main guest") << QStringLiteral("EscortCheckinMode.explicitGuest") << QStringLiteral("?type=main")
                                << QStringLiteral("Anna Schmidt");
    // "=e" arrives as "é"; the "=" before the number is lost.
    QTest::newRow("an escort") << QStringLiteral("EscortCheckinMode.explicitGuest")
                               << QStringLiteral("?type=escort&escort=1") << QStringLiteral("Lena Schmidt");
}

void TestUsLayoutScanner::ticketIsScannedAsMeant()
{
    QFETCH(QString, escortMode);
    QFETCH(QString, query);
    QFETCH(QString, guestName);
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), escortMode);
    QVERIFY(openDoor());
    const QString meant = ticket(SeedData::freshWithTwoEscorts, query);
    QVERIFY(UsScannerKeys::delivered(meant).startsWith(QStringLiteral("httpÖ--127.0.0.1Ö")));

    UsScannerKeys::scan(meant);

    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(successOverlay(door())->findChild<QLabel *>(QStringLiteral("guestName"))->text(), guestName);
    const QList<RecordedRequest> lookups = m_server->server().requestsTo(lookupRoute);
    QCOMPARE(lookups.size(), 1);
    // The server must receive the restored text and not the characters the field was given.
    QCOMPARE(scannedText(lookups.first()), meant);
    QCOMPARE(door()->lastScannerInput(), meant);
    // Exactly the person the ticket names is in.
    const QJsonObject visitor = m_server->server().visitor(SeedData::freshWithTwoEscorts);
    const QJsonArray escorts = visitor.value(QStringLiteral("escortPersons")).toArray();
    // "?type=escort&escort=1" contains "escort=" and "?type=main" does not; the "type=escort" part
    // alone would not match, as "&" follows it.
    const bool escortTicket = query.contains(QStringLiteral("escort="));
    QCOMPARE(checkedIn(visitor, QStringLiteral("mainGuestCheckedIn"), QStringLiteral("mainGuestCheckedOut")),
             !escortTicket);
    // The ticket's escort=1 is compared with index 1 of the array, its second entry. This check
    // and the one above expect opposite values, so a check-in of both persons fails in either row.
    QCOMPARE(checkedIn(escorts.at(1).toObject(), QStringLiteral("checkedIn"), QStringLiteral("checkedOut")),
             escortTicket);
    QCOMPARE(layoutNotices(), 1);
    QTRY_VERIFY(field()->hasFocus());
}

void TestUsLayoutScanner::staffAreToldOncePerShift()
{
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
    QVERIFY(openDoor());
    UsScannerKeys::scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(m_notices.last(), ScannerTextReader::layoutNotice());
    // The second scan starts when the field is ready again, as it would be for the next guest.
    QTRY_VERIFY(field()->hasFocus());

    UsScannerKeys::scan(ticket(SeedData::noBadgeVisitor));
    // One check-in request for each of the two scans, so the second ticket was read back as well.
    QTRY_COMPARE(m_server->server().requestsTo(checkInOutRoute).size(), 2);
    QTRY_COMPARE(door()->currentResult()->visitorId, SeedData::noBadgeVisitor);
    // The second scan arrived just as garbled in the same window, yet the count stays at one.
    QCOMPARE(layoutNotices(), 1);
}

void TestUsLayoutScanner::unreadableTextAsksToCheckTheScanner()
{
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
    QVERIFY(openDoor());
    // "@" is no key of the US layout read as German (it is AltGr+Q there).
    QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("httpÖ--127.0.0.1-checkin-vß1001@"));
    // With a null widget QtTest sends the keys to whichever widget has the focus; the cast picks
    // the QWidget overload over the one for QWindow.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);

    QTRY_VERIFY(showsFailureOverlay(door()));
    QCOMPARE(failureOverlay(door())->message(), QStringLiteral("Scanner-Tastaturbelegung prüfen"));
    QVERIFY(!failureOverlay(door())->showsGuestDetailsButton());
    // The text is turned down before any request, so the server never sees a ticket that could not
    // be read back.
    QVERIFY(m_server->server().requestsTo(lookupRoute).isEmpty());
    QCOMPARE(layoutNotices(), 1);
}

void TestUsLayoutScanner::scanOnAnotherScreenReachesTheDoor()
{
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
    QVERIFY(openDoor());
    locate<NavigationService>().navigateToNamedRoute(RouteNames::menu);
    // door() is null once the menu is the top page, so the keys that follow cannot land in the
    // check-in field.
    QTRY_VERIFY(door() == nullptr);
    QVERIFY(m_window->waitForSettled());

    // No text input has the keys there; the composed "ḿ" goes to the
    // focused control as an input method event.
    const QString meant = ticket(SeedData::freshWithTwoEscorts);
    UsScannerKeys::scan(meant);

    // The scan itself brings the check-in page back; nothing in the test navigates there.
    QTRY_VERIFY(door() != nullptr);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(scannedText(m_server->server().requestsTo(lookupRoute).first()), meant);
}

VANTORA_TEST_MAIN(TestUsLayoutScanner)
#include "tst_us_layout_scanner.moc"
