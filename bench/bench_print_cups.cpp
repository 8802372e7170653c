// Badges printed directly at the door, on a CUPS-PDF queue of a private
// scheduler (tests/support/with-cups, which scripts/bench starts for *_cups):
// 20 guests are checked in back to back in "Direkt drucken", each badge goes
// to CUPS while the next guest is scanned. Prints the UI thread's longest
// stall meanwhile (goal: at most 16 ms), next to the same 20 scans without
// printing, and per badge the time from the check-in's answer to the job
// queued in CUPS (its document file in the scheduler's spool).

#include "app_fixture.h"
#include "bench_support.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "platform/print_worker.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/door_session.h"
#include "services/print_queue.h"
#include "services/scanner_settings_service.h"
#include "vantora_scanner.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/inotify.h>

#include <map>
#include <set>

namespace {

constexpr int kBadges = 20;
using Clock = std::chrono::steady_clock;

// Notes when each job's document file ("d00001-001") appears in the spool:
// the moment CUPS has taken the job. (Its control file "c00001" is written
// up to a second later, when the scheduler saves its state.) Watched on a
// thread of its own.
class SpoolWatch
{
public:
    explicit SpoolWatch(const QString &spool)
    {
        m_fd = inotify_init1(IN_NONBLOCK);
        if (m_fd < 0 || inotify_add_watch(m_fd, spool.toLocal8Bit().constData(), IN_CREATE | IN_MOVED_TO) < 0)
            qFatal("cannot watch %s", qPrintable(spool));
        m_thread = std::thread([this] { watch(); });
    }
    ~SpoolWatch()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    // Queue times in job order.
    std::vector<Clock::time_point> queued() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Clock::time_point> times;
        for (const auto &[job, at] : m_jobs)
            times.push_back(at);
        return times;
    }

private:
    void watch()
    {
        alignas(inotify_event) char buffer[4096];
        while (!m_stop) {
            const ssize_t length = read(m_fd, buffer, sizeof buffer);
            const Clock::time_point now = Clock::now();
            if (length <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            for (char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                const QString name = QString::fromLocal8Bit(event->name);
                if (name.size() >= 6 && name.at(0) == QLatin1Char('d') && name.at(1).isDigit()) {
                    const int job = name.mid(1, 5).toInt();
                    std::lock_guard lock(m_mutex);
                    m_jobs.emplace(job, now);
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<int, Clock::time_point> m_jobs;
};

// The longest gap between two ticks of a 1 ms timer of the UI thread.
class UiStallMeter : public QObject
{
public:
    UiStallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const Clock::time_point now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - m_last).count() - 1.0;
            if (gap > m_longest) {
                m_longest = gap;
                m_longestAt = m_last;
                m_longestEnd = now;
            }
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return m_longest; }
    Clock::time_point longestFrom() const { return m_longestAt; }
    Clock::time_point longestTo() const { return m_longestEnd; }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    Clock::time_point m_longestAt;
    Clock::time_point m_longestEnd;
    double m_longest = 0;
};

struct Run
{
    double longestStallMs = 0;
    double machineStallMs = 0;
    std::vector<double> toQueueMs;
    // The print worker's own time per badge, queue check to job handed over.
    std::vector<double> workMs;
};

// Checks in kBadges fresh guests one after the other, as fast as the door
// shows each outcome, and waits for their badges to be queued (when printing).
Run scanGuests(DemoServer &server, CheckInAppPage *page, const QString &prefix, bool printing, const QString &spool,
               const Bench::MachineStallWatch &machine)
{
    QLineEdit *field = DoorScreen::inputField(page)->lineEdit();
    std::vector<QString> tickets;
    for (int i = 0; i < kBadges; ++i)
        tickets.push_back(Bench::putFreshVisitor(server, prefix + QString::number(i)));

    std::vector<Clock::time_point> answered;
    QObject context;
    QObject::connect(&locate<DoorSession>(), &DoorSession::outcomeArrived, &context,
                     [&answered](const ScanResult &) { answered.push_back(Clock::now()); });
    std::vector<double> workMs;
    QObject::connect(&PrintWorker::instance(), &PrintWorker::jobEnded, &context,
                     [&workMs](const PrintJobResult &result) { workMs.push_back(double(result.workMs)); });
    std::optional<SpoolWatch> watch;
    if (printing)
        watch.emplace(spool);

    UiStallMeter meter;
    Bench::spinUntil([field] { return field->hasFocus(); });
    meter.start();
    for (int i = 0; i < kBadges; ++i) {
        const QString id = prefix + QString::number(i);
        // The scanner's text arrives as one burst; its typing is not the
        // printing's cost.
        field->setText(tickets[size_t(i)]);
        QTest::keyClick(field, Qt::Key_Return);
        Bench::spinUntil([page, &id] {
            return DoorScreen::showsSuccessOverlay(page) && page->currentResult()
                && page->currentResult()->visitorId == id;
        });
    }
    if (printing) {
        Bench::spinUntil([&watch] { return watch->queued().size() >= size_t(kBadges); });
        Bench::spinUntil([&workMs] { return workMs.size() >= size_t(kBadges); });
    }
    Bench::spinFor(300);
    meter.stop();

    Run run;
    run.workMs = workMs;
    run.longestStallMs = meter.longestMs();
    run.machineStallMs = machine.worstStallMs(meter.longestFrom(), meter.longestTo());
    if (printing) {
        const std::vector<Clock::time_point> queued = watch->queued();
        for (int i = 0; i < kBadges; ++i)
            run.toQueueMs.push_back(
                std::chrono::duration<double, std::milli>(queued[size_t(i)] - answered[size_t(i)]).count());
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("VANTORA_CUPS_UNAVAILABLE") || qEnvironmentVariableIsEmpty("VANTORA_CUPS_QUEUE")) {
        std::printf("bench_print_cups: skipped, no private CUPS scheduler (%s)\n",
                    qPrintable(qEnvironmentVariable("VANTORA_CUPS_UNAVAILABLE",
                                                    QStringLiteral("run it through tests/support/run-test"))));
        return 0;
    }
    const QString queue = qEnvironmentVariable("VANTORA_CUPS_QUEUE");
    const QString spool = qEnvironmentVariable("VANTORA_CUPS_SPOOL");
    const Bench::WindowApp app(argc, argv);
    PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) { qFatal("no dialog expected"); });

    AppFixture::resetAll();
    ServerFixture fixture;
    DemoServer &server = fixture.server();
    fixture.signInAs();
    PrintSetup badgePrinter;
    badgePrinter.printerName = queue;
    badgePrinter.pageLayout = QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF());
    PrintQueue::storeBadgePrinter(badgePrinter);

