// vantora-demo-server: the stand-in event server for the demo.
#include "demo_server.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>
#include <QUrl>

#include <cstdio>
#include <optional>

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
    if (!base.endsWith(u'/'))
        base += u'/';
    return base;
}

void printTickets(QTextStream &out, const QList<QPair<QString, QString>> &tickets)
{
    for (const auto &[text, name] : tickets)
        out << text << '\t' << name << '\n';
    out.flush();
}

} // namespace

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
                       "server that runs at URL (for example the demo's), with URL as the first line."));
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
    parser.addOptions({portOption, dataOption, listOption, exitOption, baseUrlOption});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "vantora-demo-server: invalid port %s\n", qPrintable(parser.value(portOption)));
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
    QTextStream out(stdout);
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

    out << server.baseUrl() << Qt::endl;
    if (parser.isSet(listOption)) {
        printTickets(out, server.ticketTextsWithNames());
        if (parser.isSet(exitOption))
            return 0;
    }
    return app.exec();
}
