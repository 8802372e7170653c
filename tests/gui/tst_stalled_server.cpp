// A server that takes a scan's lookup and never answers: the real window
// stays usable (the field takes the next ticket, another screen opens and
// loads), and a later scan gets its own outcome.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/scanner_overlay_default.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/search_page.h"
#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/door_session.h"
#include "services/scanner_settings_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QTest>

using namespace DoorScreen;
using ShellTest::Window;

// The server and the window are members, so cleanup() releases them even when a failed check
// returns from the test early.
class TestStalledServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ShellTest::installTheme();
        WakeLock::setRecorderForTests([](bool) {});
        PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    }
    void init()
    {
        // The reset comes before the sign-in and the settings call, so what those two store is
        // still there when the window opens.
        AppFixture::resetAll();
        m_server = std::make_unique<ServerFixture>();
        m_server->signInAs();
        // Waiting here matters: the window built in the test must find the check-in mode already
        // stored.
        Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
            ScannerSettings {CheckinMode::checkIn, EscortCheckinMode::all, PrintMode::Manual}));
    }
    void cleanup()
    {
        // The window goes before the server it talks to, the reverse of the order in which they
        // were made.
        m_window.reset();
        m_server.reset();
    }

    void windowStaysUsableWhileAScanWaits();

private:
    QString ticketOf(const QString &visitorId) const
    {
        // Nothing is put between the base address and "checkin/", so the address has to end in a
        // slash.
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

void TestStalledServer::windowStaysUsableWhileAScanWaits()
{
    DemoServer &server = m_server->server();
    server.stall(CheckInRequests::lookupRoute);
    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack() && m_window->waitForSettled());
    auto *checkIn = m_window->topPage<CheckInAppPage>();
    QVERIFY(checkIn);
    QLineEdit *field = inputField(checkIn)->lineEdit();
    QTRY_VERIFY(field->hasFocus());

    QTest::keyClicks(field, ticketOf(SeedData::freshWithTwoEscorts));
    QTest::keyClick(field, Qt::Key_Return);
    // Once the server has recorded the lookup, the scan is known to be waiting for an answer and
    // not merely for its keys to be handled.
    QTRY_COMPARE(server.requestsTo(CheckInRequests::lookupRoute).size(), 1);

    // The wait is shown while the call runs towards its time-out.
    QTRY_VERIFY_WITH_TIMEOUT(defaultOverlay(checkIn)->isWaiting(), DoorSession::kSlowServerMs + 3000);
    QCOMPARE(defaultOverlay(checkIn)->statusText(), QStringLiteral("Warte auf Server …"));

    // The field takes the next ticket at once.
    QTest::keyClicks(field, QStringLiteral("naechstes"));
    // A plain compare without retries: the typed text has to be in the field as soon as the key
    // events were delivered.
    QCOMPARE(field->text(), QStringLiteral("naechstes"));
    // The text is removed without Return, so it is not submitted as a second scan.
    field->clear();

    // Another screen opens and loads its own data meanwhile.
    QTest::mouseClick(m_window->topNavbar()->itemButton(CustomNavbar::SearchIndex), Qt::LeftButton);
    QTRY_VERIFY(m_window->topPage<SearchPage>() != nullptr);
    QVERIFY(m_window->waitForSettled());
    SearchPage *search = m_window->topPage<SearchPage>();
    QTRY_VERIFY(!server.requestsTo(QStringLiteral("apiExtern/events/{event}/visitors/search")).isEmpty());
    // Just the lookup route is stalled, so the search page's own requests are answered and its
    // pending count can fall to zero.
    QTRY_COMPARE(search->pendingSearches(), 0);
    QTest::keyClicks(named<SexyTextField>(search, "searchField")->lineEdit(), QStringLiteral("Schmidt"));
    QCOMPARE(named<SexyTextField>(search, "searchField")->lineEdit()->text(), QStringLiteral("Schmidt"));

    // Back at the entrance, the next scan gets through and shows its own guest.
    server.clearSwitches();
    QTest::mouseClick(m_window->topNavbar()->itemButton(CustomNavbar::CheckinIndex), Qt::LeftButton);
    QTRY_VERIFY(m_window->topPage<CheckInAppPage>() != nullptr);
    QVERIFY(m_window->waitForSettled());
    // The earlier page and field pointers may belong to a page that the navigation has closed, so
    // both are fetched again.
    checkIn = m_window->topPage<CheckInAppPage>();
    field = inputField(checkIn)->lineEdit();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, ticketOf(SeedData::noBadgeVisitor));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(showsSuccessOverlay(checkIn));
    // This visitor differs from the one of the stalled scan, so the compare shows whose result is
    // on the screen.
    QCOMPARE(checkIn->currentResult()->visitorId, SeedData::noBadgeVisitor);
    // One check-in in total: the stalled scan never got past its lookup, and the second scan sent
    // its own once.
    QCOMPARE(server.requestsTo(CheckInRequests::checkInOutRoute).size(), 1);
}

VANTORA_TEST_MAIN(TestStalledServer)
#include "tst_stalled_server.moc"
