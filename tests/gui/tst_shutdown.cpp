// The end of the process: once the window is gone, Async::shutdown lets every
// background task run to its end (a scan waiting on a server that never
// answers, a notice, a long delay, a log handle that never had its turn)
// instead of leaving it suspended with its memory. Ending the process is
// final, so this program holds one scenario with all of them at once.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "door_screen.h"
#include "locator.h"
#include "logging.h"
#include "pages/check_in_app_page.h"
#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/scanner_settings_service.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QLineEdit>
#include <QTest>

#include <chrono>

using namespace DoorScreen;
using ShellTest::Window;

namespace {

QCoro::Task<> waitAnHour(bool *ended)
{
    co_await Async::delay(std::chrono::hours(1));
    *ended = true;
}

} // namespace

class TestShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ShellTest::installTheme();
        WakeLock::setRecorderForTests([](bool) {});
        PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
        AppFixture::resetAll();
    }

    void everyBackgroundTaskEndsAtShutdown();
};

void TestShutdown::everyBackgroundTaskEndsAtShutdown()
{
    ServerFixture server;
    server.signInAs();
    Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
        ScannerSettings {CheckinMode::checkIn, EscortCheckinMode::all, PrintMode::Manual}));

    auto window = std::make_unique<Window>();
    QVERIFY(window->waitForStack() && window->waitForSettled());
    auto *checkIn = window->topPage<CheckInAppPage>();
    QVERIFY(checkIn);
    QLineEdit *field = inputField(checkIn)->lineEdit();
    QTRY_VERIFY(field->hasFocus());

    // A scan whose lookup the server takes and never answers.
    server.server().stall(CheckInRequests::lookupRoute);
    QTest::keyClicks(field, server.baseUrl() + QStringLiteral("checkin/") + SeedData::freshWithTwoEscorts
                                + QStringLiteral("?type=main"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(server.server().requestsTo(CheckInRequests::lookupRoute).size(), 1);

    // A notice on the window, a task waiting an hour, and a log handle whose
    // set-up has not had a turn of the event loop yet.
    Async::startDetached(locate<SnackbarService>().showSnackBar(QStringLiteral("Ticket bereits eingescannt")));
    bool hourEnded = false;
    Async::startDetached(waitAnHour(&hourEnded));
    ClassLog lateLog;
    lateLog.init(QStringLiteral("LateClass"), QStringLiteral("initLog(): Ready to Log!"));
    QVERIFY(Async::runningDetachedTasks() >= 4);

    window.reset();
    QCOMPARE(Async::shutdown(), 0);
    QCOMPARE(Async::runningDetachedTasks(), 0);
    QVERIFY(hourEnded);
    QVERIFY(lateLog.isReady());
    // The stalled lookup was cut off, not answered: no check-in followed it.
    QVERIFY(server.server().requestsTo(CheckInRequests::checkInOutRoute).isEmpty());

    // After the end, a new wait does not hold anything up either.
    bool secondEnded = false;
    Async::waitFor(waitAnHour(&secondEnded));
    QVERIFY(secondEnded);
}

VANTORA_TEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
