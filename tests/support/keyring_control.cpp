/*
 * Controls the desktop keyring for tests and observes how it is used. The daemon is stopped and
 * started through its process and its name on the session bus, each time waiting until the bus
 * shows the change. Calls are read from a monitor process, and a numbered ping marks the point up
 * to which its output is complete.
 */
#include "keyring_control.h"

#include "logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTest>

#include <csignal>

namespace {
const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
// Ends with the dot, so that what follows it in a monitor line begins with the short interface
// name.
const QString kSecretInterfaces = QStringLiteral("interface=org.freedesktop.Secret.");
} // namespace

namespace KeyringControl {

// The tokens depend on the name alone: "a" gives "a-access" and "a-refresh". The lifetime is a
// fixed value and is not derived from expiryMs.
AuthToken signIn(const QString &name, qint64 expiryMs)
{
    AuthToken token;
    token.accessToken = name + QStringLiteral("-access");
    token.refreshToken = name + QStringLiteral("-refresh");
    token.expiresIn = 43199;
    token.expirationDate = QDateTime::fromMSecsSinceEpoch(expiryMs);
    return token;
}

void stopKeyring()
{
    auto *bus = QDBusConnection::sessionBus().interface();
    const uint pid = bus->servicePid(kSecretService).value();
    // A failed check leaves only this function; the calling test runs on with the failure
    // recorded.
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    // The signal only asks the daemon to end, so the loss of its bus name is awaited.
    QTRY_VERIFY(!bus->isServiceRegistered(kSecretService).value());
}

void startUnlockedKeyring()
{
    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--replace"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    QVERIFY(daemon.waitForStarted());
    daemon.write("vantora-test");
    // The password is read from standard input, and closing the channel marks its end.
    daemon.closeWriteChannel();
    QVERIFY(daemon.waitForFinished());
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecretService).value());
}

QByteArray storedEntries(const QString &service)
{
    QProcess search;
    search.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), service});
    search.waitForFinished();
    // Both streams are joined, so that an entry is found whichever of them the tool writes it to.
    return search.readAllStandardOutput() + search.readAllStandardError();
}

int logLinesContaining(const QString &text)
{
    QFile logFile(Logging::logFilePath());
    // Tells an unreadable log (-1) from one without the text (0).
    if (!logFile.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromUtf8(logFile.readAll()).count(text));
}

} // namespace KeyringControl

SecretServiceCalls::SecretServiceCalls()
{
    // The namespace covers this path and everything below it, and so the marker paths of take()
    // too.
    m_monitor.start(QStringLiteral("dbus-monitor"),
                    {QStringLiteral("--session"),
                     QStringLiteral("type='method_call',path_namespace='/org/freedesktop/secrets'")});
    m_monitor.waitForStarted();
}

SecretServiceCalls::~SecretServiceCalls()
{
    m_monitor.kill();
    m_monitor.waitForFinished();
}

QStringList SecretServiceCalls::take()
{
    const QString marker = QStringLiteral("/org/freedesktop/secrets/marker%1").arg(++m_markers);
    // The semicolon closes the path, so that marker1 is not found in marker10.
    const QString markerPath = QStringLiteral("path=") + marker + QLatin1Char(';');
    // The monitor may not be listening yet when the first ping goes out, so it is repeated. With
    // waits of up to 20 ms, 500 attempts give about ten seconds.
    for (int attempt = 0; attempt < 500 && !m_output.contains(markerPath); ++attempt) {
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), marker, QStringLiteral("org.freedesktop.DBus.Peer"),
            QStringLiteral("Ping")));
        m_monitor.waitForReadyRead(20);
        m_output += QString::fromUtf8(m_monitor.readAllStandardOutput());
    }
    QStringList calls;
    // An entry that is no call makes a comparison fail, where an empty list could pass for "no
    // calls".
    if (!m_output.contains(markerPath))
        calls << QStringLiteral("(the monitor lost track)");
    for (const QString &line : m_output.split(QLatin1Char('\n'))) {
        // Property reads that GDBus makes by itself when the keyring changes
        // hands are no use of the store.
        const qsizetype at = line.indexOf(kSecretInterfaces);
        // "interface=org.freedesktop.Secret.Service; member=OpenSession" becomes
        // "Service.OpenSession". The pings use another interface and are left out.
        if (line.startsWith(QStringLiteral("method call")) && at >= 0)
            calls << line.mid(at + kSecretInterfaces.size()).replace(QStringLiteral("; member="), QStringLiteral("."));
    }
    m_output.clear();
    return calls;
}
