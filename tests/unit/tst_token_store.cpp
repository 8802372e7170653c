#include "app_fixture.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"

#include <QFile>
#include <QTest>

Q_DECLARE_METATYPE(AuthToken)

namespace {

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

} // namespace

class TestTokenStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
};

void TestTokenStore::domainFallsBackToProduction_data()
{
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
    if (stored)
        PreferencesStore::instance().setString(QStringLiteral("current_domain"), *stored);
    QCOMPARE(domain(), expected);
    QVERIFY(DomainService::productionBaseUrl().startsWith(QStringLiteral("https://")));
    QVERIFY(DomainService::productionBaseUrl().endsWith(QLatin1Char('/')));
}

void TestTokenStore::emptyDomainStoresNothing()
{
    Async::waitFor(locate<DomainService>().setDomain(QStringLiteral("https://a.example/")));
    Async::waitFor(locate<DomainService>().setDomain(QString()));
    QCOMPARE(domain(), QStringLiteral("https://a.example/"));
}

void TestTokenStore::emptyStoreReadsAsNoToken()
{
    const AuthToken token = Async::waitFor(locate<AuthTokenService>().getAuthToken());
    QCOMPARE(token, AuthToken());
    QCOMPARE(token.expirationDate.toMSecsSinceEpoch(), -1);
    QVERIFY(!locate<AuthService>().isLoggedIn(token));
}

void TestTokenStore::tokenRoundTripsToTheMillisecond()
{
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
    QVERIFY(!PreferencesStore::instance().getInt(QStringLiteral("expires_in")));
    QVERIFY(!PreferencesStore::instance().getInt(QStringLiteral("expiration_date")));
}

void TestTokenStore::validityRule_data()
{
    QTest::addColumn<AuthToken>("token");
    QTest::addColumn<bool>("valid");
    const qint64 now = 1'800'000'000'000;
    const qint64 twoHours = 7200LL * 1000;
    QTest::newRow("exactly 7200 s ahead") << sampleToken(now + twoHours) << false;
    QTest::newRow("7200 s and 1 ms ahead") << sampleToken(now + twoHours + 1) << true;
    QTest::newRow("7201 s ahead") << sampleToken(now + twoHours + 1000) << true;
    QTest::newRow("already expired") << sampleToken(now - 1) << false;
    AuthToken noLifetime = sampleToken(now + 10 * twoHours);
    noLifetime.expiresIn = -1;
    QTest::newRow("lifetime -1") << noLifetime << false;
    AuthToken noAccess = sampleToken(now + 10 * twoHours);
    noAccess.accessToken.clear();
    QTest::newRow("no access token") << noAccess << false;
    AuthToken noRefresh = sampleToken(now + 10 * twoHours);
    noRefresh.refreshToken.clear();
    QTest::newRow("no refresh token") << noRefresh << false;
}

void TestTokenStore::validityRule()
{
    QFETCH(AuthToken, token);
    QFETCH(bool, valid);
    QCOMPARE(locate<AuthService>().isLoggedIn(token, 1'800'000'000'000), valid);
}

QTEST_GUILESS_MAIN(TestTokenStore)
#include "tst_token_store.moc"
