// vantora-demo-server: the stand-in event server for the demo.
#include "demo_server.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A base URL given on the command line: http or https with a host, and a
// trailing "/" so that paths can be appended as they stand.
std::optional<QString> normalizedBaseUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"http" && url.scheme() != u"https")
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    QString base = url.toString();
    // Ticket texts append "checkin/" directly, so a base ending in "/demo" has to become "/demo/",
    // or the two would run together as "/democheckin/".
    if (!base.endsWith(u'/'))
        base += u'/';
    return base;
}

void printTickets(QTextStream &out, const QList<QPair<QString, QString>> &tickets)
{
    for (const auto &[text, name] : tickets)
        out << text << '\t' << name << '\n';
    // A newline character alone does not flush a QTextStream. Without this, a reader on a pipe
    // could wait for the listing for as long as the server keeps serving.
    out.flush();
}

// A number of seconds given on the command line (fractions allowed), in
// milliseconds.
std::optional<int> parseSeconds(const QString &text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds * 1000 > INT_MAX)
        return std::nullopt;
    return int(std::lround(seconds * 1000));
}

// SIGUSR1 reaches the event loop through a socket pair: the handler only
// writes a byte to one end (write() is async-signal-safe), and a
// QSocketNotifier on the other end calls onSignal once per byte.
int toggleSignalPair[2] = {-1, -1};

void onToggleSignal(int)
{
    // The signal can arrive between a failing call in the main program and its look at errno, so
    // the handler puts back the value it found.
    const int savedErrno = errno;
    const char byte = 1;
    // Both ends are non-blocking, so with a full buffer the write fails and the byte is dropped
    // instead of the handler hanging. Nothing useful can be done about that here, so the result is
    // ignored.
    [[maybe_unused]] const ssize_t written = ::write(toggleSignalPair[0], &byte, 1);
    errno = savedErrno;
}

// Creates the socket pair, listens on its reading end and installs the handler last, so that the
// handler finds a valid descriptor. The pair is a global, so one watch per process is the limit.
// On false, errno holds the reason, which main() prints. `context` owns the notifier and must live
// as long as signals are to be handled.
bool watchToggleSignal(QObject *context, std::function<void()> onSignal)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, toggleSignalPair) != 0)
        return false;
    auto *notifier = new QSocketNotifier(toggleSignalPair[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onSignal = std::move(onSignal)] {
        char bytes[16];
        ssize_t count = 0;
        // Reads until the non-blocking socket is empty, as several signals may have come before
        // the event loop got here. Each byte counts: two waiting bytes toggle twice and end where
        // they started.
        while ((count = ::read(toggleSignalPair[1], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i)
                onSignal();
        }
    });
    struct sigaction action = {};
    action.sa_handler = onToggleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGUSR1, &action, nullptr) == 0;
}

} // namespace

