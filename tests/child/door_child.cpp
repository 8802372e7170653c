// A door in a process of its own, for the crash tests: signs in with the
// tokens it is given, keeps the offline list of the server at the given
// address, and scans every line of its standard input as a ticket. For each
// outcome it prints one line, "outcome <kind> <visitor id> <offline|online>",
// after the outcome is stored and shown; the line "send" sends its queue,
// the line "refresh" fetches its list. It prints "ready" once its list is
// there, "refreshed" when a fetch of it has ended, and "reachable" or
// "unreachable" whenever its calls find the server back or gone. The test
// kills it whenever it likes.
#include "entities/auth_token.h"
#include "entities/sign_in_account.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "services/auth_token_service.h"
#include "services/door_session.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "services/service_reachability.h"

#include <QApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr, "usage: door_child BASE_URL EMAIL ACCESS_TOKEN REFRESH_TOKEN [PROBE_MS]\n");
        return 2;
    }
    const QString baseUrl = args.at(1);
    SecretStore::useMemoryOnlyForTests();
    setupLocator();
    PreferencesStore::instance().setString(QStringLiteral("current_domain"), baseUrl);
    PreferencesStore::instance().setString(QStringLiteral("scanner_checkin_mode"),
                                           QStringLiteral("CheckinMode.checkIn"));
    PreferencesStore::instance().setString(QStringLiteral("scanner_escort_checkin_mode"),
                                           QStringLiteral("EscortCheckinMode.mainGuestOnly"));
    PreferencesStore::instance().setString(QStringLiteral("scanner_print_mode"), QStringLiteral("PrintMode.Manual"));
    AuthToken token;
    token.accessToken = args.at(3);
    token.refreshToken = args.at(4);
    token.expiresIn = 43200;
    token.expirationDate = QDateTime::currentDateTime().addSecs(43200);
    AuthTokenService tokens;
    tokens.saveSignInAccount({args.at(2), SignInAccount::originOf(baseUrl)});
    Async::waitFor(tokens.saveAuthToken(token));
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    OfflineDoor::setIntervalsForTests(60 * 60 * 1000, args.size() == 6 ? args.at(5).toInt() : 200);

    DoorSession &session = locate<DoorSession>();
    OfflineDoor &offline = locate<OfflineDoor>();
    QObject::connect(&offline, &OfflineDoor::listChanged, &app, [&offline] {
        static bool announced = false;
        if (!announced && !offline.events().isEmpty() && !offline.isRefreshing()) {
            announced = true;
            say(QStringLiteral("ready"));
        }
    });
    QObject::connect(&offline, &OfflineDoor::refreshingChanged, &app, [&offline] {
        if (!offline.isRefreshing())
            say(QStringLiteral("refreshed"));
    });
    QObject::connect(&ServiceReachability::instance(), &ServiceReachability::reachabilityChanged, &app,
                     [](bool reachable) { say(reachable ? QStringLiteral("reachable") : QStringLiteral("unreachable")); });
    quint64 lastSerial = 0;
    QObject::connect(&session, &DoorSession::panelChanged, &app, [&session, &lastSerial] {
        const DoorPanel &panel = session.panel();
        if (panel.kind == DoorPanel::Kind::Idle || panel.kind == DoorPanel::Kind::Checking || !panel.result
            || panel.serial == lastSerial)
            return;
        lastSerial = panel.serial;
        say(QStringLiteral("outcome %1 %2 %3")
                .arg(int(panel.kind))
                .arg(panel.result->visitorId.isEmpty() ? QStringLiteral("-") : panel.result->visitorId)
                .arg(panel.result->decidedOffline ? QStringLiteral("offline") : QStringLiteral("online")));
        // Ready for the next ticket at once.
        QTimer::singleShot(0, &session, [&session] { session.acknowledge(); });
    });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line == QLatin1String("send"))
                Async::startDetached(offline.sendQueue(), QStringLiteral("door_child send"));
            else if (line == QLatin1String("refresh"))
                Async::startDetached(offline.refreshList(), QStringLiteral("door_child refresh"));
            else if (!line.isEmpty())
                session.submit(line);
        }
    });
    return app.exec();
}
