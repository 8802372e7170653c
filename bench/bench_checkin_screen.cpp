// The check-in screen's own time per scan, in the real window (offscreen):
// from the Enter key that ends a typed ticket to the moment the success
// panel is shown, without the fixed 100 ms swap pause and without the
// panel's slide animation, against an in-process stand-in server on
// loopback. Next to it, the bare round trips of the same two HTTP calls made
// with HttpClient alone; the difference is what the client adds per scan
// (screen, scan processing, decoding, drawing). Prints medians: for guests
// in the door's local list (registered before the shift), and for guests
// registered after the list was fetched, whose event the door looks up.
#include "bench_support.h"
#include "app_fixture.h"
#include "check_in_requests.h"
#include "custom_router.h"
#include "door_screen.h"
#include "entities/check_in_out_guest.h"
#include "entities/check_in_out_list.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/navigation_stack.h"
#include "modules/custom_navbar.h"
#include "modules/scanner_overlay_panel.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/check_in_api_service.h"
#include "services/offline_door.h"
#include "services/scanner_settings_service.h"
#include "vantora_scanner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWarmUp = 5;
constexpr int kRuns = 60;

} // namespace

int main(int argc, char **argv)
{
    const Bench::WindowApp app(argc, argv);
    // What the OS owns stays out of the measurement.
    PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});

    AppFixture::resetAll();
    ServerFixture fixture;
    DemoServer &server = fixture.server();
    const QString token = fixture.signInAs();
    Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
        ScannerSettings{CheckinMode::checkIn, EscortCheckinMode::all, PrintMode::Manual}));

    // Registered before the shift: the door's list, fetched at sign-in, has them.
    QStringList listedTickets;
    for (int i = 0; i < kWarmUp + kRuns; ++i)
        listedTickets << Bench::putFreshVisitor(server, QStringLiteral("bench-s-%1").arg(i));

    VantoraScanner window;
    window.show();
    Bench::spinUntil([&window] { return Bench::topPage<CheckInAppPage>(window) != nullptr; });
    CheckInAppPage *page = Bench::topPage<CheckInAppPage>(window);
    QLineEdit *field = DoorScreen::inputField(page)->lineEdit();
    OfflineDoor &door = locate<OfflineDoor>();
    Bench::spinUntil([&door] { return door.hasTriedList() && !door.isRefreshing(); });

    const HttpHeaders headers{{"Content-Type", "application/json"}, {"authorization", "Bearer " + token.toUtf8()}};
    CheckInOutList everybody;
    everybody.checkinGuests = {CheckInOutGuest::forMainGuest(), CheckInOutGuest::forEscortAt(0),
                               CheckInOutGuest::forEscortAt(1)};
    const QByteArray checkInOutBody = CheckInApiService::checkInOutBody(everybody, 1700000000000);

    struct Figures
    {
        std::vector<double> screenMs;
        std::vector<double> bareMs;
    };
    // `ticketOf(i)` gives the i-th ticket to scan and its visitor id.
    const auto measure = [&](const QString &prefix, const std::function<QString(int)> &ticketOf) {
        Figures figures;
        Bench::ConsoleSilencer silence;
        for (int i = 0; i < kWarmUp + kRuns; ++i) {
            const QString screenId = prefix + QString::number(i);
            const QString bareId = prefix + QStringLiteral("bare-%1").arg(i);
            const QString screenTicket = ticketOf(i);
            const QString bareTicket = Bench::putFreshVisitor(server, bareId);

            // The panels of the previous scan have come to rest and the field
            // has the keys, as between two guests at the entrance.
            Bench::spinUntil([field] { return field->hasFocus(); });
            Bench::spinFor(ScannerOverlayPanel::kHeightAnimationMs + 50);

            QTest::keyClicks(field, screenTicket);
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(field, Qt::Key_Return);
            Bench::spinUntil([page, &screenId] {
                return DoorScreen::showsSuccessOverlay(page) && page->currentResult()
                    && page->currentResult()->visitorId == screenId;
            });
            const double screen = double(timer.nsecsElapsed()) / 1e6 - CheckInAppPage::kSwapDelayMs;
            if (!page->currentResult()->errorMessage.isEmpty())
                qFatal("scan failed: %s", qPrintable(page->currentResult()->errorMessage));

            const QString lookupUrl = server.baseUrl() + CheckInRequests::lookupRoute;
            const QString checkInOutUrl =
                server.baseUrl() + QStringLiteral("apiExtern/events/visitors/") + bareId + QStringLiteral("/checkInOut");
            timer.restart();
            Async::waitFor(Bench::bareRoundTrips(lookupUrl, checkInOutUrl, headers,
                                          CheckInApiService::visitorInfoFromQrDataBody(bareTicket), checkInOutBody));
            const double bare = double(timer.nsecsElapsed()) / 1e6;

            if (i >= kWarmUp) {
                figures.screenMs.push_back(screen);
                figures.bareMs.push_back(bare);
            }
        }
        return figures;
    };

    const Figures listed = measure(QStringLiteral("bench-s-"), [&](int i) { return listedTickets.at(i); });
    // Registered at the entrance meanwhile: the door asks the guest search
    // which current event the registration belongs to.
    const Figures added = measure(QStringLiteral("bench-n-"), [&](int i) {
        return Bench::putFreshVisitor(server, QStringLiteral("bench-n-%1").arg(i));
    });

    std::printf("bench_checkin_screen: %d scans typed into the real window (offscreen), server in-process on "
                "loopback\n",
                kRuns);
    const auto report = [](const char *what, const Figures &figures) {
        const double screenMedian = Bench::median(figures.screenMs);
        const double bareMedian = Bench::median(figures.bareMs);
        std::printf("  %s:\n", what);
        std::printf("    Enter to success panel, minus the %d ms swap: median %.3f ms (p90 %.3f ms)\n",
                    CheckInAppPage::kSwapDelayMs, screenMedian, Bench::percentile(figures.screenMs, 0.9));
        std::printf("    bare round trips with HttpClient:             median %.3f ms (p90 %.3f ms)\n", bareMedian,
                    Bench::percentile(figures.bareMs, 0.9));
        std::printf("    client's own share per scan:                  %.3f ms\n", screenMedian - bareMedian);
    };
    report("guests in the door's list", listed);
    report("guests registered after the list was fetched (their event looked up)", added);
    return 0;
}
