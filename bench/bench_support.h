#pragma once
// Shared by the benchmark programs: figures and a quiet console.

#include "custom_router.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_navbar.h"
#include "modules/navigation_stack.h"
#include "modules/route.h"
#include "platform/http_client.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "vantora_scanner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <latch>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Bench {

// Points HOME, the XDG folders and the documents folder at `home`, so that a
// benchmark never touches the user's preferences or logs (the fixture empties
// the preferences file it finds). Call before the application object exists.
inline void usePrivateHome(const QTemporaryDir &home)
{
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
}

// What a benchmark of the window sets up before it measures: a private
// home, the offscreen platform unless another is asked for, the service
// registry, the application with its theme, and no wake lock from the OS.
// Lives for the whole of main().
class WindowApp
{
public:
    WindowApp(int &argc, char **argv)
        : m_prepared(m_home)
        , m_app(argc, argv)
    {
        AppTheme::install(m_app);
        WakeLock::setRecorderForTests([](bool) {});
    }

private:
    // Everything that must happen before the application object exists.
    struct Prepared
    {
        explicit Prepared(const QTemporaryDir &home)
        {
            usePrivateHome(home);
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            setupLocator();
        }
    };

    QTemporaryDir m_home;
    Prepared m_prepared;
    QApplication m_app;
};

inline QJsonObject escort(int number)
{
    return QJsonObject{{"number", number},       {"firstName", "Begleitung"}, {"lastName", QString::number(number)},
                       {"checkedIn", false},     {"checkedOut", false},       {"presentDates", QJsonArray()},
                       {"hasChanges", false},    {"visible", true},           {"email", "begleitung@mail.example"},
                       {"company", "Bench GmbH"}, {"salutation", "Frau"}};
}

// A registration of three persons, nobody checked in, in the event with
// name badges; every scan of it sends one check-in request for all three.
inline QString putFreshVisitor(DemoServer &server, const QString &id)
{
    server.putVisitor(QJsonObject{{"visitorId", id},
                                  {"firstName", "Bench"},
                                  {"lastName", "Gast " + id},
                                  {"email", id + "@mail.example"},
                                  {"status", "CONFIRMED"},
                                  {"internalNote", "Platz in Reihe 3"},
                                  {"visitorCount", 3},
                                  {"checkinCount", 0},
                                  {"checkoutCount", 0},
                                  {"canPrintLabels", true},
                                  {"mainGuestCheckedIn", false},
                                  {"mainGuestCheckedOut", false},
                                  {"mainGuestPresentDates", QJsonArray()},
                                  {"eventTotal", 500},
                                  {"eventSumAppearedVisitor", 0},
                                  {"ticketId", "t-standard"},
                                  {"escortPersons", QJsonArray{escort(0), escort(1)}}},
                      SeedData::mainEventId);
    return server.baseUrl() + QStringLiteral("checkin/") + id + QStringLiteral("?type=main");
}

inline QCoro::Task<> bareRoundTrips(QString lookupUrl, QString checkInOutUrl, HttpHeaders headers, QByteArray lookupBody,
                             QByteArray checkInOutBody)
{
    const HttpReply lookup = co_await HttpClient::post(lookupUrl, headers, lookupBody);
    const HttpReply checkIn = co_await HttpClient::post(checkInOutUrl, headers, checkInOutBody);
    if (lookup.status != 200 || checkIn.status != 200)
        qFatal("bare round trip failed: %d %d", lookup.status, checkIn.status);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1))];
}

