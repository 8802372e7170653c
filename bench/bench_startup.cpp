// Cold start and idle memory of the application next to two minimal Qt
// Widgets windows, measured in the same run: one in this program (the
// app's libraries all loaded, so that only the app's own work differs) and
// a program of its own that links Qt Widgets alone (what loading the app's
// libraries costs shows there). Each start is a fresh process; the time
// runs from starting the process to the moment its window has painted its
// first screen:
//   - first frame: the window's first paint (the router's indicator);
//   - first route: the first screen of the navigation stack (login), which
//     the router shows after its fixed 200 ms status delay.
// Idle memory is the resident set (VmRSS) and proportional set (Pss) a
// second after the first route. The web view is built in and costs nothing
// here until a guest page opens. All of it runs twice: on the offscreen
// platform, and on a virtual X display of the benchmark's own (Xvfb, the
// xcb platform as on a desktop). Prints medians and the ratios. On the X
// display it also measures the installed program itself, which reads its
// sign-in from a real keyring on a session bus of its own.
#include "app_start.h"
#include "bench_support.h"
#include "custom_router.h"
#include "locator.h"
#include "platform/secret_store.h"
#include "vantora_scanner.h"
#include "window_geometry_keeper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 9;
constexpr int kRealAppRuns = 3;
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
    AppStart::prepare(app);
    VantoraScanner root;
    new WindowGeometryKeeper(&root);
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

// The application: this program again, in its role. The references: a
// minimal window in this program too (with every library of the app
// loaded, so that only the app's own work differs), and the minimal window
// program (minimal_window.cpp), which loads Qt Widgets alone.
enum class Program { App, MinimalHere, MinimalProgram };

Sample measure(Program program, const QProcessEnvironment &environment)
{
    Sample sample;
    QProcess child;
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    if (program == Program::MinimalProgram)
        child.start(QStringLiteral(VANTORA_MINIMAL_WINDOW_BINARY), {});
    else
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(program == Program::App ? kChildApp : kChildMinimal)});
    const char *role = program == Program::App ? "the app" : "a minimal window";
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

// The resident memory of `vantora-checkin` itself, idle on its login screen:
// it asks a Secret Service for the stored sign-in at start, so it runs on a
// session bus of its own, where D-Bus starts the keyring daemon. The program
// has no hook that tells when its screen is up; kRealAppIdleMs is ample.
// 0 where no session bus can be started.
double realAppRssMb(const QProcessEnvironment &environment)
{
    constexpr int kRealAppIdleMs = 6000;
    QProcess session;
    session.setProcessEnvironment(environment);
    // The shell says its pid and becomes the app, so the pid is the app's.
    session.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("echo $$; exec \"$0\" >/dev/null 2>&1"), QStringLiteral(VANTORA_APP_BINARY)});
    if (!session.waitForStarted(5000) || !session.waitForReadyRead(10000))
        return 0;
    const qint64 pid = session.readLine().trimmed().toLongLong();
    if (pid <= 0) {
        // No pid to look at (and kill(0) would signal this whole group).
        session.kill();
        session.waitForFinished(5000);
        return 0;
    }
    QThread::msleep(kRealAppIdleMs);
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    const double rssMb = status.open(QIODevice::ReadOnly) ? kilobytesIn(status.readAll(), "VmRSS:") / 1024 : 0;
    // dbus-run-session ends its bus, and the keyring daemon with it, once
    // the app has ended.
    ::kill(pid_t(pid), SIGTERM);
    if (!session.waitForFinished(10000))
        session.kill();
    return rssMb;
}

// A virtual X display of the benchmark's own (Xvfb), for the starts on a
// real window system: the xcb platform loads more than the offscreen one.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        for (int number = 90; number < 130 && m_name.isEmpty(); ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_server.start(QStringLiteral("Xvfb"),
                           {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(5000))
                return;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            for (int wait = 0; wait < 100 && m_server.state() == QProcess::Running; ++wait) {
                if (QFile::exists(socket)) {
                    m_name = QStringLiteral(":%1").arg(number);
                    break;
                }
                QThread::msleep(50);
            }
        }
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    // ":93", or empty where Xvfb could not be started.
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// Medians of the starts of one program.
struct Medians
{
    double frame = 0, route = 0, rss = 0, pss = 0;
};

