// The client's own time for one scan: ScannerService::submitScan (ticket
// lookup plus one check-in request) against an in-process stand-in server on
// loopback, next to the bare round trips of the same two HTTP calls made with
// HttpClient alone. The difference is what the client adds per scan:
// settings and token reads, body building, decoding, the guest list and the
// log lines. Prints medians of many scans.
#include "bench_support.h"
#include "app_fixture.h"
#include "check_in_requests.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "server_fixture.h"
#include "services/check_in_api_service.h"
#include "services/scanner_service.h"
#include "services/scanner_settings_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWarmUp = 20;
constexpr int kRuns = 300;


} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    Bench::usePrivateHome(home);
    QCoreApplication app(argc, argv);

    AppFixture::resetAll();
    ServerFixture fixture;
    DemoServer &server = fixture.server();
    const QString token = fixture.signInAs();
    Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
        ScannerSettings{CheckinMode::checkIn, EscortCheckinMode::all, PrintMode::Manual}));
    ScannerService &scanner = locate<ScannerService>();

    const HttpHeaders headers{{"Content-Type", "application/json"}, {"authorization", "Bearer " + token.toUtf8()}};
    CheckInOutList everybody;
    everybody.checkinGuests = {CheckInOutGuest::forMainGuest(), CheckInOutGuest::forEscortAt(0),
                               CheckInOutGuest::forEscortAt(1)};
    const QByteArray checkInOutBody = CheckInApiService::checkInOutBody(everybody, 1700000000000);

    std::vector<double> clientMs;
    std::vector<double> bareMs;
    {
        Bench::ConsoleSilencer silence;
        for (int i = 0; i < kWarmUp + kRuns; ++i) {
            // Fresh visitors on both sides, so that every scan really checks in.
            const QString clientId = QStringLiteral("bench-c-%1").arg(i);
            const QString bareId = QStringLiteral("bench-b-%1").arg(i);
            const QString clientTicket = Bench::putFreshVisitor(server, clientId);
            const QString bareTicket = Bench::putFreshVisitor(server, bareId);
            const QString lookupUrl = server.baseUrl() + CheckInRequests::lookupRoute;
            const QString checkInOutUrl =
                server.baseUrl() + QStringLiteral("apiExtern/events/visitors/") + bareId + QStringLiteral("/checkInOut");
            const QByteArray lookupBody = CheckInApiService::visitorInfoFromQrDataBody(bareTicket);

            QElapsedTimer timer;
            timer.start();
            const std::optional<ScanResult> result = Async::waitFor(scanner.submitScan(clientTicket));
            const double client = double(timer.nsecsElapsed()) / 1e6;
            if (!result || !result->isSuccess() || result->labelPath.isEmpty())
                qFatal("scan failed: %s", result ? qPrintable(result->errorMessage) : "no result");

            timer.restart();
            Async::waitFor(Bench::bareRoundTrips(lookupUrl, checkInOutUrl, headers, lookupBody, checkInOutBody));
            const double bare = double(timer.nsecsElapsed()) / 1e6;

            if (i >= kWarmUp) {
                clientMs.push_back(client);
                bareMs.push_back(bare);
            }
        }
    }

    const double clientMedian = Bench::median(clientMs);
    const double bareMedian = Bench::median(bareMs);
    std::printf("bench_scan: %d scans (lookup + check-in of 3 persons), server in-process on loopback\n", kRuns);
    std::printf("  scan through ScannerService.submitScan: median %.3f ms (p90 %.3f ms)\n", clientMedian,
                Bench::percentile(clientMs, 0.9));
    std::printf("  bare round trips with HttpClient:       median %.3f ms (p90 %.3f ms)\n", bareMedian,
                Bench::percentile(bareMs, 0.9));
    std::printf("  client's own share per scan:            %.3f ms (target < 2 ms)\n", clientMedian - bareMedian);
    return 0;
}
