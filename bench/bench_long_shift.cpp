// A long door shift: 2,000 tickets typed into the real check-in screen
// (offscreen) against a stand-in server on its own thread on loopback, mixed
// as at an entrance: registrations with escorts checked in, a guest who is
// already in, unknown tickets, the same ticket twice in a row and calls the
// server drops. Prints the resident memory after 200 and after 2,000 scans and the
// slowest Enter → panel against the median (the fixed swap pause excluded),
// once over all scans and once over those during which the machine kept its
// CPUs: on a virtual machine, the host at times takes one away for tens of
// milliseconds, and no app can answer faster than that. Each outcome's sound
// goes the real way, to a PulseAudio null sink where the machine has no audio
// device, whose monitor is recorded: before the next ticket, the shift waits
// until the outcome's sound has been heard to its end (outside the measured
// times), as at a door where each guest hears theirs. The UI thread's time
// to start each sound is measured.
#include "app_fixture.h"
#include "bench_support.h"
#include "check_in_requests.h"
#include "custom_router.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/custom_navbar.h"
#include "modules/navigation_stack.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/sexy_textfield.h"
#include "null_audio_server.h"
#include "pages/check_in_app_page.h"
#include "platform/async.h"
#include "platform/effect_sound_output.h"
#include "platform/memory_policy.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/scanner_settings_service.h"
#include "sink_recording.h"
#include "vantora_scanner.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr int kScans = 2000;
constexpr int kFirstMark = 200;
// A CPU taken away from this machine for this long or longer during a scan
// (the host of the virtual machine running something else) makes the scan
// the machine's figure rather than the app's.
constexpr double kHostStallMs = 5.0;

enum class Kind { Fresh, AlreadyIn, Unknown, Dropped, Repeat };

// Six in ten new registrations and one of each trouble; the same ticket
// twice follows a success, when the screen still remembers the text.
Kind kindOf(int scan)
{
    switch (scan % 10) {
    case 5:
        return Kind::Repeat;
    case 6:
        return Kind::AlreadyIn;
    case 7:
        return Kind::Unknown;
    case 8:
        return Kind::Dropped;
    default:
        return Kind::Fresh;
    }
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Fresh:
        return "new registration";
    case Kind::AlreadyIn:
        return "already in";
    case Kind::Unknown:
        return "unknown ticket";
    case Kind::Dropped:
        return "dropped by the server";
    case Kind::Repeat:
        return "same ticket twice";
    }
    return "?";
}

// CPU time the calling thread has used, in ms.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One clock for every moment of a scan. On Linux it reads CLOCK_MONOTONIC,
// the clock `perf record -k CLOCK_MONOTONIC` stamps its samples with, so that
// a profile can be cut to the slowest scan.
using Clock = Bench::MachineStallWatch::Clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double clockSeconds(Clock::time_point at)
{
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// A sound is heard when the recording holds it to at least this length
// (the shortest sound's tones, less their fades).
constexpr qint64 kShortestHeardMs = 200;

// The real sound output, with the UI thread's time for each start noted, and
// where the recording stood at each start.
class TimedSoundOutput : public SoundOutput
{
public:
    TimedSoundOutput(EffectSoundOutput &real, const SinkRecording &recording)
        : m_real(real)
        , m_recording(recording)
    {
        QObject::connect(&real, &EffectSoundOutput::started, &real,
                         [this](ScanSound, bool audible) { ++(audible ? audibleStarts : silentStarts); });
        SoundOutput::setInstanceForTests(this);
    }
    ~TimedSoundOutput() override { SoundOutput::setInstanceForTests(nullptr); }

    void play(ScanSound sound) override
    {
        playedAtMs.push_back(m_recording.positionMs());
        const auto from = Bench::MachineStallWatch::Clock::now();
        m_real.play(sound);
        startMs.push_back(
            std::chrono::duration<double, std::milli>(Bench::MachineStallWatch::Clock::now() - from).count());
    }

    std::vector<double> startMs;
    std::vector<qint64> playedAtMs;
    int audibleStarts = 0;
    int silentStarts = 0;

private:
    EffectSoundOutput &m_real;
    const SinkRecording &m_recording;
};

} // namespace

