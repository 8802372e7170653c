/*
 * Checks how the server address and the sign-in token are kept in the preferences store, read back
 * and cleared, and when a token counts as signed in. The tests go through the domain, token and
 * login services and then look at the store, or at the file behind it, to confirm what was really
 * kept. They share that one store, so it is reset before every test and data row. The last test
 * breaks the file or its folder on purpose and follows one address change, one login and one
 * logout through the trouble.
 */
#include "app_fixture.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

// Qt Test carries row values in QVariant, so a type of our own needs this declaration before it
// can be a column.
Q_DECLARE_METATYPE(AuthToken)

enum class FileTrouble { StrayLine, OneFailedWrite, FolderNotWritable };
Q_DECLARE_METATYPE(FileTrouble)

namespace {

// Everything but the expiry is fixed, so rows built from this differ in the time left unless they
// change a field themselves.
AuthToken sampleToken(qint64 expiryMs)
{
    AuthToken token;
    token.accessToken = QStringLiteral("access");
    token.refreshToken = QStringLiteral("refresh");
    token.expiresIn = 43199;
    token.expirationDate = QDateTime::fromMSecsSinceEpoch(expiryMs);
    return token;
}

QString domain()
{
    return Async::waitFor(locate<DomainService>().getDomain());
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray preferencesOnDisk()
{
    QFile file(AppFixture::preferencesFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Nothing can be created below a regular file, not even by root (the tests
// run as root, where a folder without write permission is still writable).
void makeConfigurationFolderUnwritable()
{
    const QString folder = QFileInfo(AppFixture::preferencesFile()).absolutePath();
    // The folder has to go first, because a regular file is about to take over its very path.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
}

void makeConfigurationFolderWritable()
{
    const QString folder = QFileInfo(AppFixture::preferencesFile()).absolutePath();
    // The blocking file holds the folder's path, so mkpath can succeed only after it is removed.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkpath(folder));
}

void expectFailedWrite(const QString &key)
{
    // Call this before the write it belongs to. Each call covers one message, and Qt Test fails
    // the test if that message never comes, so it both permits the warning and demands it.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Preferences could not be saved to .*\\(key \"%1\"\\)")
                                                .arg(QRegularExpression::escape(key))));
}

} // namespace

class TestTokenStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function and again before each data row, so no row sees
    // what an earlier one stored.
    void init() { AppFixture::resetAll(); }

    void domainFallsBackToProduction_data();
    void domainFallsBackToProduction();
    void emptyDomainStoresNothing();
    void emptyStoreReadsAsNoToken();
    void tokenRoundTripsToTheMillisecond();
    void readRightAfterSaveSeesNewToken();
    void clearRemovesTokenButKeepsDomain();
    void validityRule_data();
    void validityRule();
    void eachWriteIsJudgedOnItsOwn_data();
    void eachWriteIsJudgedOnItsOwn();
};

void TestTokenStore::domainFallsBackToProduction_data()
{
    // The optional keeps two cases apart: a key that was never written and a key that holds empty
    // text.
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing stored") << std::optional<QString>() << DomainService::productionBaseUrl();
    QTest::newRow("empty text") << std::optional<QString>(QString()) << DomainService::productionBaseUrl();
    QTest::newRow("without trailing slash kept as typed")
        << std::optional<QString>(QStringLiteral("https://test.example")) << QStringLiteral("https://test.example");
}

void TestTokenStore::domainFallsBackToProduction()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, expected);
    // Written straight to the store, because setDomain ignores an empty address and could not set
    // up the empty text row.
    if (stored)
        PreferencesStore::instance().setString(QStringLiteral("current_domain"), *stored);
    QCOMPARE(domain(), expected);
    QVERIFY(DomainService::productionBaseUrl().startsWith(QStringLiteral("https://")));
    QVERIFY(DomainService::productionBaseUrl().endsWith(QLatin1Char('/')));
}

void TestTokenStore::emptyDomainStoresNothing()
{
    Async::waitFor(locate<DomainService>().setDomain(QStringLiteral("https://a.example/")));
    // The empty address must leave the earlier one in place, not remove it and fall back to
    // production.
    Async::waitFor(locate<DomainService>().setDomain(QString()));
    QCOMPARE(domain(), QStringLiteral("https://a.example/"));
}

void TestTokenStore::emptyStoreReadsAsNoToken()
{
    const AuthToken token = Async::waitFor(locate<AuthTokenService>().getAuthToken());
    QCOMPARE(token, AuthToken());
    // An absent expiry reads as -1, one millisecond before the epoch.
    QCOMPARE(token.expirationDate.toMSecsSinceEpoch(), -1);
    QVERIFY(!locate<AuthService>().isLoggedIn(token));
}

