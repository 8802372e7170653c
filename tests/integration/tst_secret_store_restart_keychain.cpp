// Runs against a real Secret Service (tests/support/run-test starts an
// unlocked gnome-keyring for every test named *_keychain) that stops in the middle of a run.
#include "app_fixture.h"
#include "keyring_control.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/secret_store.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "test_main.h"

#include <QTest>

using namespace KeyringControl;

class TestSecretStoreRestartKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppFixture::resetAllWithKeychain(); }

    void logoutRemovesEntriesAfterTheStoreFailed();
};

void TestSecretStoreRestartKeychain::logoutRemovesEntriesAfterTheStoreFailed()
{
    auto &tokens = locate<AuthTokenService>();
    Async::waitFor(tokens.saveAuthToken(signIn(QStringLiteral("first"), 1'900'000'000'000)));
    QVERIFY(storedEntries(QStringLiteral("vantora-checkin")).contains("first-access"));

    // The second sign-in cannot reach the store and lives in memory only ...
    stopKeyring();
    Async::waitFor(tokens.saveAuthToken(signIn(QStringLiteral("second"), 1'900'000'500'000)));
    QVERIFY(!SecretStore::instance().credentialStoreAvailable());
    QCOMPARE(Async::waitFor(tokens.getAuthToken()).accessToken, QStringLiteral("second-access"));

    // ... and the logout, with the store back, still removes the first one.
    startUnlockedKeyring();
    Async::waitFor(locate<AuthService>().clearAuthTokenFromLocalStorage());
    QCOMPARE(Async::waitFor(tokens.getAuthToken()), AuthToken());
    const QByteArray left = storedEntries(QStringLiteral("vantora-checkin"));
    QVERIFY2(!left.contains("access"), left.constData());
}

VANTORA_TEST_GUILESS_MAIN(TestSecretStoreRestartKeychain)
#include "tst_secret_store_restart_keychain.moc"
