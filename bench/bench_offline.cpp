// The door's offline mode against a stand-in server on a thread of its own,
// with the event of 9,999 registrations beside the seed's events:
// 1. Fetching and storing the local list: the wall time of a whole refresh,
//    the bare round trips of the same calls made with HttpClient alone (the
//    difference is the client's own share), the worker's time to read and
//    store the large event's answer, and the longest stall of the UI thread
//    while the refresh runs (a 1 ms timer on the UI thread notes every late
//    tick; a stall of the machine itself is reported beside it).
// 2. The offline decision with the server gone: from the ticket's submit to
//    the door's panel (the screen's fixed swap delay is not part of it), per
//    scan, with the queue entry on disk before the panel. Prints medians and
//    the 99th percentile.
#include "app_fixture.h"
#include "bench_support.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "server_fixture.h"
#include "services/check_in_queue.h"
#include "services/door_session.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "services/offline_door.h"
#include "services/offline_guest_list.h"
#include "services/offline_settings.h"
#include "services/scanner_settings_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRefreshRuns = 5;
constexpr int kDecisions = 400;

// The longest gap between two ticks of a 1 ms timer on the UI thread while
// it runs, in ms, beyond the 1 ms it should take.
class UiStallWatch
{
public:
    UiStallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double gap = double(m_sinceTick.nsecsElapsed()) / 1e6;
            m_longest = std::max(m_longest, gap - 1.0);
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_timer.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    Bench::usePrivateHome(home);
    QApplication app(argc, argv);

    AppFixture::resetAll();
    ServerFixture fixture;
    DemoServer &server = fixture.server();
    server.addLargeEvent();
    const QString token = fixture.signInAs();
    Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
        ScannerSettings {CheckinMode::checkIn, EscortCheckinMode::mainGuestOnly, PrintMode::Manual}));
    const QString largeEvent = QString::fromLatin1(DemoState::largeEventId);
    QStringList largeTickets;
    for (const QString &text : server.ticketTexts()) {
        if (text.contains(QStringLiteral("/checkin/v-sf-")) && text.endsWith(QStringLiteral("?type=main")))
            largeTickets << text;
    }
    const QString baseUrl = server.baseUrl();
    Bench::ServerThread serverThread(server);
    const HttpHeaders headers {{"Content-Type", "application/json"}, {"authorization", "Bearer " + token.toUtf8()}};

    Bench::ConsoleSilencer silence;
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    DoorSession &session = locate<DoorSession>();
    OfflineDoor &offline = locate<OfflineDoor>();
    Bench::spinUntil([&offline] { return !offline.events().isEmpty() && !offline.isRefreshing(); });

    // 1. The refresh, whole and bare.
    Bench::MachineStallWatch machine;
    std::vector<double> refreshMs;
    std::vector<double> bareMs;
    std::vector<double> stallMs;
    double machineStallMs = 0;
    qsizetype largeAnswerBytes = 0;
    QByteArray largeAnswer;
    for (int run = 0; run < kRefreshRuns; ++run) {
        const auto from = Bench::MachineStallWatch::Clock::now();
        UiStallWatch watch;
        QElapsedTimer timer;
        timer.start();
        Async::waitFor(offline.refreshList());
        refreshMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        stallMs.push_back(watch.longestMs());
        machineStallMs = std::max(machineStallMs, machine.worstStallMs(from, Bench::MachineStallWatch::Clock::now()));

        timer.restart();
        const QList<OfflineEvent> events = offline.events();
        Async::waitFor(
            HttpClient::post(baseUrl + QStringLiteral("apiExtern/events/search"), headers, EventService::eventsBody()));
        for (const OfflineEvent &event : events) {
            const HttpReply reply = Async::waitFor(HttpClient::post(baseUrl + GuestService::searchPath(event.id),
                                                                    headers, GuestService::searchBody(QString())));
            if (event.id == largeEvent) {
                largeAnswerBytes = reply.body.size();
                largeAnswer = reply.body;
            }
        }
        bareMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    qint64 largeKept = 0;
    for (const OfflineEvent &event : offline.events())
        largeKept += event.id == largeEvent ? event.kept : 0;

    // The worker's share for the large event alone: read and store.
    std::vector<double> storeMs;
    const QString scratchList = home.filePath(QStringLiteral("bench-list.sqlite"));
    for (int run = 0; run < kRefreshRuns; ++run) {
        OfflineEvent event;
        event.id = largeEvent;
        event.name = QStringLiteral("Stadtfest");
        QElapsedTimer timer;
        timer.start();
        OfflineGuestList::storeSearchAnswer(scratchList, offline.owner(), event, largeAnswer, {});
        storeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // 2. Decisions with the server gone, against the whole list.
    serverThread.run([&server] { server.setReachable(false); });
    qint64 registrations = 0;
    for (const OfflineEvent &event : offline.events())
        registrations += event.kept;
    // The first scan learns that the server is gone.
    session.submit(largeTickets.takeLast());
    Bench::spinUntil([&session] { return session.scansInFlight() == 0; });
    std::vector<double> decisionMs;
    int offlineAdmissions = 0;
    for (int scan = 0; scan < kDecisions && !largeTickets.isEmpty(); ++scan) {
        session.acknowledge();
        const QString text = largeTickets.takeFirst();
        QElapsedTimer timer;
        bool shown = false;
        const QMetaObject::Connection connection = QObject::connect(&session, &DoorSession::panelChanged, [&] {
            const DoorPanel::Kind kind = session.panel().kind;
            if (!shown && kind != DoorPanel::Kind::Idle && kind != DoorPanel::Kind::Checking) {
                decisionMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                shown = true;
            }
        });
        timer.start();
        session.submit(text);
        Bench::spinUntil([&shown] { return shown; });
        QObject::disconnect(connection);
        offlineAdmissions += session.panel().result && session.panel().result->decidedOffline ? 1 : 0;
    }
    serverThread.run([&server] { server.setReachable(true); });

    std::printf("offline list: %lld registrations in %d events (%lld of the large event, %.1f MB answer)\n",
                static_cast<long long>(registrations), int(offline.events().size()), static_cast<long long>(largeKept),
                double(largeAnswerBytes) / 1e6);
    std::printf("  refresh, whole: median %.1f ms; bare round trips of the same calls: median %.1f ms;"
                " client's own: %.1f ms\n",
                Bench::median(refreshMs), Bench::median(bareMs), Bench::median(refreshMs) - Bench::median(bareMs));
    std::printf("  large event read and stored on the worker: median %.1f ms\n", Bench::median(storeMs));
    std::printf("  UI thread's longest stall during a refresh: %.1f ms (worst of %d runs; machine's own longest"
                " stall meanwhile: %.1f ms%s)\n",
                *std::max_element(stallMs.begin(), stallMs.end()), kRefreshRuns, machineStallMs,
                machine.realTime() ? "" : ", watch without real-time priority");
    std::printf("offline decision, submit to panel: median %.3f ms, p99 %.3f ms, max %.3f ms (%d scans, %d admitted"
                " offline)\n",
                Bench::median(decisionMs), Bench::percentile(decisionMs, 0.99),
                *std::max_element(decisionMs.begin(), decisionMs.end()), int(decisionMs.size()), offlineAdmissions);
    return 0;
}
