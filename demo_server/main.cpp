// vantora-demo-server: the stand-in event server for the demo.
#include "demo_server.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    // QPdfWriter needs a QGuiApplication; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vantora-demo-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The stand-in event server of vantora-checkin, on 127.0.0.1 with German sample data.\n"
        "The first line on standard output is the base URL, e.g. http://127.0.0.1:8080/.\n"
        "With --list-tickets it prints the ticket texts (one per line: text, a tab, the guest's name)\n"
        "after that line and keeps serving; add --exit to stop right after printing them."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (default 0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data file instead of the bundled seed.json."),
                                  QStringLiteral("FILE"));
    QCommandLineOption listOption(QStringLiteral("list-tickets"), QStringLiteral("Print the ticket texts."));
    QCommandLineOption exitOption(QStringLiteral("exit"), QStringLiteral("With --list-tickets: exit after printing."));
    parser.addOptions({portOption, dataOption, listOption, exitOption});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "vantora-demo-server: invalid port %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    DemoServer server;
    if (parser.isSet(dataOption) && !server.loadData(parser.value(dataOption)))
        return 2;
    server.addLargeEvent();
    if (!server.start(quint16(port))) {
        std::fprintf(stderr, "vantora-demo-server: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }

    QTextStream out(stdout);
    out << server.baseUrl() << Qt::endl;
    if (parser.isSet(listOption)) {
        for (const auto &[text, name] : server.ticketTextsWithNames())
            out << text << '\t' << name << '\n';
        out.flush();
        if (parser.isSet(exitOption))
            return 0;
    }
    return app.exec();
}
