// Cold start and idle memory of the application next to a minimal Qt
// Widgets window, measured in the same run. Each start is a fresh process
// (this program again, in the role of the application or of the minimal
// window); the time runs from starting the process to the moment its
// window has painted its first screen:
//   - first frame: the window's first paint (the router's indicator);
//   - first route: the first screen of the navigation stack (login), which
//     the router shows after its fixed 200 ms status delay.
// Idle memory is the resident set (VmRSS) and proportional set (Pss) a
// second after the first route. The web view is built in and costs nothing
// here until a guest page opens. Prints medians and the ratios.
#include "bench_support.h"
#include "custom_router.h"
#include "locator.h"
#include "logging.h"
#include "modules/app_theme.h"
#include "platform/async.h"
#include "platform/secret_store.h"
#include "platform/ui_language.h"
#include "vantora_scanner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 9;
constexpr int kIdleMs = 1000;
const char kChildApp[] = "--as-app";
const char kChildMinimal[] = "--as-minimal-window";

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Says "frame" after the first paint of any widget and "route" once `ready`
// holds after it.
class FirstPaintReporter : public QObject
{
public:
    explicit FirstPaintReporter(std::function<bool()> ready)
        : m_ready(std::move(ready))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only a paint on the way to the screen counts, not a widget drawn
        // into a pixmap while the window is built.
        if (event->type() == QEvent::Paint && !m_framed && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window()->isVisible()) {
            m_framed = true;
            QTimer::singleShot(0, this, [this] {
                say("frame");
                poll();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void poll()
    {
        if (m_ready()) {
            // One more pass of the event loop so that the screen is painted.
            QTimer::singleShot(0, this, [] { say("route"); });
            return;
        }
        QTimer::singleShot(1, this, [this] { poll(); });
    }

    std::function<bool()> m_ready;
    bool m_framed = false;
};

// The application's own start-up, as main runs it.
int runApp(int argc, char **argv)
{
    setupLocator();
    // The benchmark's private session bus has no unlocked keyring; a locked
    // one would wait for a password prompt before the first route.
    SecretStore::useMemoryOnlyForTests();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantora-checkin"));
    QApplication::setOrganizationName(QStringLiteral("vantora"));
    AppTheme::install(app);
    UiLanguage::install(app);
    const auto logger = Async::waitFor(Logging::initLogger(QStringLiteral("VantoraScanner")));
    logger->info(QStringLiteral("This is MAIN!!!"));
    Async::startDetached(Logging::deleteOutdatedLogs(), QStringLiteral("deleteOutdatedLogs"));
    VantoraScanner root;
    FirstPaintReporter reporter([&root] { return root.router()->navigationStack() != nullptr; });
    root.show();
    return app.exec();
}

int runMinimalWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(VantoraScanner::kWidth, VantoraScanner::kHeight);
    QLabel label(QStringLiteral("Hallo"), &window);
    FirstPaintReporter reporter([] { return true; });
    window.show();
    return app.exec();
}

struct Sample
{
    double frameMs = 0;
    double routeMs = 0;
    double rssMb = 0;
    double pssMb = 0;
};

double kilobytesIn(const QByteArray &text, const QByteArray &key)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).simplified().split(' ').value(0).toDouble();
    }
    return 0;
}

Sample measure(const char *role)
{
    Sample sample;
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(role)});
    QByteArray said;
    while (!said.contains("route\n") && child.waitForReadyRead(30000)) {
        said += child.readAllStandardOutput();
        if (sample.frameMs == 0 && said.contains("frame\n"))
            sample.frameMs = double(clock.nsecsElapsed()) / 1e6;
    }
    sample.routeMs = double(clock.nsecsElapsed()) / 1e6;
    if (!said.contains("route\n"))
        qFatal("%s did not show its first screen", role);
    QThread::msleep(kIdleMs);
    QFile status(QStringLiteral("/proc/%1/status").arg(child.processId()));
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(child.processId()));
    if (status.open(QIODevice::ReadOnly))
        sample.rssMb = kilobytesIn(status.readAll(), "VmRSS:") / 1024;
    if (rollup.open(QIODevice::ReadOnly))
        sample.pssMb = kilobytesIn(rollup.readAll(), "Pss:") / 1024;
    child.kill();
    child.waitForFinished();
    return sample;
}

void report(const char *what, double app, double minimal, const char *unit)
{
    std::printf("%-26s app %8.1f %s   minimal window %8.1f %s   ratio %.2f\n", what, app, unit, minimal, unit,
                app / minimal);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildApp) == 0)
        return runApp(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kChildMinimal) == 0)
        return runMinimalWindow(argc, argv);

    QTemporaryDir home;
    Bench::usePrivateHome(home);
    QCoreApplication app(argc, argv);
    // One start of each first, so that both find the libraries in the page cache.
    (void)measure(kChildApp);
    (void)measure(kChildMinimal);
    std::vector<double> appFrame, appRoute, appRss, appPss, minFrame, minRoute, minRss, minPss;
    for (int run = 0; run < kRuns; ++run) {
        const Sample a = measure(kChildApp);
        const Sample m = measure(kChildMinimal);
        appFrame.push_back(a.frameMs);
        appRoute.push_back(a.routeMs);
        appRss.push_back(a.rssMb);
        appPss.push_back(a.pssMb);
        minFrame.push_back(m.frameMs);
        minRoute.push_back(m.routeMs);
        minRss.push_back(m.rssMb);
        minPss.push_back(m.pssMb);
    }
    using Bench::median;
    std::printf("Cold start and idle memory, medians of %d starts each (goals: start <= 1.3x, memory <= 1.6x)\n",
                kRuns);
    report("start to first frame", median(appFrame), median(minFrame), "ms");
    report("start to first route", median(appRoute), median(minRoute), "ms");
    const double delay = CustomAuthRouter::kStatusDelayMs;
    report("  without the 200 ms delay", median(appRoute) - delay, median(minRoute), "ms");
    report("idle resident (VmRSS)", median(appRss), median(minRss), "MB");
    report("idle proportional (Pss)", median(appPss), median(minPss), "MB");
    return 0;
}
