// A signed-in door keeps the server address it signed in with for its shift:
// with the real window and router, two stand-in servers over loopback, and
// the preference rewritten behind the door's back (as another start of the
// app, or a script, would), the scans still go to the server of the
// sign-in; after a logout the next sign-in reads the address anew.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "custom_router.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "server_fixture.h"
#include "services/auth_service.h"
#include "services/domain_service.h"
#include "services/door_session.h"
#include "test_main.h"
#include "vantora_scanner.h"

#include <QSettings>
#include <QTest>

using namespace CheckInRequests;

class TestShiftServerAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppFixture::resetAll(); }

    void signedInDoorKeepsItsServer_data();
    void signedInDoorKeepsItsServer();
};

void TestShiftServerAddress::signedInDoorKeepsItsServer_data()
{
    QTest::addColumn<bool>("signInAtStart");
    QTest::newRow("password sign-in") << false;
    QTest::newRow("stored sign-in at start") << true;
}

void TestShiftServerAddress::signedInDoorKeepsItsServer()
{
    QFETCH(bool, signInAtStart);
    ServerFixture other;
    ServerFixture own;
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.mainGuestOnly"));
    if (signInAtStart)
        own.signInAs();
    VantoraScanner window;
    window.show();
    CustomAuthRouter *router = window.router();
    QTRY_VERIFY(router->loginStatusLoaded());
    if (!signInAtStart) {
        QVERIFY(!router->loggedIn());
        Async::waitFor(locate<AuthService>().authenticateWithPw(SeedCredentials::demoEmail,
                                                                SeedCredentials::demoPassword, QString()));
    }
    QTRY_VERIFY(router->loginStatusLoaded() && router->loggedIn());

    // Behind the door's back, the address names the other server: in the
    // process's preferences, and in the file, as another process writes it.
    other.pointAppAtServer();
    QSettings file(AppFixture::preferencesFile(), QSettings::IniFormat);
    file.setValue(QStringLiteral("current_domain"), other.baseUrl());
    file.sync();
    PreferencesStore::instance().setString(QStringLiteral("scanner_print_mode"), QStringLiteral("PrintMode.Manual"));

    QCOMPARE(Async::waitFor(locate<DomainService>().getDomain()), own.baseUrl());
    DoorSession &door = locate<DoorSession>();
    door.submit(own.baseUrl() + QStringLiteral("checkin/") + SeedData::freshWithTwoEscorts
                + QStringLiteral("?type=main"));
    QTRY_COMPARE(door.panel().kind, DoorPanel::Kind::Success);
    QCOMPARE(sentCheckInOuts(own.server()),
             QStringList({SeedData::freshWithTwoEscorts + QStringLiteral(" in:m out:")}));
    QVERIFY(other->requests().isEmpty());

    // After the logout the address is read again: the next sign-in goes to
    // the server the preference names now.
    locate<AuthService>().logOut();
    QTRY_VERIFY(router->loginStatusLoaded() && !router->loggedIn());
    QCOMPARE(Async::waitFor(locate<DomainService>().getDomain()), other.baseUrl());
    Async::waitFor(
        locate<AuthService>().authenticateWithPw(SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));
    QCOMPARE(other->requestsTo(QStringLiteral("auth/oauth/token")).size(), 1);
    QTRY_VERIFY(router->loginStatusLoaded() && router->loggedIn());
    QCOMPARE(DomainService::shiftDomain(), std::optional<QString>(other.baseUrl()));
}

VANTORA_TEST_MAIN(TestShiftServerAddress)
#include "tst_shift_server_address.moc"
