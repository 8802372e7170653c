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
//    the 99th percentile, also of the scans that no stall of the machine
//    itself overlapped (this shared 2-core machine stalls for tens of
//    milliseconds now and then, which no code of the app can shorten).
//    Each admission waits for one durable write of the queue (an fdatasync
//    of its journal); the disk's own time for such a sync, measured bare in
//    the same folder right after the scans, is printed beside it. Run with
//    TMPDIR=/dev/shm to see the app's own share (a sync there costs nothing).
#include "app_fixture.h"
#include "bench_support.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "platform/local_database.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRefreshRuns = 5;
constexpr int kDecisions = 400;

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A 1 ms timer on the UI thread: the longest gap between two ticks beyond
// the 1 ms it should take, and the most CPU time the UI thread itself used
// between two ticks. The gap also grows when the other threads (the worker,
// the server) leave no CPU to the UI thread on a 2-core machine; the CPU
// time is the UI thread's own work, which is what keeps it from painting.
class UiStallWatch
{
public:
    UiStallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_sinceTick.start();
        m_cpuAtTick = threadCpuMs();
        m_timer.start();
    }
    // Ends the watch; the stretch since the last tick counts too (a call
    // that ends the waiting ends it before the next tick).
    void stop()
    {
        m_timer.stop();
        tick();
    }
    double longestGapMs() const { return m_longestGap; }
    double longestWorkMs() const { return m_longestWork; }