void TestTokenStore::tokenRoundTripsToTheMillisecond()
{
    // The odd 123 milliseconds would be lost if the expiry were kept in whole seconds.
    const AuthToken written = sampleToken(1'900'000'000'123);
    Async::waitFor(locate<AuthTokenService>().saveAuthToken(written));
    // A second instance reads the same store.
    const AuthToken read = Async::waitFor(AuthTokenService().getAuthToken());
    QCOMPARE(read, written);
    QCOMPARE(read.expirationDate.toMSecsSinceEpoch(), 1'900'000'000'123);
}

void TestTokenStore::readRightAfterSaveSeesNewToken()
{
    auto &tokens = locate<AuthTokenService>();
    // The save is started, not awaited, before the read begins.
    auto saving = tokens.saveAuthToken(sampleToken(1'900'000'000'000));
    // The read starts while the save may still be pending, so it passes only if the new token is
    // already visible by then. The save is awaited afterwards so that it does not run on into the
    // next test.
    const AuthToken read = Async::waitFor(tokens.getAuthToken());
    Async::waitFor(std::move(saving));
    QCOMPARE(read.accessToken, QStringLiteral("access"));
}

void TestTokenStore::clearRemovesTokenButKeepsDomain()
{
    Async::waitFor(locate<DomainService>().setDomain(QStringLiteral("https://kept.example/")));
    Async::waitFor(locate<AuthTokenService>().saveAuthToken(sampleToken(1'900'000'000'000)));
    Async::waitFor(locate<AuthService>().clearAuthTokenFromLocalStorage());
    QCOMPARE(Async::waitFor(locate<AuthTokenService>().getAuthToken()), AuthToken());
    QCOMPARE(domain(), QStringLiteral("https://kept.example/"));
    // The token comparison alone would not show a number left behind under its key, so the store
    // is asked directly.
    QVERIFY(!PreferencesStore::instance().getInt(QStringLiteral("expires_in")));
    QVERIFY(!PreferencesStore::instance().getInt(QStringLiteral("expiration_date")));
}

void TestTokenStore::validityRule_data()
{
    QTest::addColumn<AuthToken>("token");
    QTest::addColumn<bool>("valid");
    // This must stay equal to the time validityRule passes to isLoggedIn, since the rows count
    // their expiry from it.
    const qint64 now = 1'800'000'000'000;
    const qint64 twoHours = 7200LL * 1000;
    // The token is taken by value, so clearing the refresh token changes a copy.
    auto withoutRefresh = [](AuthToken token) {
        token.refreshToken.clear();
        return token;
    };
    // A sign-in that cannot be renewed must last two hours more.
    QTest::newRow("no refresh token, exactly 7200 s ahead") << withoutRefresh(sampleToken(now + twoHours)) << false;
    // The limit is strict: 7,200,000 ms left is refused, 7,200,001 ms is accepted.
    QTest::newRow("no refresh token, 7200 s and 1 ms ahead")
        << withoutRefresh(sampleToken(now + twoHours + 1)) << true;
    QTest::newRow("no refresh token, 7201 s ahead") << withoutRefresh(sampleToken(now + twoHours + 1000)) << true;
    QTest::newRow("no refresh token, already expired") << withoutRefresh(sampleToken(now - 1)) << false;
    // One that can is renewed before it runs out, whatever is left of it.
    QTest::newRow("refresh token, exactly 7200 s ahead") << sampleToken(now + twoHours) << true;
    QTest::newRow("refresh token, one hour ahead") << sampleToken(now + twoHours / 2) << true;
    QTest::newRow("refresh token, already expired") << sampleToken(now - 1) << true;
    // Twenty hours are left and there is a refresh token, so the lifetime of -1 alone must make
    // the answer false. The missing access token below is isolated in the same way.
    AuthToken noLifetime = sampleToken(now + 10 * twoHours);
    noLifetime.expiresIn = -1;
    QTest::newRow("lifetime -1") << noLifetime << false;
    AuthToken noAccess = sampleToken(now + 10 * twoHours);
    noAccess.accessToken.clear();
    QTest::newRow("no access token") << noAccess << false;
}

void TestTokenStore::validityRule()
{
    QFETCH(AuthToken, token);
    QFETCH(bool, valid);
    // The time is passed in, so the result does not depend on the clock of the machine.
    QCOMPARE(locate<AuthService>().isLoggedIn(token, 1'800'000'000'000), valid);
}

