// Runs against a real Secret Service (tests/support/run-test starts an
// unlocked gnome-keyring for every test named *_keychain) that can only be unlocked through a prompt, which fails.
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

class TestSecretStorePromptKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppFixture::resetAllWithKeychain(); }

    void failedPromptIsNotRepeated();
};

void TestSecretStorePromptKeychain::failedPromptIsNotRepeated()
{
    auto &tokens = locate<AuthTokenService>();
    stopKeyring();
    SecretServiceCalls calls;
    QCOMPARE(calls.take(), QStringList());

    // The sign-in: one prompt, which fails; the sign-in holds for this run.
    Async::waitFor(tokens.saveAuthToken(signIn(QStringLiteral("first"), 1'900'000'000'000)));
    const QStringList signInCalls = calls.take();
    QVERIFY2(signInCalls.count(QStringLiteral("Prompt.Prompt")) == 1, qPrintable(signInCalls.join(QLatin1Char(' '))));
    QVERIFY(!SecretStore::instance().credentialStoreAvailable());

    // Scanning reads the token from memory and never asks the store.
    for (int scan = 0; scan < 3; ++scan)
        QCOMPARE(Async::waitFor(tokens.getAuthToken()).accessToken, QStringLiteral("first-access"));
    QCOMPARE(calls.take(), QStringList());

    // A later sign-in of the same run does not ask again, even where the
    // store would answer now.
    startUnlockedKeyring();
    Async::waitFor(tokens.saveAuthToken(signIn(QStringLiteral("second"), 1'900'000'500'000)));
    QCOMPARE(calls.take(), QStringList());
    QCOMPARE(Async::waitFor(tokens.getAuthToken()).accessToken, QStringLiteral("second-access"));
    QVERIFY(!storedEntries(QStringLiteral("vantora-checkin")).contains("second-access"));

    QTRY_COMPARE(logLinesContaining(QStringLiteral("Credential store not available")), 1);
}

VANTORA_TEST_GUILESS_MAIN(TestSecretStorePromptKeychain)
#include "tst_secret_store_prompt_keychain.moc"
