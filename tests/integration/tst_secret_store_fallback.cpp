// The credential store cannot be reached: this process's session bus address
// points nowhere, so every keychain job fails.
#include "app_fixture.h"
#include "locator.h"
#include "logging.h"
#include "platform/async.h"
#include "platform/secret_store.h"
#include "services/auth_token_service.h"

#include <QFile>
#include <QTest>

// Checks what becomes of a sign-in when the credential store can't be reached: the token stays
// usable in memory, a single warning is logged, and neither the log nor the preferences file holds
// the token text. The main function breaks the bus address before anything else, and the test then
// saves, reads back, inspects both files and finally simulates a restart.
class TestSecretStoreFallback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppFixture::resetAllWithKeychain(); }

    void keepsTokenInMemoryOnlyAndWarnsOnce();
};

void TestSecretStoreFallback::keepsTokenInMemoryOnlyAndWarnsOnce()
{
    auto &tokens = locate<AuthTokenService>();
    AuthToken token;
    token.accessToken = QStringLiteral("memory-access");
    token.refreshToken = QStringLiteral("memory-refresh");
    token.expiresIn = 43199;
    token.expirationDate = QDateTime::fromMSecsSinceEpoch(1'900'000'000'000);
    Async::waitFor(tokens.saveAuthToken(token));
    QVERIFY(!SecretStore::instance().credentialStoreAvailable());

    // Still signed in for this run ...
    QCOMPARE(Async::waitFor(tokens.getAuthToken()).accessToken, QStringLiteral("memory-access"));
    // A second failing save, so that a warning repeated per attempt would raise the count below to
    // 2.
    Async::waitFor(tokens.saveAuthToken(token));

    // ... with one warning, and nothing in clear on disk.
    QFile logFile(Logging::logFilePath());
    QTRY_VERIFY(logFile.exists());
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(logFile.readAll());
    QCOMPARE(log.count(QStringLiteral("[INFO]: [SecretStore]: Credential store not available")), 1);
    QVERIFY(!log.contains(QStringLiteral("memory-access")));
    QFile preferences(AppFixture::preferencesFile());
    QVERIFY(preferences.open(QIODevice::ReadOnly));
    QVERIFY(!preferences.readAll().contains("memory-"));

    // The next run starts signed out.
    SecretStore::resetForTests();
    // Store and service are both new here, so a token held only in memory is gone.
    QCOMPARE(Async::waitFor(AuthTokenService().getAuthToken()).accessToken, QString());
}

int main(int argc, char *argv[])
{
    // Set before the application object exists, so that no connection to the real session bus can
    // be opened first.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantora-test-bus");
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestSecretStoreFallback test;
        status = QTest::qExec(&test, argc, argv);
    }
    // Runs after the test object is destroyed but while the application object still exists.
    Async::shutdown();
    return status;
}

#include "tst_secret_store_fallback.moc"