// Checks what the user passed before the server listens, then either prints a listing for another
// server or serves from the event loop. Exit code 2 stands for unusable arguments or data, 1 for a
// server that cannot listen or cannot watch the signal.
int main(int argc, char *argv[])
{
    // QPdfWriter needs a QGuiApplication; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantora-demo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The stand-in event server of vantora-checkin, on 127.0.0.1 with German sample data.\n"
                       "The first line on standard output is the base URL, e.g. http://127.0.0.1:8080/.\n"
                       "With --list-tickets it prints the ticket texts (one per line: text, a tab, the guest's name)\n"
                       "after that line and keeps serving; add --exit to stop right after printing them.\n"
                       "With --list-tickets --exit --base-url URL it starts no server and prints the texts of the\n"
                       "server that runs at URL (for example the demo's), with URL as the first line.\n"
                       "\n"
                       "The server can become unreachable, as if its uplink dropped: new connections are refused and\n"
                       "open ones closed, until it listens again on the same port with all its data kept.\n"
                       "--offline-after makes it unreachable that many seconds after the start, and --offline-for\n"
                       "brings it back after that long (without it, it stays away until the signal below).\n"
                       "The signal SIGUSR1 toggles reachability at any time (kill -USR1 PID, or\n"
                       "pkill -USR1 -f vantora-demo-server) and cancels what the two options still had planned.\n"
                       "Each change prints a line on standard error: \"vantora-demo-server: unreachable\" or\n"
                       "\"vantora-demo-server: reachable again\"."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (default 0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data file instead of the bundled seed.json."),
                                  QStringLiteral("FILE"));
    QCommandLineOption listOption(QStringLiteral("list-tickets"), QStringLiteral("Print the ticket texts."));
    QCommandLineOption exitOption(QStringLiteral("exit"), QStringLiteral("With --list-tickets: exit after printing."));
    QCommandLineOption baseUrlOption(
        QStringLiteral("base-url"),
        QStringLiteral("With --list-tickets --exit: the base URL of the running server the texts are for."),
        QStringLiteral("URL"));
    QCommandLineOption offlineAfterOption(
        QStringLiteral("offline-after"),
        QStringLiteral("Become unreachable SECONDS after the start (fractions allowed)."), QStringLiteral("SECONDS"));
    QCommandLineOption offlineForOption(
        QStringLiteral("offline-for"),
        QStringLiteral("With --offline-after: be reachable again after SECONDS (default: only on SIGUSR1)."),
        QStringLiteral("SECONDS"));
    QCommandLineOption tokenLifetimeOption(
        QStringLiteral("token-lifetime"),
        QStringLiteral("The lifetime the token endpoint announces (\"expires_in\", default 43199), as of OAuth "
                       "servers that issue short-lived access tokens."),
        QStringLiteral("SECONDS"));
    QCommandLineOption noRefreshOption(QStringLiteral("no-refresh-tokens"),
                                       QStringLiteral("Sign-ins come without a refresh token."));
    parser.addOptions({portOption, dataOption, listOption, exitOption, baseUrlOption, offlineAfterOption,
                       offlineForOption, tokenLifetimeOption, noRefreshOption});
    // Ends the program itself on --help and on unknown options, so the code below sees only known
    // ones.
    parser.process(app);

    // toUInt() returns 0 for unreadable text, and 0 is also the valid "any free port", so only the
    // flag tells them apart. The range check matters for the cast to quint16 further down, which
    // would turn 70000 into 4464.
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "vantora-demo-server: invalid port %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    // Optionals, because 0 is a valid number of seconds: "--offline-after 0" goes away as soon as
    // the event loop runs, while an unset option plans nothing.
    std::optional<int> offlineAfter;
    std::optional<int> offlineFor;
    for (const auto &[option, value] :
         {std::pair {&offlineAfterOption, &offlineAfter}, std::pair {&offlineForOption, &offlineFor}}) {
        if (!parser.isSet(*option))
            continue;
        *value = parseSeconds(parser.value(*option));
        if (!value->has_value()) {
            std::fprintf(stderr, "vantora-demo-server: invalid --%s %s (seconds, 0 or more)\n",
                         qPrintable(option->names().constFirst()), qPrintable(parser.value(*option)));
            return 2;
        }
    }
    if (offlineFor && !offlineAfter) {
        std::fprintf(stderr, "vantora-demo-server: --offline-for needs --offline-after\n");
        return 2;
    }
    std::optional<QString> listedBase;
    if (parser.isSet(baseUrlOption)) {
        // A serving server answers at its own address only; another base
        // makes sense for a listing that stops right away.
        if (!parser.isSet(listOption) || !parser.isSet(exitOption)) {
            std::fprintf(stderr, "vantora-demo-server: --base-url needs --list-tickets --exit\n");
            return 2;
        }
        listedBase = normalizedBaseUrl(parser.value(baseUrlOption));
        if (!listedBase) {
            std::fprintf(stderr, "vantora-demo-server: invalid base URL %s (http or https, with a host)\n",
                         qPrintable(parser.value(baseUrlOption)));
            return 2;
        }
    }

    DemoServer server;
    if (parser.isSet(dataOption) && !server.loadData(parser.value(dataOption)))
        return 2;
    if (parser.isSet(tokenLifetimeOption)) {
        bool lifetimeOk = false;
        const qint64 lifetime = parser.value(tokenLifetimeOption).toLongLong(&lifetimeOk);
        if (!lifetimeOk || lifetime < 1) {
            std::fprintf(stderr, "vantora-demo-server: invalid --token-lifetime %s (seconds, 1 or more)\n",
                         qPrintable(parser.value(tokenLifetimeOption)));
            return 2;
        }
        server.setTokenLifetime(lifetime);
    }
    server.setIssuesRefreshTokens(!parser.isSet(noRefreshOption));
    QTextStream out(stdout);
    // Returns before start(), so no port is taken, and the texts carry the given base instead of
    // this server's own.
    if (listedBase) {
        out << *listedBase << Qt::endl;
        printTickets(out, server.ticketTextsWithNames(*listedBase));
        return 0;
    }

    server.addLargeEvent();
    if (!server.start(quint16(port))) {
        std::fprintf(stderr, "vantora-demo-server: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }

    // Reachability: each change one line on standard error, as standard
    // output belongs to the base URL and the listing.
    auto changeReachability = [&server](bool reachable) {
        if (server.isReachable() == reachable || !server.setReachable(reachable))
            return; // unchanged, or the server has said why it could not listen
        std::fprintf(stderr,
                     reachable ? "vantora-demo-server: reachable again\n" : "vantora-demo-server: unreachable\n");
        std::fflush(stderr);
    };
    // What --offline-after and --offline-for plan: going away, then maybe
    // coming back.
    QTimer plan;
    plan.setSingleShot(true);
    bool returnPlanned = false;
    // One timer serves both steps. With --offline-after 5 --offline-for 10 the first timeout makes
    // the server unreachable at 5 s, sets the flag and starts the timer with 10000; the second
    // finds the flag and brings the server back at 15 s. The captures by reference hold because
    // main() stays in app.exec() while the timer can fire.
    QObject::connect(&plan, &QTimer::timeout, &app, [&] {
        if (returnPlanned) {
            changeReachability(true);
            return;
        }
        changeReachability(false);
        if (offlineFor) {
            returnPlanned = true;
            plan.start(*offlineFor);
        }
    });
    // Installed before the base URL is printed: whoever reads that line may
    // send the signal right away (its default action would end the process).
    if (!watchToggleSignal(&app, [&] {
            // Stopping first makes the signal final: a departure or return still planned would
            // otherwise undo it later. The toggle goes by the server's actual state, so it also
            // works after a plan has run.
            plan.stop();
            changeReachability(!server.isReachable());
        })) {
        std::fprintf(stderr, "vantora-demo-server: cannot watch SIGUSR1: %s\n", std::strerror(errno));
        return 1;
    }

    // Qt::endl flushes, so a program waiting on the pipe gets the address at once. The URL carries
    // the port really taken, which with --port 0 is known only after start().
    out << server.baseUrl() << Qt::endl;
    if (offlineAfter)
        plan.start(*offlineAfter);
    if (parser.isSet(listOption)) {
        printTickets(out, server.ticketTextsWithNames());
        if (parser.isSet(exitOption))
            return 0;
    }
    return app.exec();
}
