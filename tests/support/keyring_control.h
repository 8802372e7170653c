#pragma once

#include "entities/auth_token.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Control over the gnome-keyring that tests/support/run-test starts for a
// test named *_keychain, on the test's private session bus.
namespace KeyringControl {

// A sign-in named `name`: its tokens read "<name>-access" and "<name>-refresh".
AuthToken signIn(const QString &name, qint64 expiryMs);

// Stops the keyring. The bus then starts a locked one at the next call, and
// its unlock prompt fails without a display, as a cancelled or failed prompt
// does on a desktop. (libsecret keeps its session with the stopped keyring,
// so run this once per test process.)
void stopKeyring();
// Starts an unlocked keyring again with the test password.
void startUnlockedKeyring();

// What the Secret Service holds for a service name (secret-tool's listing).
QByteArray storedEntries(const QString &service);

// How many lines of the day's log file contain `text`.
int logLinesContaining(const QString &text);

} // namespace KeyringControl

// Watches the calls made to the Secret Service's own interfaces (dbus-monitor
// on the private bus).
class SecretServiceCalls
{
public:
    SecretServiceCalls();
    ~SecretServiceCalls();

    // The members ("Service.OpenSession", "Prompt.Prompt", ...) called since
    // the last time. A marker call passes the bus after everything sent so
    // far, so once it shows, all earlier calls have shown too.
    QStringList take();

private:
    QProcess m_monitor;
    QString m_output;
    int m_markers = 0;
};