// The three programs by turns, so that a slow spell of the machine falls on
// all of them alike.
std::array<Medians, 3> measureAll(const QProcessEnvironment &environment)
{
    constexpr std::array programs {Program::App, Program::MinimalHere, Program::MinimalProgram};
    // One start of each first, so that all find their libraries in the page cache.
    for (Program program : programs)
        (void)measure(program, environment);
    std::array<std::array<std::vector<double>, 4>, 3> samples;
    for (int run = 0; run < kRuns; ++run) {
        for (size_t i = 0; i < programs.size(); ++i) {
            const Sample sample = measure(programs[i], environment);
            samples[i][0].push_back(sample.frameMs);
            samples[i][1].push_back(sample.routeMs);
            samples[i][2].push_back(sample.rssMb);
            samples[i][3].push_back(sample.pssMb);
        }
    }
    std::array<Medians, 3> medians;
    for (size_t i = 0; i < programs.size(); ++i) {
        medians[i] = {Bench::median(samples[i][0]), Bench::median(samples[i][1]), Bench::median(samples[i][2]),
                      Bench::median(samples[i][3])};
    }
    return medians;
}

void report(const char *what, double app, double here, double alone, const char *unit)
{
    std::printf("  %-26s app %7.1f %s   minimal window here %7.1f %s (%.2fx)   minimal program %7.1f %s (%.2fx)\n",
                what, app, unit, here, unit, app / here, alone, unit, app / alone);
}

void reportAll(const char *platform, const std::array<Medians, 3> &m)
{
    const Medians &app = m[0];
    const Medians &here = m[1];
    const Medians &alone = m[2];
    std::printf("%s:\n", platform);
    report("start to first frame", app.frame, here.frame, alone.frame, "ms");
    report("start to first route", app.route, here.route, alone.route, "ms");
    const double delay = CustomAuthRouter::kStatusDelayMs;
    report("  without the 200 ms delay", app.route - delay, here.route, alone.route, "ms");
    report("idle resident (VmRSS)", app.rss, here.rss, alone.rss, "MB");
    report("idle proportional (Pss)", app.pss, here.pss, alone.pss, "MB");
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
    std::printf("Cold start and idle memory, medians of %d starts each (goals: start <= 1.3x, memory <= 1.6x)\n",
                kRuns);
    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    reportAll("offscreen platform", measureAll(offscreen));

    const VirtualDisplay display;
    if (display.name().isEmpty()) {
        std::printf("X display (Xvfb): not measured, Xvfb could not be started\n");
        return 0;
    }
    QProcessEnvironment onX = QProcessEnvironment::systemEnvironment();
    onX.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    onX.insert(QStringLiteral("DISPLAY"), display.name());
    const std::array<Medians, 3> onXMedians = measureAll(onX);
    reportAll("X display (Xvfb, xcb platform)", onXMedians);

    std::vector<double> realRss;
    for (int run = 0; run < kRealAppRuns; ++run)
        realRss.push_back(realAppRssMb(onX));
    if (*std::min_element(realRss.begin(), realRss.end()) == 0) {
        std::printf("vantora-checkin with a keyring: not measured, no session bus could be started\n");
        return 0;
    }
    const double alone = onXMedians[2].rss;
    const double real = Bench::median(realRss);
    std::printf("vantora-checkin with a keyring on its session bus, median of %d:\n", kRealAppRuns);
    std::printf("  %-26s app %7.1f MB   minimal program %7.1f MB (%.2fx)\n", "idle resident (VmRSS)", real, alone,
                real / alone);
    return 0;
}