private:
    void tick()
    {
        const double gap = double(m_sinceTick.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        m_longestGap = std::max(m_longestGap, gap - 1.0);
        m_longestWork = std::max(m_longestWork, cpu - m_cpuAtTick);
        m_sinceTick.restart();
        m_cpuAtTick = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_cpuAtTick = 0;
    double m_longestGap = 0;
    double m_longestWork = 0;
};

// The disk's own time for what an admission waits for: a small write
// appended to a file, then fdatasync, as the queue's journal does per commit.
std::vector<double> bareSyncMs(const QString &folder, int count)
{
    const QByteArray path = QDir(folder).filePath(QStringLiteral("bench-sync.bin")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    std::vector<double> syncMs;
    if (fd < 0)
        return syncMs;
    const QByteArray page(3 * 4096, 'x');
    for (int i = 0; i < count; ++i) {
        if (::write(fd, page.constData(), size_t(page.size())) != page.size())
            break;
        QElapsedTimer timer;
        timer.start();
        ::fdatasync(fd);
        syncMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        QThread::usleep(500);
    }
    ::close(fd);
    ::unlink(path.constData());
    return syncMs;
}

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
    // The large event's tickets, by its visitor ids (every fifth guest is
    // inside already: a refusal is a decision too).
    QStringList largeTickets;
    for (int i = 1; i <= 9999; ++i)
        largeTickets << server.baseUrl() + QStringLiteral("checkin/v-sf-%1?type=main").arg(i, 4, 10, QLatin1Char('0'));
    const QString baseUrl = server.baseUrl();
    Bench::ServerThread serverThread(server);
    const HttpHeaders headers {{"Content-Type", "application/json"}, {"authorization", "Bearer " + token.toUtf8()}};

    auto silence = std::make_unique<Bench::ConsoleSilencer>();
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    DoorSession &session = locate<DoorSession>();
    OfflineDoor &offline = locate<OfflineDoor>();
    Bench::spinUntil([&offline] { return !offline.events().isEmpty() && !offline.isRefreshing(); });

    // 1. The refresh, whole and bare.
    Bench::MachineStallWatch machine;
    std::vector<double> refreshMs;
    std::vector<double> bareMs;
    std::vector<double> stallMs;
    std::vector<double> workMs;
    // The same for the bare HTTP call of the large event alone.
    std::vector<double> bareWorkMs;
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
        watch.stop();
        stallMs.push_back(watch.longestGapMs());
        workMs.push_back(watch.longestWorkMs());
        machineStallMs = std::max(machineStallMs, machine.worstStallMs(from, Bench::MachineStallWatch::Clock::now()));

        timer.restart();
        const QList<OfflineEvent> events = offline.events();
        Async::waitFor(
            HttpClient::post(baseUrl + QStringLiteral("apiExtern/events/search"), headers, EventService::eventsBody()));
        for (const OfflineEvent &event : events) {
            UiStallWatch bareWatch;
            const HttpReply reply = Async::waitFor(HttpClient::post(baseUrl + GuestService::searchPath(event.id),
                                                                    headers, GuestService::searchBody(QString())));
            bareWatch.stop();
            if (event.id == largeEvent) {
                largeAnswerBytes = reply.body.size();
                largeAnswer = reply.body;
                bareWorkMs.push_back(bareWatch.longestWorkMs());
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
    const QString scratchQueue = home.filePath(QStringLiteral("bench-queue.sqlite"));
    for (int run = 0; run < kRefreshRuns; ++run) {
        OfflineEvent event;
        event.id = largeEvent;
        event.name = QStringLiteral("Stadtfest");
        QElapsedTimer timer;
        timer.start();
        OfflineGuestList::storeSearchAnswer(scratchList, scratchQueue, offline.owner(), event, largeAnswer);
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
    // The same, without the decisions that a stall of the machine itself
    // (a late wake-up of its real-time watch) overlapped.
    std::vector<double> calmDecisionMs;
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
        const auto from = Bench::MachineStallWatch::Clock::now();
        timer.start();
        session.submit(text);
        Bench::spinUntil([&shown] { return shown; });
        QObject::disconnect(connection);
        if (machine.worstStallMs(from, Bench::MachineStallWatch::Clock::now()) == 0)
            calmDecisionMs.push_back(decisionMs.back());
        offlineAdmissions += session.panel().result && session.panel().result->decidedOffline ? 1 : 0;
    }
    // 3. Scans while another program holds a write lock on the queue (the
    // scan's write waits out the lock, then says "nicht gespeichert") or on
    // the list (admitted; the list's change waits): the UI thread's longest
    // stall over the whole wait.
    std::vector<std::pair<QString, UiStallWatch *>> locked;
    std::vector<std::unique_ptr<UiStallWatch>> lockedWatches;
    for (const QString &path : {offline.queue().path(), offline.guestList().path()}) {
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-lock"));
            holder.setDatabaseName(path);
            holder.open();
            QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE"));
            session.acknowledge();
            lockedWatches.push_back(std::make_unique<UiStallWatch>());
            session.submit(largeTickets.takeFirst());
            Bench::spinFor(LocalDatabase::kBusyTimeoutMs + 500);
            lockedWatches.back()->stop();
            locked.emplace_back(QFileInfo(path).fileName(), lockedWatches.back().get());
            QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
            holder.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-lock"));
    }

    serverThread.run([&server] { server.setReachable(true); });
    silence.reset();
    const std::vector<double> syncMs = bareSyncMs(home.path(), kDecisions);

    std::printf("offline list: %lld registrations in %d events (%lld of the large event, %.1f MB answer)\n",
                static_cast<long long>(registrations), int(offline.events().size()), static_cast<long long>(largeKept),
                double(largeAnswerBytes) / 1e6);
    std::printf("  refresh, whole: median %.1f ms; bare round trips of the same calls: median %.1f ms;"
                " client's own: %.1f ms\n",
                Bench::median(refreshMs), Bench::median(bareMs), Bench::median(refreshMs) - Bench::median(bareMs));
    std::printf("  large event read and stored on the worker: median %.1f ms\n", Bench::median(storeMs));
    std::printf("  UI thread during a refresh (worst of %d runs): longest own work between two ticks %.1f ms;"
                " longest late tick %.1f ms (machine's own longest stall meanwhile: %.1f ms%s)\n",
                kRefreshRuns, *std::max_element(workMs.begin(), workMs.end()),
                *std::max_element(stallMs.begin(), stallMs.end()), machineStallMs,
                machine.realTime() ? "" : ", watch without real-time priority");
    std::printf("  for comparison, the bare HTTP call of the large event received on the UI thread: longest own work"
                " between two ticks %.1f ms\n",
                *std::max_element(bareWorkMs.begin(), bareWorkMs.end()));
    std::printf("offline decision, submit to panel: median %.3f ms, p99 %.3f ms, max %.3f ms (%d scans, %d admitted"
                " offline)\n",
                Bench::median(decisionMs), Bench::percentile(decisionMs, 0.99),
                *std::max_element(decisionMs.begin(), decisionMs.end()), int(decisionMs.size()), offlineAdmissions);
    std::printf("  of those, the %d scans that no stall of the machine overlapped: median %.3f ms, p99 %.3f ms\n",
                int(calmDecisionMs.size()), Bench::median(calmDecisionMs), Bench::percentile(calmDecisionMs, 0.99));
    for (const auto &[file, watch] : locked)
        std::printf(
            "  a scan while %s is write-locked by another connection (%d ms waited out): UI thread's longest own"
            " work between two ticks %.1f ms, longest late tick %.1f ms\n",
            qPrintable(file), LocalDatabase::kBusyTimeoutMs, watch->longestWorkMs(), watch->longestGapMs());
    if (!syncMs.empty())
        std::printf(
            "  the disk's own durable write (append + fdatasync, bare, same folder): median %.3f ms, p99 %.3f ms,"
            " max %.3f ms\n",
            Bench::median(syncMs), Bench::percentile(syncMs, 0.99), *std::max_element(syncMs.begin(), syncMs.end()));
    return 0;
}