    Bench::MachineStallWatch machine;
    Bench::ServerThread serverThread(server);
    VantoraScanner window;
    window.show();
    Bench::spinUntil([&window] { return Bench::topPage<CheckInAppPage>(window) != nullptr; });
    CheckInAppPage *page = Bench::topPage<CheckInAppPage>(window);

    Run withoutPrinting;
    Run printing;
    {
        Bench::ConsoleSilencer silence;
        const auto setMode = [](PrintMode mode) {
            Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
                ScannerSettings {CheckinMode::checkIn, EscortCheckinMode::all, mode}));
        };
        // A warm-up round of each, then the measured rounds.
        setMode(PrintMode::Manual);
        (void)scanGuests(server, page, QStringLiteral("warm-m-"), false, spool, machine);
        withoutPrinting = scanGuests(server, page, QStringLiteral("bench-m-"), false, spool, machine);
        setMode(PrintMode::DirectPrint);
        (void)scanGuests(server, page, QStringLiteral("warm-p-"), true, spool, machine);
        printing = scanGuests(server, page, QStringLiteral("bench-p-"), true, spool, machine);
    }

    std::printf("%d guests checked in back to back, each badge printed directly on the CUPS-PDF queue:\n", kBadges);
    std::printf("  UI thread's longest stall: %.1f ms (goal: at most 16 ms); CPU taken away meanwhile: %.1f ms\n",
                printing.longestStallMs, printing.machineStallMs);
    std::printf("  the same scans without printing: longest stall %.1f ms; CPU taken away meanwhile: %.1f ms\n",
                withoutPrinting.longestStallMs, withoutPrinting.machineStallMs);
    std::printf("  check-in answered to job queued in CUPS: median %.1f ms, slowest %.1f ms\n",
                Bench::median(printing.toQueueMs),
                *std::max_element(printing.toQueueMs.begin(), printing.toQueueMs.end()));
    std::printf("  the print worker's own time per badge (queue checked, rendered, handed to CUPS): median %.0f ms\n",
                Bench::median(printing.workMs));
    std::printf("  per badge (ms):");
    for (double ms : printing.toQueueMs)
        std::printf(" %.0f", ms);
    std::printf("\n");
    if (!machine.realTime())
        std::printf("  (the machine watch ran without real-time priority: its figure may include the app's threads)\n");
    return 0;
}