void TestTokenStore::eachWriteIsJudgedOnItsOwn_data()
{
    QTest::addColumn<FileTrouble>("trouble");
    QTest::newRow("a hand-edited line without '='") << FileTrouble::StrayLine;
    QTest::newRow("one failed write, then a writable file") << FileTrouble::OneFailedWrite;
    QTest::newRow("a folder that cannot be written") << FileTrouble::FolderNotWritable;
}

// One trouble with the file must not turn later writes into failures: every
// write reaches memory, goes to disk when it can, and a write that cannot
// says so once on the console without failing its caller.
void TestTokenStore::eachWriteIsJudgedOnItsOwn()
{
    QFETCH(FileTrouble, trouble);
    // From here on any warning fails the test unless expectFailedWrite announced it, which also
    // catches a write that warns twice or under an unexpected key.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const bool diskWritableInTheEnd = trouble != FileTrouble::FolderNotWritable;

    if (trouble == FileTrouble::StrayLine) {
        QVERIFY(QDir().mkpath(QFileInfo(AppFixture::preferencesFile()).absolutePath()));
        QFile file(AppFixture::preferencesFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A valid line stands before the stray one, to show that the rest of the file is still
        // read.
        file.write("[General]\nscanner_print_mode=none\nthis line has no equals sign\n");
        file.close();
        // Without this reset the store could go on with what it held before the file was written
        // by hand.
        PreferencesStore::resetForTests();
        QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("scanner_print_mode")), QStringLiteral("none"));
    } else {
        makeConfigurationFolderUnwritable();
        expectFailedWrite(QStringLiteral("current_domain"));
    }

    // The server sheet's write.
    Async::waitFor(locate<DomainService>().setDomain(QStringLiteral("https://new.example/")));
    // In the two folder cases this address could not reach the disk, so it has to come from
    // memory.
    QCOMPARE(domain(), QStringLiteral("https://new.example/"));

    // The folder becomes writable before the login, whose writes must then succeed without a
    // warning.
    if (trouble == FileTrouble::OneFailedWrite)
        makeConfigurationFolderWritable();
    // One warning for each number the login stores. None is expected for current_domain, whose
    // failure was already reported.
    if (trouble == FileTrouble::FolderNotWritable) {
        expectFailedWrite(QStringLiteral("expires_in"));
        expectFailedWrite(QStringLiteral("expiration_date"));
    }

    // A login's writes: all of them land, and the token counts as signed in.
    const AuthToken token = sampleToken(1'900'000'000'123);
    Async::waitFor(locate<AuthTokenService>().saveAuthToken(token));
    const AuthToken read = Async::waitFor(locate<AuthTokenService>().getAuthToken());
    QCOMPARE(read, token);
    QVERIFY(locate<AuthService>().isLoggedIn(read, 1'800'000'000'000));

    if (diskWritableInTheEnd) {
        const QByteArray onDisk = preferencesOnDisk();
        // The file's content is passed as the message, so a failure shows what was really written.
        QVERIFY2(onDisk.contains("expiration_date=1900000000123"), onDisk.constData());
        // In the OneFailedWrite case the address failed to save earlier and nobody sets it again,
        // so the login's writes must have carried it to disk along with their own values.
        QVERIFY2(onDisk.contains("current_domain=https://new.example/"), onDisk.constData());
    } else {
        QVERIFY(!QFileInfo::exists(AppFixture::preferencesFile()));
        // The login's warnings used up the earlier expectations. Removing the two numbers is a
        // write as well and fails again, so both are announced anew.
        expectFailedWrite(QStringLiteral("expires_in"));
        expectFailedWrite(QStringLiteral("expiration_date"));
    }

    // A logout leaves no expiry behind, in memory or on disk.
    Async::waitFor(locate<AuthService>().clearAuthTokenFromLocalStorage());
    QCOMPARE(Async::waitFor(locate<AuthTokenService>().getAuthToken()), AuthToken());
    QVERIFY(!PreferencesStore::instance().getInt(QStringLiteral("expiration_date")));
    if (diskWritableInTheEnd)
        QVERIFY(!preferencesOnDisk().contains("expiration_date"));
    // Logout must leave the server address alone, even where it was never written to disk.
    QCOMPARE(domain(), QStringLiteral("https://new.example/"));
}

VANTORA_TEST_GUILESS_MAIN(TestTokenStore)
#include "tst_token_store.moc"