// Runs the event loop until the condition holds, checking after every
// event, so that the moment it turns true is seen at once.
template<typename Condition>
void spinUntil(Condition condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline void spinFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The navigation bar of the window's top route, or null.
inline CustomNavbar *topNavbar(VantoraScanner &window)
{
    NavigationStack *stack = window.router() ? window.router()->navigationStack() : nullptr;
    Route *top = stack ? stack->topRoute() : nullptr;
    return top ? qobject_cast<CustomNavbar *>(top->view()) : nullptr;
}

// The screen of the window's top route when it is a `Page`, or null.
template<typename Page>
Page *topPage(VantoraScanner &window)
{
    CustomNavbar *navbar = topNavbar(window);
    return navbar ? qobject_cast<Page *>(navbar->page()) : nullptr;
}

// Keeps the log's console copy out of the way while measuring; the log file
// is still written, as in the application.
class ConsoleSilencer
{
public:
    ConsoleSilencer()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
    ~ConsoleSilencer()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved = -1;
};


// Watches the machine rather than the app: one thread pinned to each CPU
// sleeps 1 ms at a time and notes each time it woke more than 2 ms late. Where
// the system lets it, the threads run at real-time priority, so that no thread
// of the app can hold them up: a late wake-up then means that the CPU itself
// was taken away (by the host of a virtual machine, or by the kernel), and a
// scan slow at that moment was slowed by the machine, not by the app.
class MachineStallWatch
{
public:
    using Clock = std::chrono::steady_clock;

    MachineStallWatch()
    {
        const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
        std::latch ready(cpus);
        for (unsigned cpu = 0; cpu < cpus; ++cpu) {
            m_threads.emplace_back([this, cpu, &ready] {
                cpu_set_t only;
                CPU_ZERO(&only);
                CPU_SET(cpu, &only);
                pthread_setaffinity_np(pthread_self(), sizeof only, &only);
                const sched_param realTime {.sched_priority = sched_get_priority_min(SCHED_FIFO)};
                if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) != 0)
                    m_allRealTime = false;
                ready.count_down();
                watch();
            });
        }
        ready.wait();
    }
    ~MachineStallWatch()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // Whether every watching thread got real-time priority (root, or a
    // real-time limit for the user); without it, the app's own threads can
    // make them late too.
    bool realTime() const { return m_allRealTime; }

    // The longest late wake-up that overlaps [from, to], in ms (0 if none).
    double worstStallMs(Clock::time_point from, Clock::time_point to) const
    {
        std::lock_guard lock(m_mutex);
        double worst = 0;
        for (const Stall &stall : m_stalls) {
            if (stall.end >= from && stall.start <= to)
                worst = std::max(worst, stall.lateMs);
        }
        return worst;
    }

private:
    struct Stall
    {
        Clock::time_point start;
        Clock::time_point end;
        double lateMs;
    };

    void watch()
    {
        while (!m_stop) {
            const Clock::time_point before = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const Clock::time_point after = Clock::now();
            const double lateMs = std::chrono::duration<double, std::milli>(after - before).count() - 1.0;
            if (lateMs > 2.0) {
                std::lock_guard lock(m_mutex);
                m_stalls.push_back({before, after, lateMs});
            }
        }
    }

    mutable std::mutex m_mutex;
    std::vector<Stall> m_stalls;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_allRealTime {true};
    std::vector<std::thread> m_threads;
};

// Runs a stand-in server on a thread of its own for as long as this object
// lives, as a real server answers beside the app and not in its UI thread:
// there its work would wait for every repaint of the window, and the window
// for its work. Switches and data are reached through run().
class ServerThread
{
public:
    explicit ServerThread(DemoServer &server)
        : m_server(server)
        , m_home(server.thread())
    {
        m_thread.start();
        server.moveToThread(&m_thread);
    }
    ~ServerThread()
    {
        // Back home before the owner deletes it there.
        run([this] { m_server.moveToThread(m_home); });
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Calls `work` on the server's thread and returns when it is done.
    template<typename Work>
    void run(Work work)
    {
        QMetaObject::invokeMethod(&m_server, std::move(work), Qt::BlockingQueuedConnection);
    }

private:
    DemoServer &m_server;
    QThread *m_home;
    QThread m_thread;
};

} // namespace Bench