int main(int argc, char **argv)
{
    // One malloc arena for all threads: the stand-in server's thread would
    // otherwise get an arena of its own, whose reserve shows in the resident
    // figure as growth that the app never had.
    mallopt(M_ARENA_MAX, 1);
    // As the application's main does.
    MemoryPolicy::apply();
    // Before QtMultimedia is touched: it looks for its sound server once.
    const NullAudioServer audio;
    QTemporaryDir home;
    Bench::usePrivateHome(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setupLocator();
    QApplication app(argc, argv);
    AppTheme::install(app);
    WakeLock::setRecorderForTests([](bool) {});
    PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    auto *realSound = dynamic_cast<EffectSoundOutput *>(&SoundOutput::instance());
    if (!realSound)
        qFatal("the real sound output is not in use");
    SinkRecording recording(audio);
    TimedSoundOutput sound(*realSound, recording);
    size_t soundsChecked = 0;
    int soundsHeard = 0;
    int soundsCutShort = 0;
    QStringList soundsNotHeard;

    AppFixture::resetAll();
    ServerFixture fixture;
    DemoServer &server = fixture.server();
    fixture.signInAs();
    Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
        ScannerSettings {CheckinMode::checkIn, EscortCheckinMode::all, PrintMode::Manual}));
    // Every registration exists before the shift starts, so that the server's
    // own data does not grow during the measurement.
    QStringList freshTickets;
    for (int scan = 0; scan < kScans; ++scan) {
        if (kindOf(scan) == Kind::Fresh)
            freshTickets << Bench::putFreshVisitor(server, QStringLiteral("shift-%1").arg(scan));
    }
    const QString baseUrl = server.baseUrl();
    Bench::ServerThread serverThread(server);

    VantoraScanner window;
    window.show();
    Bench::spinUntil([&window] { return Bench::topPage<CheckInAppPage>(window) != nullptr; });
    CheckInAppPage *page = Bench::topPage<CheckInAppPage>(window);
    QLineEdit *field = DoorScreen::inputField(page)->lineEdit();

    std::vector<double> panelMs;
    std::map<Kind, std::vector<double>> panelMsByKind;
    int slowestScan = -1;
    // When each request of the current scan reached the server, in ms after
    // Enter, and the same for the slowest scan so far. The server's thread
    // writes the steps.
    std::atomic<Clock::time_point> enteredAtForServer {Clock::time_point::min()};
    std::mutex stepsMutex;
    QStringList currentSteps;
    QStringList slowestSteps;
    double slowestMachineStallMs = 0;
    // The UI thread's own CPU time per scan: a slow scan that used no more of
    // it than usual was waiting, not working.
    std::vector<double> cpuMs;
    double slowestCpuMs = 0;
    double slowestStartedAt = 0;
    double slowestEndedAt = 0;
    const Bench::MachineStallWatch stallWatch;
    // Per panel, the longest time a CPU was taken away meanwhile.
    std::vector<double> hostStallMs;
    QObject::connect(
        &server, &DemoServer::requestReceived, &server,
        [&](const QString &route) {
            const Clock::time_point enteredAt = enteredAtForServer;
            if (enteredAt == Clock::time_point::min())
                return;
            const std::lock_guard lock(stepsMutex);
            currentSteps << QStringLiteral("%1 at %2 ms")
                                .arg(route.section(QLatin1Char('/'), -1))
                                .arg(msBetween(enteredAt, Clock::now()), 0, 'f', 1);
        },
        Qt::DirectConnection);
    double residentAtMark = 0;
    int failures = 0;
    qsizetype nextFresh = 0;
    QString lastTicket;
    QString lastFresh;
    {
        Bench::ConsoleSilencer silence;
        for (int scan = 0; scan < kScans; ++scan) {
            const Kind kind = kindOf(scan);
            QString ticket;
            switch (kind) {
            case Kind::Fresh:
                ticket = freshTickets.at(nextFresh++);
                lastFresh = ticket;
                break;
            case Kind::AlreadyIn:
                // Another ticket of the registration that has just come in.
                ticket = lastFresh + QStringLiteral("&scan=%1").arg(scan);
                break;
            case Kind::Unknown:
                ticket = baseUrl + QStringLiteral("checkin/shift-unknown-%1?type=main").arg(scan);
                break;
            case Kind::Dropped:
                ticket = freshTickets.at(nextFresh) + QStringLiteral("&retry=%1").arg(scan);
                serverThread.run([&server] { server.dropConnection(CheckInRequests::lookupRoute); });
                break;
            case Kind::Repeat:
                ticket = lastTicket;
                break;
            }

            // The field has the keys again, as between two guests.
            Bench::spinUntil([field] { return field->hasFocus(); });
            Bench::spinFor(10);
            QTest::keyClicks(field, ticket);
            {
                const std::lock_guard lock(stepsMutex);
                currentSteps.clear();
            }
            const double cpuAtEnter = threadCpuMs();
            const Clock::time_point enteredAt = Clock::now();
            enteredAtForServer = enteredAt;
            QTest::keyClick(field, Qt::Key_Return);
            if (kind == Kind::Repeat) {
                // Refused on the spot with a notice; no panel changes.
                Bench::spinUntil([field] { return field->text().isEmpty() && field->hasFocus(); });
            } else {
                Bench::spinUntil([page] {
                    return !DoorScreen::showsSuccessOverlay(page) && !DoorScreen::showsFailureOverlay(page);
                });
                Bench::spinUntil(
                    [page] { return DoorScreen::showsSuccessOverlay(page) || DoorScreen::showsFailureOverlay(page); });
                const Clock::time_point panelAt = Clock::now();
                panelMs.push_back(msBetween(enteredAt, panelAt) - CheckInAppPage::kSwapDelayMs);
                panelMsByKind[kind].push_back(panelMs.back());
                cpuMs.push_back(threadCpuMs() - cpuAtEnter);
                hostStallMs.push_back(stallWatch.worstStallMs(enteredAt, panelAt));
                if (slowestScan < 0 || panelMs.back() > panelMs[size_t(slowestScan)]) {
                    slowestScan = int(panelMs.size() - 1);
                    {
                        const std::lock_guard lock(stepsMutex);
                        slowestSteps = currentSteps;
                    }
                    slowestSteps << QStringLiteral("panel at %1 ms").arg(msBetween(enteredAt, panelAt), 0, 'f', 1);
                    slowestCpuMs = cpuMs.back();
                    slowestStartedAt = clockSeconds(enteredAt);
                    slowestEndedAt = clockSeconds(panelAt);
                    slowestMachineStallMs = hostStallMs.back();
                }
            }
            serverThread.run([&server] {
                server.clearSwitches();
                server.clearRequests();
            });
            lastTicket = ticket;
            // The outcome's sound, heard to its end before the next guest.
            if (recording.isRecording() && sound.playedAtMs.size() > soundsChecked) {
                soundsChecked = sound.playedAtMs.size();
                const std::optional<SinkRecording::Sound> heard = recording.waitForSound(sound.playedAtMs.back(), 1500);
                if (!heard)
                    soundsNotHeard << QString::number(sound.playedAtMs.size());
                else
                    ++(heard->lengthMs < kShortestHeardMs ? soundsCutShort : soundsHeard);
            }

            if (DoorScreen::showsFailureOverlay(page)) {
                ++failures;
                // The staff member reads the red panel and goes on.
                auto *next =
                    DoorScreen::failureOverlay(page)->findChild<CustomButton *>(QStringLiteral("continueButton"));
                if (!next)
                    qFatal("no continue button on the failure panel");
                QTest::mouseClick(next, Qt::LeftButton);
            }
            if (scan + 1 == kFirstMark)
                residentAtMark = residentMegabytes();
        }
    }
    const double residentAtEnd = residentMegabytes();

    const double median = Bench::median(panelMs);
    const double slowest = panelMs[size_t(slowestScan)];
    std::printf("bench_long_shift: %d tickets typed into the real window (offscreen),\n"
                "  server on its own thread on loopback;\n"
                "  6 in 10 new registrations with escorts, the rest already in, unknown, dropped by the server,\n"
                "  or the same ticket twice (%d red panels)\n",
                kScans, failures);
    std::printf("  resident memory after %d scans: %.1f MB, after %d: %.1f MB (growth %.1f MB, goal <= 2 MB)\n",
                kFirstMark, residentAtMark, kScans, residentAtEnd, residentAtEnd - residentAtMark);
    std::printf("  Enter to panel, minus the %d ms swap: median %.3f ms, p99 %.3f ms, slowest %.3f ms "
                "(%.1fx the median; panel %d of %zu)\n",
                CheckInAppPage::kSwapDelayMs, median, Bench::percentile(panelMs, 0.99), slowest, slowest / median,
                slowestScan + 1, panelMs.size());
    std::printf("  slowest scan: %s; meanwhile a CPU was taken away from this machine for up to %.1f ms\n",
                qPrintable(slowestSteps.join(QStringLiteral(", "))), slowestMachineStallMs);
    double slowestOnOwnTime = 0;
    int scansHeldUp = 0;
    double longestHoldUp = 0;
    for (size_t panel = 0; panel < panelMs.size(); ++panel) {
        if (hostStallMs[panel] < kHostStallMs) {
            slowestOnOwnTime = std::max(slowestOnOwnTime, panelMs[panel]);
        } else {
            ++scansHeldUp;
            longestHoldUp = std::max(longestHoldUp, hostStallMs[panel]);
        }
    }
    std::printf("  slowest of the scans during which no CPU was taken away for %.0f ms or more: %.3f ms "
                "(%.1fx the median, goal <= 5x); %d scans were held up so, for up to %.1f ms%s\n",
                kHostStallMs, slowestOnOwnTime, slowestOnOwnTime / median, scansHeldUp, longestHoldUp,
                stallWatch.realTime() ? ""
                                      : " (the stall watch had no real-time priority: the app's own threads "
                                        "could hold it up too)");
    std::printf("  slowest scan on the monotonic clock: %.6f to %.6f s\n", slowestStartedAt, slowestEndedAt);
    std::printf("  sounds: %zu started; UI thread per start: median %.3f ms, p99 %.3f ms, slowest %.3f ms; "
                "%d found no output\n",
                sound.startMs.size(), Bench::median(sound.startMs), Bench::percentile(sound.startMs, 0.99),
                sound.startMs.empty() ? 0.0 : *std::max_element(sound.startMs.begin(), sound.startMs.end()),
                sound.silentStarts);
    if (recording.isRecording()) {
        std::printf("  sounds heard on the PulseAudio null sink's monitor: %d of %zu to their end, %d cut short, "
                    "%lld not heard%s%s\n",
                    soundsHeard, sound.playedAtMs.size(), soundsCutShort, qlonglong(soundsNotHeard.size()),
                    soundsNotHeard.isEmpty() ? "" : " (sounds ",
                    soundsNotHeard.isEmpty() ? ""
                                             : qPrintable(soundsNotHeard.mid(0, 20).join(QStringLiteral(", ")) + u')'));
    } else {
        std::printf("  sounds were not recorded: %s\n", qPrintable(recording.problem()));
    }
    std::printf("  UI thread CPU time per scan: median %.3f ms, p99 %.3f ms; the slowest scan used %.3f ms\n",
                Bench::median(cpuMs), Bench::percentile(cpuMs, 0.99), slowestCpuMs);
    // Where the tail comes from.
    for (const auto &[kind, values] : panelMsByKind) {
        std::printf("    %-22s %4zu panels: median %.3f ms, p99 %.3f ms, slowest %.3f ms\n", kindName(kind),
                    values.size(), Bench::median(values), Bench::percentile(values, 0.99),
                    *std::max_element(values.begin(), values.end()));
    }
    return 0;
}
