// Runs against a real Secret Service: tests/support/run-test starts an
// unlocked gnome-keyring on a private session bus for every test whose name
// ends in _keychain.
#include "app_fixture.h"
#include "keyring_control.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "test_main.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace KeyringControl;

class TestSecretStoreKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppFixture::resetAllWithKeychain(); }

    void writtenSecretSurvivesANewProcessView();
    void removedSecretIsGoneFromTheCredentialStore();
    void tokenLivesInCredentialStoreNotInPreferencesFile();
    void tokenOfAnEarlierSignInNeverCounts();
    void demoKeepsItsSignInsApart();
    void eachJobIsOpenUntilItEnds();

    void cleanup() { qunsetenv("VANTORA_CREDENTIAL_SERVICE"); }
};

void TestSecretStoreKeychain::writtenSecretSurvivesANewProcessView()
{
    Async::waitFor(SecretStore::instance().write(QStringLiteral("access_token"), QStringLiteral("sekret-ä-1")));
    QVERIFY(SecretStore::instance().credentialStoreAvailable());

    // A fresh store has no in-memory view: the value must come from the keyring.
    SecretStore::resetForTests();
    const auto read = Async::waitFor(SecretStore::instance().read(QStringLiteral("access_token")));
    QVERIFY(SecretStore::instance().credentialStoreAvailable());
    QCOMPARE(read, std::optional<QString>(QStringLiteral("sekret-ä-1")));
}

void TestSecretStoreKeychain::removedSecretIsGoneFromTheCredentialStore()
{
    Async::waitFor(SecretStore::instance().write(QStringLiteral("refresh_token"), QStringLiteral("r-1")));
    Async::waitFor(SecretStore::instance().remove(QStringLiteral("refresh_token")));
    SecretStore::resetForTests();
    const auto read = Async::waitFor(SecretStore::instance().read(QStringLiteral("refresh_token")));
    QVERIFY(SecretStore::instance().credentialStoreAvailable());
    QCOMPARE(read, std::optional<QString>());
}

void TestSecretStoreKeychain::tokenLivesInCredentialStoreNotInPreferencesFile()
{
    AuthToken token;
    token.accessToken = QStringLiteral("access-in-keyring");
    token.refreshToken = QStringLiteral("refresh-in-keyring");
    token.expiresIn = 43199;
    token.expirationDate = QDateTime::fromMSecsSinceEpoch(1'900'000'000'123);
    Async::waitFor(locate<AuthTokenService>().saveAuthToken(token));

    QFile preferences(AppFixture::preferencesFile());
    QVERIFY(preferences.open(QIODevice::ReadOnly));
    const QByteArray onDisk = preferences.readAll();
    QVERIFY(!onDisk.contains("access-in-keyring"));
    QVERIFY(!onDisk.contains("refresh-in-keyring"));
    QVERIFY(onDisk.contains("expires_in=43199"));

    SecretStore::resetForTests();
    PreferencesStore::resetForTests();
    const AuthToken read = Async::waitFor(AuthTokenService().getAuthToken());
    QCOMPARE(read.accessToken, token.accessToken);
    QCOMPARE(read.refreshToken, token.refreshToken);
    QCOMPARE(read.expirationDate.toMSecsSinceEpoch(), token.expirationDate.toMSecsSinceEpoch());
}

// A sign-in whose tokens did not reach the credential store, while its expiry
// did reach the preferences, must not lend that expiry to the tokens of the
// sign-in before it.
void TestSecretStoreKeychain::tokenOfAnEarlierSignInNeverCounts()
{
    Async::waitFor(locate<AuthTokenService>().saveAuthToken(signIn(QStringLiteral("first"), 1'900'000'000'000)));
    // What the second sign-in left behind: its expiry only.
    auto &preferences = PreferencesStore::instance();
    preferences.setInt(QStringLiteral("expires_in"), 86399);
    preferences.setInt(QStringLiteral("expiration_date"), 1'900'000'500'000);

    // The next run.
    SecretStore::resetForTests();
    PreferencesStore::resetForTests();
    const AuthToken read = Async::waitFor(AuthTokenService().getAuthToken());
    QCOMPARE(read.accessToken, QString());
    QCOMPARE(read.refreshToken, QString());
    QVERIFY(!AuthService().isLoggedIn(read, 1'800'000'000'000));
}

void TestSecretStoreKeychain::demoKeepsItsSignInsApart()
{
    qputenv("VANTORA_CREDENTIAL_SERVICE", "vantora-checkin-demo");
    SecretStore::resetForTests();
    Async::waitFor(locate<AuthTokenService>().saveAuthToken(signIn(QStringLiteral("demo"), 1'900'000'777'000)));
    QVERIFY(storedEntries(QStringLiteral("vantora-checkin-demo")).contains("demo-access"));
    QVERIFY(!storedEntries(QStringLiteral("vantora-checkin")).contains("demo-access"));

    // A run of the real installation does not see the demo's sign-in.
    qunsetenv("VANTORA_CREDENTIAL_SERVICE");
    SecretStore::resetForTests();
    QVERIFY(!Async::waitFor(AuthTokenService().getAuthToken()).accessToken.startsWith(QStringLiteral("demo")));
}

// The door takes no scan while a job is open (a prompt may have the keys):
// every real job says when it starts and when it ends.
void TestSecretStoreKeychain::eachJobIsOpenUntilItEnds()
{
    QSignalSpy open(&SecretStoreJobs::instance(), &SecretStoreJobs::openChanged);
    auto write = SecretStore::instance().write(QStringLiteral("sign_in"), QStringLiteral("s-1"));
    QTRY_COMPARE(open.size(), 1);
    QCOMPARE(open.at(0).at(0).toBool(), true);
    QVERIFY(SecretStoreJobs::instance().anyOpen());
    Async::waitFor(std::move(write));
    QCOMPARE(open.size(), 2);
    QCOMPARE(open.at(1).at(0).toBool(), false);
    QVERIFY(SecretStore::instance().credentialStoreAvailable());

    // A removal and a first read of a key ask the store as well.
    Async::waitFor(SecretStore::instance().remove(QStringLiteral("sign_in")));
    SecretStore::resetForTests();
    (void)Async::waitFor(SecretStore::instance().read(QStringLiteral("sign_in")));
    QCOMPARE(open.size(), 6);
    QVERIFY(!SecretStoreJobs::instance().anyOpen());
    // Read again from memory: no job.
    (void)Async::waitFor(SecretStore::instance().read(QStringLiteral("sign_in")));
    QCOMPARE(open.size(), 6);
}

VANTORA_TEST_GUILESS_MAIN(TestSecretStoreKeychain)
#include "tst_secret_store_keychain.moc"
