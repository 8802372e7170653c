// The login screen in the real window against the stand-in server: focus,
// the two-factor step, the error notices, the server sheet and the links.

#include "app_config.h"
#include "app_fixture.h"
#include "browser_recorder.h"
#include "locator.h"
#include "login_proxy.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_button.h"
#include "modules/sexy_otp_textfield.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/domain_bottom_field_modal.h"
#include "pages/login_page.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "server_fixture.h"
#include "services/auth_service.h"
#include "services/domain_service.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_certificate.h"
#include "test_main.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using ShellTest::Window;

namespace {

// One notice as the notice service announced it.
struct Notice
{
    QString message;
    bool isError;
};

} // namespace

// Each test drives the real widgets with simulated keys and clicks, then checks three places: the
// widgets, the notices caught by the signal spy, and what the local server received. Network and
// store answers arrive through the event loop, so checks on them use the QTRY_ macros, while plain
// QCOMPARE and QVERIFY demand that the state already holds at that moment.
class TestLoginPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The colour checks against AppTheme::kRed and
    // AppTheme::kGreen depend on the theme being in place before a window is built.
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    void focusStartsInEmailAndTabMovesToPassword();
    void enterInPasswordLogsIn();
    // Qt Test pairs slots by name: the one ending in _data fills a table, and the slot without the
    // suffix then runs once per row. init() and cleanup() surround each row, so rows share neither
    // a window, a server nor a list of notices. Renaming one slot of a pair breaks the link.
    void loginErrorNotices_data();
    void loginErrorNotices();
    void wrongPasswordAtTheRealServer_data();
    void wrongPasswordAtTheRealServer();
    void anUntrustedCertificateIsRefused();
    void aRedirectToHttpsNamesTheAddress_data();
    void aRedirectToHttpsNamesTheAddress();
    void pressingLoginTwiceSendsTwoRequests();
    void shortLivedSignIns_data();
    void shortLivedSignIns();
    void proxyThatWantsALogin_data();
    void proxyThatWantsALogin();
    void twoFactorStep();
    void wrongTwoFactorCodeKeepsTheStep();
    void backResetsTheForm();
    void noticesAndSheetsLeaveTheFocusAlone();
    void savingAnEmptyServerAddressStoresNothing();
    void resetStoresTheProductionAddress();
    void savingAnAddressOnEnterAddsTheMissingSlash();
    void savingTheServerAddress_data();
    void savingTheServerAddress();
    void anAddressWithoutSlashReachesTheServer();
    void aRefusedAddressCanBeCorrected();
    void doubleClickOnASheetButtonClosesOnlyTheSheet_data();
    void doubleClickOnASheetButtonClosesOnlyTheSheet();
    void focusKeepsTheFieldColours_data();
    void focusKeepsTheFieldColours();
    void linksOpenTheBrowser();

private:
    // Returns null if the window does not come up or its top page is no login page. init() does
    // not check this, which is why the tests begin with QVERIFY(m_page).
    LoginPage *openLoginScreen();
    void typeCredentials(const QString &email, const QString &password);
    QList<Notice> notices() const;
    // Returns null if the click on the server button did not bring up a bottom sheet, so callers
    // verify the result before using it.
    DomainBottomFieldModal *openServerSheet();
    // An absent entry and an empty one stay distinguishable, because the optional is passed on
    // unchanged. Comparisons therefore wrap the expected text in std::optional as well.
    std::optional<QString> storedDomain() const;

    // These three are built in init() in the order server, spy, window, and cleanup() releases
    // them in the order window, spy, server. The window thus finds its server running for as long
    // as it exists, and no announcement made while it opens is missed.
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<QSignalSpy> m_notices;
    // Borrowed from the window, not owned here. It is good only while m_window lives, and init()
    // sets it anew for the next test or data row.
    LoginPage *m_page = nullptr;
};

void TestLoginPage::init()
{
    // State from the previous test is cleared before the fixture is built, so that the address of
    // the new server is in place when the login page reads it.
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_notices = std::make_unique<QSignalSpy>(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown);
    // Comes last because openLoginScreen() compares the server field with m_server->baseUrl() and
    // so needs the server to exist.
    m_page = openLoginScreen();
}

void TestLoginPage::cleanup()
{
    // The window goes first, so that no widget is left that could still talk to a server already
    // gone or announce to a spy being destroyed.
    m_window.reset();
    m_notices.reset();
    m_server.reset();
}

LoginPage *TestLoginPage::openLoginScreen()
{
    // Assigning a new window also destroys one left from before. The stack must have its first
    // page and any transition must have ended before the page is looked up, since clicks and focus
    // checks need widgets at their final place.
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled())
        return nullptr;
    // The wait below has its result thrown away on purpose: a server field that is never filled
    // does not fail here, but in the tests that look at it. Waiting still matters, because a late
    // fill could otherwise collide with what a test does first.
    auto *page = m_window->topPage<LoginPage>();
    if (page) {
        // The server field shows the stored address once it has been read.
        (void)QTest::qWaitFor(
            [page, this] { return named<SexyTextField>(page, "serverField")->text() == m_server->baseUrl(); });
    }
    return page;
}

// Expects a fresh form with both fields empty, since the keys are added to whatever is there. On
// return the focus is in the password field, and callers rely on that when they send Return to the
// focus widget.
void TestLoginPage::typeCredentials(const QString &email, const QString &password)
{
    // As a person types: into the field that has the keys, Tab to the next.
    QLineEdit *emailEdit = named<SexyTextField>(m_page, "emailField")->lineEdit();
    // Focus normally arrives by itself once the window is active. If it does not within the
    // default wait of five seconds, it is set by hand so that the typing still has a target.
    if (!QTest::qWaitFor([emailEdit] { return emailEdit->hasFocus(); }))
        emailEdit->setFocus();
    // The keys go to whichever widget has the focus, not to a field looked up by name. If the tab
    // order changed so that Tab no longer led to the password field, the password would land
    // elsewhere and the calling test would fail.
    QTest::keyClicks(QApplication::focusWidget(), email);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), password);
}

// Builds a new list from the spy on each call, oldest notice first. Nothing is removed from the
// spy, so m_notices->size() keeps counting from the start of the test.
QList<Notice> TestLoginPage::notices() const
{
    QList<Notice> shown;
    // The spy keeps one argument list per emission. Position 0 is the message and position 1 the
    // error flag, the same order as the members of Notice, which the brace initialiser depends on.
    for (const QList<QVariant> &args : *m_notices)
        shown.append({args.at(0).toString(), args.at(1).toBool()});
    return shown;
}

DomainBottomFieldModal *TestLoginPage::openServerSheet()
{
    QTest::mouseClick(named<QToolButton>(m_page, "serverButton"), Qt::LeftButton);
    // Read straight after the click, without a wait: the sheet's route has to be on the stack by
    // the time the click has been handled.
    Route *top = m_window->top();
    if (!qobject_cast<BottomSheetRoute *>(top))
        return nullptr;
    // Two waits follow. The address is filled in after the sheet appears, and a test that set its
    // own text earlier could have it overwritten. The transition must end as well, because a click
    // aimed at a moving button can miss it.
    auto *sheet = top->view()->findChild<DomainBottomFieldModal *>();
    (void)QTest::qWaitFor([sheet] { return !named<SexyTextField>(sheet, "domainField")->text().isEmpty(); });
    (void)QTest::qWaitFor([this] { return !m_window->stack()->isTransitioning(); });
    return sheet;
}

std::optional<QString> TestLoginPage::storedDomain() const
{
    // Reads the store directly instead of the server field, so a test can tell a saved address
    // from one that is merely displayed.
    return PreferencesStore::instance().getString(QStringLiteral("current_domain"));
}

void TestLoginPage::focusStartsInEmailAndTabMovesToPassword()
{
    QVERIFY(m_page);
    // Focus depends on the window becoming active, which the window system reports later, hence
    // the waiting check. The move by Tab further down happens while the key is handled and is
    // checked at once.
    QTRY_VERIFY(named<SexyTextField>(m_page, "emailField")->lineEdit()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a@b.example"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(named<SexyTextField>(m_page, "passwordField")->lineEdit()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pw"));
    // Both fields are read at the end to show that the first text stayed in the e-mail field and
    // the second went to the password field alone.
    QCOMPARE(named<SexyTextField>(m_page, "emailField")->text(), QStringLiteral("a@b.example"));
    QCOMPARE(named<SexyTextField>(m_page, "passwordField")->text(), QStringLiteral("pw"));
    QCOMPARE(named<CustomButton>(m_page, "loginButton")->text(), QStringLiteral("Einloggen"));
    // The address on the page is for display; it is changed through the server sheet. The two
    // checks after this one pin down the first step of the form: code field and back button exist
    // but stay hidden until the server asks for a code.
    QVERIFY(named<SexyTextField>(m_page, "serverField")->lineEdit()->isReadOnly());
    QVERIFY(!named<SexyOTPTextField>(m_page, "tfaField")->isVisible());
    QVERIFY(!named<CustomButton>(m_page, "backButton")->isVisible());
}

void TestLoginPage::enterInPasswordLogsIn()
{
    QVERIFY(m_page);
    typeCredentials(SeedCredentials::demoEmail, SeedCredentials::demoPassword);
    // Return is sent to the password field itself, without touching the button, so this covers the
    // keyboard path on its own.
    QTest::keyClick(named<SexyTextField>(m_page, "passwordField")->lineEdit(), Qt::Key_Return);

    QTRY_VERIFY(m_window->router()->loggedIn());
    QVERIFY(m_window->waitForStack());
    QVERIFY(m_window->topPage<CheckInAppPage>());
    const auto requests = m_server->server().requestsTo(QStringLiteral("auth/oauth/token"));
    // One Return must lead to one token request. Two would mean that the key triggered both the
    // field's own handler and the button.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(notices().first().message, QStringLiteral("Erfolgreich eingelogt."));
}

void TestLoginPage::loginErrorNotices_data()
{
    // Rows pair a server answer with the German text expected for it. The status is an HTTP status
    // except for 0, which loginErrorNotices() takes as the order to drop the connection without an
    // answer.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");

    QTest::newRow("invalid_grant") << 400 << QByteArray(R"({"error":"invalid_grant"})")
                                   << QStringLiteral("Passwort ungültig");
    QTest::newRow("unauthorized") << 401 << QByteArray(R"({"error":"unauthorized"})")
                                  << QStringLiteral("Email ungültig");
    QTest::newRow("other code") << 400 << QByteArray(R"({"error":"account_locked"})")
                                << QStringLiteral("Fehler beim Einloggen: account_locked");
    // A JSON answer without an "error" entry still gives a notice, with the literal word "null"
    // where the code would stand.
    QTest::newRow("missing code") << 500 << QByteArray(R"({"message":"kaputt"})")
                                  << QStringLiteral("Fehler beim Einloggen: null");
    // The code tfa_required alone does not open the code step. With status 401 it is treated like
    // an unknown error code and shown as plain text.
    QTest::newRow("tfa_required with another status") << 401 << QByteArray(R"({"error":"tfa_required"})")
                                                       << QStringLiteral("Fehler beim Einloggen: tfa_required");
    // Compare with the HTML rows at the end of the table: a 502 page is reported as an unexpected
    // answer with its status, while HTML with status 200, 403 or 511 is put down to a login
    // portal.
    QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad Gateway</html>")
                              << QStringLiteral("Fehler beim Einloggen: unerwartete Antwort des Servers (HTTP 502)");
    QTest::newRow("unreachable") << 0 << QByteArray() << QStringLiteral("Kein Internet");

    // OAuth refusals in German; the server's "error_description" is never shown.
    QTest::newRow("invalid_request") << 400
                                     << QByteArray(R"({"error":"invalid_request","error_description":"Bad credentials"})")
                                     << QStringLiteral("E-Mail oder Passwort ungültig");
    QTest::newRow("invalid_client") << 401
                                    << QByteArray(R"({"error":"invalid_client","error_description":"Unknown client"})")
                                    << QStringLiteral("App falsch eingerichtet – bitte Support kontaktieren");
    QTest::newRow("invalid_grant with a description")
        << 400 << QByteArray(R"({"error":"invalid_grant","error_description":"Bad credentials"})")
        << QStringLiteral("Passwort ungültig");

    // What a network that wants a login answers in the server's place.
    const QString portal = QStringLiteral("Netzwerk verlangt eine Anmeldung (WLAN-Portal?) – bitte im Browser anmelden");
    QTest::newRow("proxy's 407 page") << 407 << QByteArray("<html><h1>407 Proxy Authentication Required</h1></html>")
                                      << QStringLiteral("Proxy verlangt eine Anmeldung");
    QTest::newRow("portal's 511 page") << 511 << QByteArray("<html><h1>Bitte anmelden</h1></html>") << portal;
    // Status 511 decides by itself. A well-formed JSON body with an error code does not turn it
    // into the "Fehler beim Einloggen: login" notice.
    QTest::newRow("511 with a JSON body") << 511 << QByteArray(R"({"error":"login"})") << portal;
    // A success status is not enough for a sign-in: a 200 whose body is a web page must end in a
    // notice.
    QTest::newRow("portal's own page as a 200") << 200 << QByteArray("<html><h1>Willkommen im Gäste-WLAN</h1></html>")
                                                << portal;
    QTest::newRow("portal's page as a 403") << 403 << QByteArray("<html><h1>Zugang gesperrt</h1></html>") << portal;
}

void TestLoginPage::loginErrorNotices()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    QVERIFY(m_page);
    // The answer has to be arranged before the button is pressed. A dropped connection needs its
    // own call, as there is no status or body to send.
    if (status == 0)
        m_server->server().dropConnection(QStringLiteral("auth/oauth/token"));
    else
        m_server->server().forceResponse(QStringLiteral("auth/oauth/token"), status, body);
    typeCredentials(SeedCredentials::demoEmail, SeedCredentials::demoPassword);

    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);

    // Waits for the first announcement; the checks below then run without waiting. notices() of
    // this class reads what was announced, while m_window->notices() returns what is drawn, so
    // both halves of the path are covered.
    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(notices().first().message, notice);
    QVERIFY(notices().first().isError);
    // The notice is drawn on the stack, red; the form stays as it was.
    QCOMPARE(m_window->notices().size(), 1);
    QCOMPARE(m_window->notices().first()->backgroundColor(), QColor::fromRgba(AppTheme::kRed));
    // E-mail and password must survive a failed attempt, so that staff can try again without
    // retyping both.
    QCOMPARE(named<SexyTextField>(m_page, "emailField")->text(), SeedCredentials::demoEmail);
    QCOMPARE(named<SexyTextField>(m_page, "passwordField")->text(), SeedCredentials::demoPassword);
    QVERIFY(named<SexyTextField>(m_page, "passwordField")->isVisible());
    QVERIFY(!m_window->router()->loggedIn());
}

void TestLoginPage::anUntrustedCertificateIsRefused()
{
    QVERIFY(m_page);
    const TestCertificate certificate;
    // A second server, speaking TLS with the test certificate. From here on the sign-in goes to
    // this one instead of m_server, as the request count at the end of the test confirms.
    ServerFixture secure(certificate);
    typeCredentials(SeedCredentials::demoEmail, SeedCredentials::demoPassword);

    // Never ignored: the password is not sent.
    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);
    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(notices().first().message,
             QStringLiteral("Sichere Verbindung fehlgeschlagen – Zertifikat nicht vertrauenswürdig"));
    QVERIFY(notices().first().isError);
    // The connection has to fail during the TLS handshake, before an HTTP request is written. The
    // server seeing no token request shows that the credentials did not leave the client.
    QVERIFY(secure->requestsTo(QStringLiteral("auth/oauth/token")).isEmpty());
    QVERIFY(!m_window->router()->loggedIn());

    // Once the certificate is trusted (its issuer known to the system), the
    // same sign-in goes through.
    certificate.trustInThisProcess();
    // Pressed again without retyping, so this also depends on the form having kept its contents
    // after the refusal.
    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);
    QTRY_VERIFY(m_window->router()->loggedIn());
    // The count covers both attempts: none from the refused one and one from this.
    QCOMPARE(secure->requestsTo(QStringLiteral("auth/oauth/token")).size(), 1);
}

void TestLoginPage::aRedirectToHttpsNamesTheAddress_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("location"); // "{https}" stands for the https form of the stand-in server
    QTest::addColumn<QString>("notice");
    // This local string hides the named<>() helper inside this function, which is harmless because
    // no widget is looked up here. Its {https} mark is replaced in the test, since the server's
    // port is not known while the table is built.
    const QString named = QStringLiteral("Server nur über https erreichbar: {https} – bitte Server-Adresse ändern");
    QTest::newRow("301") << 301 << QStringLiteral("{https}auth/oauth/token") << named;
    QTest::newRow("308") << 308 << QStringLiteral("{https}auth/oauth/token") << named;
    // Only a lasting move to the same host is named.
    // Any other redirect, without the service's JSON: what a captive portal
    // does with a request it holds back.
    const QString portal = QStringLiteral("Netzwerk verlangt eine Anmeldung (WLAN-Portal?) – bitte im Browser anmelden");
    QTest::newRow("302") << 302 << QStringLiteral("{https}auth/oauth/token") << portal;
    // A permanent redirect to a different host is not reported as a new server address, because
    // that would ask staff to trust an address chosen by whoever answered.
    QTest::newRow("301 to another host") << 301 << QStringLiteral("https://events.example/auth/oauth/token") << portal;
    QTest::newRow("302 to a portal") << 302 << QStringLiteral("http://portal.example/login?url=auth") << portal;
}

void TestLoginPage::aRedirectToHttpsNamesTheAddress()
{
    QFETCH(int, status);
    QFETCH(QString, location);
    QFETCH(QString, notice);
    QVERIFY(m_page);
    QString https = m_server->baseUrl();
    https.replace(QStringLiteral("http://"), QStringLiteral("https://"));
    // QString::replace() changes the fetched copy in place and returns it. A location without the
    // mark, as in the rows for other hosts, passes through unchanged.
    m_server->server().redirect(QStringLiteral("auth/oauth/token"), location.replace(QStringLiteral("{https}"), https),
                                status);
    typeCredentials(SeedCredentials::demoEmail, SeedCredentials::demoPassword);

    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);

    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(notices().first().message, notice.replace(QStringLiteral("{https}"), https));
    QVERIFY(notices().first().isError);
    // The password went once, to the address staff chose, and not along.
    QCOMPARE(m_server->server().requestsTo(QStringLiteral("auth/oauth/token")).size(), 1);
}

void TestLoginPage::wrongPasswordAtTheRealServer_data()
{
    // Both ways of sending the form must end in the same state. They differ in where the input
    // goes: Return is handled in the password field, while the click is on another widget.
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Enter in the password field") << false;
    QTest::newRow("login button") << true;
}

void TestLoginPage::wrongPasswordAtTheRealServer()
{
    QFETCH(bool, byButton);
    QVERIFY(m_page);
    // No answer is forced here, so the server itself checks the password and produces the refusal.
    typeCredentials(SeedCredentials::demoEmail, QStringLiteral("falsch"));
    QVERIFY(named<SexyTextField>(m_page, "passwordField")->lineEdit()->hasFocus());
    if (byButton)
        QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(notices().first().message, QStringLiteral("Passwort ungültig"));
    // The password field has the keys, its text selected for the next try.
    QLineEdit *password = named<SexyTextField>(m_page, "passwordField")->lineEdit();
    // The selection is what makes the retry below work: typed keys replace selected text. Without
    // it the new password would be appended to "falsch" and refused again.
    QTRY_VERIFY(password->hasFocus());
    QCOMPARE(password->selectedText(), QStringLiteral("falsch"));
    QCOMPARE(named<SexyTextField>(m_page, "emailField")->text(), SeedCredentials::demoEmail);

    // The corrected password is typed at once, over the wrong one.
    QTest::keyClicks(QApplication::focusWidget(), SeedCredentials::demoPassword);
    QCOMPARE(password->text(), SeedCredentials::demoPassword);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Counts the refused attempt and the corrected one. Both waits are needed, since the request
    // arrives at the server before the next page is on the stack.
    QTRY_COMPARE(m_server->server().requestsTo(QStringLiteral("auth/oauth/token")).size(), 2);
    QTRY_VERIFY(m_window->topPage<CheckInAppPage>());
}

void TestLoginPage::shortLivedSignIns_data()
{
    QTest::addColumn<qint64>("expiresIn");
    QTest::addColumn<bool>("refreshToken");
    QTest::addColumn<QString>("notice"); // empty: signed in
    // With a refresh token even a lifetime of 60 seconds is accepted, as the sign-in can be
    // renewed. Without one the lifetime itself must be long enough: 7200 seconds is refused and
    // 43199 accepted, one second under twelve hours (12 × 3600 = 43200). The limit therefore lies
    // between those two values.
    QTest::newRow("one hour, with a refresh token") << qint64(3600) << true << QString();
    QTest::newRow("one minute, with a refresh token") << qint64(60) << true << QString();
    QTest::newRow("one hour, no refresh token") << qint64(3600) << false << QStringLiteral("Anmeldung läuft zu bald ab");
    QTest::newRow("two hours, no refresh token") << qint64(7200) << false
                                                 << QStringLiteral("Anmeldung läuft zu bald ab");
    QTest::newRow("twelve hours, no refresh token") << qint64(43199) << false << QString();
}

void TestLoginPage::shortLivedSignIns()
{
    QFETCH(qint64, expiresIn);
    QFETCH(bool, refreshToken);
    QFETCH(QString, notice);
    QVERIFY(m_page);
    // Both settings must be made before the button is pressed, because they shape the token the
    // server issues for this sign-in.
    m_server->server().setTokenLifetime(expiresIn);
    m_server->server().setIssuesRefreshTokens(refreshToken);
    typeCredentials(SeedCredentials::demoEmail, SeedCredentials::demoPassword);

    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);

    // The empty notice marks rows that end signed in. That branch returns early, so everything
    // after it concerns refused sign-ins.
    if (notice.isEmpty()) {
        QTRY_VERIFY(m_window->router()->loggedIn());
        QVERIFY(m_window->waitForStack());
        QVERIFY(m_window->topPage<CheckInAppPage>());
        QCOMPARE(notices().first().message, QStringLiteral("Erfolgreich eingelogt."));
        return;
    }
    // The form stays as it was, and says why; nothing is stored.
    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(notices().first().message, notice);
    QVERIFY(notices().first().isError);
    QCOMPARE(named<SexyTextField>(m_page, "emailField")->text(), SeedCredentials::demoEmail);
    QCOMPARE(named<SexyTextField>(m_page, "passwordField")->text(), SeedCredentials::demoPassword);
    // The checks below are about things that must not happen, and those would pass trivially if
    // made too early. The pause gives a late login or page change time to show itself.
    QTest::qWait(300);
    QVERIFY(!m_window->router()->loggedIn());
    QCOMPARE(m_window->topPage<LoginPage>(), m_page);
    // The server did issue a token here, so the refusal is the app's own decision. An empty access
    // token in the store shows that it was discarded and cannot sign anyone in at the next start.
    QVERIFY(Async::waitFor(locate<AuthService>().getAuthTokenFromLocalStorage()).accessToken.isEmpty());
}

void TestLoginPage::proxyThatWantsALogin_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<QString>("notice"); // empty: signed in
    const QString proxyText = QStringLiteral("Proxy verlangt eine Anmeldung");
    // An https address is tunnelled: the proxy refuses the CONNECT.
    QTest::newRow("https address, no credentials") << "https" << false << proxyText;
    QTest::newRow("http address, no credentials") << "http" << false << proxyText;
    // As the README tells: the credentials in the proxy's address.
    QTest::newRow("https address, credentials in the environment") << "https" << true << QString();
}

void TestLoginPage::proxyThatWantsALogin()
{
    QFETCH(QString, scheme);
    QFETCH(bool, credentials);
    QFETCH(QString, notice);
    QVERIFY(m_page);
    // Loopback never goes through a proxy: the server gets a name that only
    // the proxy knows (it passes such requests on to the stand-in server).
    const TestCertificate certificate;
    // Both servers are set up whichever row runs, because the proxy is given the ports of the two
    // of them.
    ServerFixture secure(certificate);
    certificate.trustInThisProcess();
    // Trust is set for the whole process, so it has to be undone even when a check fails and
    // returns early. The guard runs before the secure server and the certificate are destroyed,
    // since locals go in reverse order.
    auto untrust = qScopeGuard([] { TestCertificate::restoreSystemTrust(); });
    const bool https = scheme == QLatin1String("https");
    // The server that should receive the sign-in for this row. The request counts below are taken
    // from it.
    DemoServer &server = https ? secure.server() : m_server->server();
    LoginProxy proxy("kasse", "Geheim-17", m_server->server().port(), secure.server().port());
    // The .invalid ending is reserved and does not resolve in public DNS, so a request that
    // bypassed the proxy would fail instead of quietly succeeding.
    const QString base = scheme + QStringLiteral("://vantora-test.invalid:%1/").arg(server.port());
    // Written straight to the store because the server sheet refuses http to a host other than
    // this machine. The page is already open with the old address, so the row also depends on the
    // login reading the store when the button is pressed.
    PreferencesStore::instance().setString(QStringLiteral("current_domain"), base);
    // An exemption list inherited from the developer's environment could let the request pass by
    // the proxy.
    qunsetenv("no_proxy");
    qputenv("http_proxy", proxy.address(credentials));
    qputenv("https_proxy", proxy.address(credentials));
    // Declared after the proxy, so the variables are cleared before the proxy is destroyed, and
    // later tests do not inherit an address where nothing listens.
    auto unsetProxy = qScopeGuard([] {
        qunsetenv("http_proxy");
        qunsetenv("https_proxy");
    });
    typeCredentials(SeedCredentials::demoEmail, SeedCredentials::demoPassword);

    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);

    if (notice.isEmpty()) {
        QTRY_VERIFY(m_window->router()->loggedIn());
        // Shows that the sign-in really went through the proxy with credentials and did not find
        // another way. The count is a lower bound, as one sign-in may need more than one
        // connection.
        QVERIFY(proxy.authorizedRequests() >= 1);
        QCOMPARE(server.requestsTo(QStringLiteral("auth/oauth/token")).size(), 1);
        return;
    }
    QTRY_COMPARE(m_notices->size(), 1);
    QCOMPARE(notices().first().message, notice);
    QVERIFY(notices().first().isError);
    QVERIFY(!proxy.requestLines().isEmpty());
    // One comparison covers both rows: for https the first request line must be a CONNECT, and for
    // http it must not be, because plain requests are handed to the proxy directly.
    QCOMPARE(proxy.requestLines().first().startsWith("CONNECT "), https);
    // The refusal came from the proxy, so the server behind it must not have seen the credentials.
    QVERIFY(server.requestsTo(QStringLiteral("auth/oauth/token")).isEmpty());
    QVERIFY(!m_window->router()->loggedIn());
}

void TestLoginPage::pressingLoginTwiceSendsTwoRequests()
{
    QVERIFY(m_page);
    // A fixed refusal keeps the login page in place, so the second click still has a button to
    // hit.
    m_server->server().forceResponse(QStringLiteral("auth/oauth/token"), 400, R"({"error":"invalid_grant"})");
    typeCredentials(SeedCredentials::demoEmail, SeedCredentials::demoPassword);
    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);
    // Follows the first click without a wait, so the first request is still unanswered. The button
    // is expected neither to lock nor to merge the two: two requests and two notices must come
    // out.
    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);
    QTRY_COMPARE(m_server->server().requestsTo(QStringLiteral("auth/oauth/token")).size(), 2);
    QTRY_COMPARE(m_notices->size(), 2);
}

void TestLoginPage::twoFactorStep()
{
    QVERIFY(m_page);
    // This account needs a code, so the first request ends in the code step instead of a sign-in.
    typeCredentials(SeedCredentials::tfaEmail, SeedCredentials::tfaPassword);
    QTest::keyClick(named<SexyTextField>(m_page, "passwordField")->lineEdit(), Qt::Key_Return);

    QTRY_VERIFY(named<SexyOTPTextField>(m_page, "tfaField")->isVisible());
    // Checked without waiting: the notice has to be announced by the time the code field shows. It
    // is information, not an error, hence the flag is false.
    QCOMPARE(notices().size(), 1);
    QCOMPARE(notices().first().message, QStringLiteral("Sicherheitscode benötigt!"));
    QVERIFY(!notices().first().isError);
    QCOMPARE(named<CustomButton>(m_page, "loginButton")->text(), QStringLiteral("Bestätigen"));
    // The fields are hidden, not emptied. Their contents are needed for the second request, which
    // carries them along with the code.
    QVERIFY(!named<SexyTextField>(m_page, "emailField")->isVisible());
    QVERIFY(!named<SexyTextField>(m_page, "passwordField")->isVisible());
    QVERIFY(!named<SexyTextField>(m_page, "serverField")->isVisible());
    QVERIFY(named<CustomButton>(m_page, "backButton")->isVisible());
    // The code field has the keys; Enter there acts like the button and
    // sends e-mail and password again with the code.
    QVERIFY(named<SexyOTPTextField>(m_page, "tfaField")->lineEdit()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), SeedCredentials::tfaCode);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QTRY_VERIFY(m_window->router()->loggedIn());
    const auto requests = m_server->server().requestsTo(QStringLiteral("auth/oauth/token"));
    // The first request went without a code and was answered with the demand for one; the second
    // carried the code.
    QCOMPARE(requests.size(), 2);
    QVERIFY(m_window->waitForStack());
    QVERIFY(m_window->topPage<CheckInAppPage>());
}

void TestLoginPage::wrongTwoFactorCodeKeepsTheStep()
{
    QVERIFY(m_page);
    typeCredentials(SeedCredentials::tfaEmail, SeedCredentials::tfaPassword);
    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);
    QTRY_VERIFY(named<SexyOTPTextField>(m_page, "tfaField")->isVisible());

    QTest::keyClicks(named<SexyOTPTextField>(m_page, "tfaField")->lineEdit(), QStringLiteral("000000"));
    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);

    // The first notice is the demand for the code, so the refusal is the second one, at index 1.
    QTRY_COMPARE(m_notices->size(), 2);
    QCOMPARE(notices().at(1).message, QStringLiteral("Sicherheitscode ungültig"));
    QVERIFY(notices().at(1).isError);
    QVERIFY(named<SexyOTPTextField>(m_page, "tfaField")->isVisible());
    // A wrong code does not send the user back to the password; label, field and focus must be
    // those of the code step.
    QCOMPARE(named<CustomButton>(m_page, "loginButton")->text(), QStringLiteral("Bestätigen"));
    QVERIFY(named<SexyOTPTextField>(m_page, "tfaField")->lineEdit()->hasFocus());
    QVERIFY(!m_window->router()->loggedIn());
    // The wrong code is selected: the right one is typed straight over it.
    QCOMPARE(named<SexyOTPTextField>(m_page, "tfaField")->lineEdit()->selectedText(), QStringLiteral("000000"));
    QTest::keyClicks(QApplication::focusWidget(), SeedCredentials::tfaCode);
    QCOMPARE(named<SexyOTPTextField>(m_page, "tfaField")->text(), SeedCredentials::tfaCode);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(m_window->router()->loggedIn());
}

void TestLoginPage::backResetsTheForm()
{
    QVERIFY(m_page);
    typeCredentials(SeedCredentials::tfaEmail, SeedCredentials::tfaPassword);
    QTest::mouseClick(named<CustomButton>(m_page, "loginButton"), Qt::LeftButton);
    QTRY_VERIFY(named<SexyOTPTextField>(m_page, "tfaField")->isVisible());
    // A half-typed code, so that the check further down can show that going back empties the code
    // field.
    QTest::keyClicks(named<SexyOTPTextField>(m_page, "tfaField")->lineEdit(), QStringLiteral("123"));

    QTest::mouseClick(named<CustomButton>(m_page, "backButton"), Qt::LeftButton);

    QVERIFY(named<SexyTextField>(m_page, "emailField")->isVisible());
    QVERIFY(named<SexyTextField>(m_page, "passwordField")->isVisible());
    QVERIFY(named<SexyTextField>(m_page, "serverField")->isVisible());
    QVERIFY(!named<SexyOTPTextField>(m_page, "tfaField")->isVisible());
    QVERIFY(!named<CustomButton>(m_page, "backButton")->isVisible());
    QCOMPARE(named<CustomButton>(m_page, "loginButton")->text(), QStringLiteral("Einloggen"));
    // The e-mail is kept while password and code are cleared. Someone going back usually has the
    // same account, but has to enter the password afresh.
    QCOMPARE(named<SexyTextField>(m_page, "emailField")->text(), SeedCredentials::tfaEmail);
    QCOMPARE(named<SexyTextField>(m_page, "passwordField")->text(), QString());
    QCOMPARE(named<SexyOTPTextField>(m_page, "tfaField")->text(), QString());
    // The server field is filled again from the store.
    QTRY_COMPARE(named<SexyTextField>(m_page, "serverField")->text(), m_server->baseUrl());
}

void TestLoginPage::noticesAndSheetsLeaveTheFocusAlone()
{
    QVERIFY(m_page);
    QLineEdit *email = named<SexyTextField>(m_page, "emailField")->lineEdit();
    QTRY_VERIFY(email->hasFocus());
    // Started without waiting for its end, so the focus is checked while the notice is being
    // shown.
    Async::startDetached(locate<SnackbarService>().showSnackBar(QStringLiteral("Hinweis")));
    QVERIFY(email->hasFocus());

    DomainBottomFieldModal *sheet = openServerSheet();
    QVERIFY(sheet);
    QVERIFY(email->hasFocus());
    // Typing goes further than asking for the focus: it shows that the open sheet does not swallow
    // the keys either. The sheet's own field takes them only after it has been clicked.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(email->text(), QStringLiteral("x"));
}

void TestLoginPage::savingAnEmptyServerAddressStoresNothing()
{
    QVERIFY(m_page);
    DomainBottomFieldModal *sheet = openServerSheet();
    QVERIFY(sheet);
    QCOMPARE(named<SexyTextField>(sheet, "domainField")->text(), m_server->baseUrl());
    QCOMPARE(named<SexyTextField>(sheet, "domainField")->label(), QStringLiteral("Server Base URL"));
    // Empty input counts as giving up the change, not as an error. The sheet closes, and neither
    // the store nor the field on the page may differ from before.
    named<SexyTextField>(sheet, "domainField")->clear();

    QTest::mouseClick(named<CustomButton>(sheet, "saveButton"), Qt::LeftButton);

    // A count of 1 means that the sheet has left the stack and the login page alone remains.
    QTRY_COMPARE(m_window->stack()->routeCount(), 1);
    QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("current_domain")),
             std::optional<QString>(m_server->baseUrl()));
    QCOMPARE(named<SexyTextField>(m_page, "serverField")->text(), m_server->baseUrl());
}

void TestLoginPage::resetStoresTheProductionAddress()
{
    QVERIFY(m_page);
    DomainBottomFieldModal *sheet = openServerSheet();
    QVERIFY(sheet);
    // Some other address is typed first to show that the reset button ignores the text in the
    // field and stores the address built into the app.
    named<SexyTextField>(sheet, "domainField")->setText(QStringLiteral("https://anderer.example/"));

    QTest::mouseClick(named<CustomButton>(sheet, "resetButton"), Qt::LeftButton);

    QTRY_COMPARE(m_window->stack()->routeCount(), 1);
    const QString production = QString::fromUtf8(AppConfig::productionBaseUrl);
    QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("current_domain")),
             std::optional<QString>(production));
    // The page has to pick up the new address after the sheet closes, which takes a read from the
    // store, hence the wait.
    QTRY_COMPARE(named<SexyTextField>(m_page, "serverField")->text(), production);
}

void TestLoginPage::savingAnAddressOnEnterAddsTheMissingSlash()
{
    QVERIFY(m_page);
    DomainBottomFieldModal *sheet = openServerSheet();
    QVERIFY(sheet);
    QLineEdit *field = named<SexyTextField>(sheet, "domainField")->lineEdit();
    // The sheet does not take the focus when it opens, so the field is clicked first, as a person
    // would do. The old address is then selected so that the typed one replaces it.
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("http://127.0.0.1:1"));
    QTest::keyClick(field, Qt::Key_Return);

    QTRY_COMPARE(m_window->stack()->routeCount(), 1);
    // The slash is added before storing, so later code that appends a path gets a separator. The
    // page must show the completed form as well, not the text as typed.
    QCOMPARE(storedDomain(), std::optional<QString>(QStringLiteral("http://127.0.0.1:1/")));
    QTRY_COMPARE(named<SexyTextField>(m_page, "serverField")->text(), QStringLiteral("http://127.0.0.1:1/"));
}

void TestLoginPage::savingTheServerAddress_data()
{
    // An empty "stored" means: refused with `refusal`, the sheet stays open.
    QTest::addColumn<QString>("typed");
    // Rows that succeed carry the address as it should be stored, which may differ from the typed
    // one: blanks around it are removed and a closing slash is added.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("refusal");
    const QString invalid = QStringLiteral("Ungültige Server-Adresse");
    const QString plain = QStringLiteral("Unverschlüsselte Verbindung nur für diesen Rechner erlaubt");
    QTest::newRow("slash added") << QStringLiteral("http://127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080/")
                                 << QString();
    QTest::newRow("path, slash added") << QStringLiteral("https://events.example/api")
                                       << QStringLiteral("https://events.example/api/") << QString();
    QTest::newRow("ends in slash") << QStringLiteral("https://events.example/")
                                   << QStringLiteral("https://events.example/") << QString();
    QTest::newRow("blanks around") << QStringLiteral("  https://events.example/ ")
                                   << QStringLiteral("https://events.example/") << QString();
    QTest::newRow("http to localhost") << QStringLiteral("http://localhost:8080")
                                       << QStringLiteral("http://localhost:8080/") << QString();
    // The IPv6 loopback address counts as this machine too. Its brackets are part of the URL form
    // and must survive storing.
    QTest::newRow("http to ::1") << QStringLiteral("http://[::1]:8080/") << QStringLiteral("http://[::1]:8080/")
                                 << QString();
    QTest::newRow("no address at all") << QStringLiteral("kein server") << QString() << invalid;
    QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:8080") << QString() << invalid;
    QTest::newRow("host only") << QStringLiteral("events.example") << QString() << invalid;
    QTest::newRow("other scheme") << QStringLiteral("ftp://events.example/") << QString() << invalid;
    QTest::newRow("no host") << QStringLiteral("https://") << QString() << invalid;
    QTest::newRow("file") << QStringLiteral("file:///etc/") << QString() << invalid;
    // Blanks are removed at the ends only. One inside the host makes the address invalid.
    QTest::newRow("blank in host") << QStringLiteral("https://events .example/") << QString() << invalid;
    // The password would cross the network in the clear.
    QTest::newRow("http to another host") << QStringLiteral("http://events.example/") << QString() << plain;
    QTest::newRow("http to a LAN address") << QStringLiteral("http://192.168.1.20:8080/") << QString() << plain;
    // The name begins with "localhost" but belongs to another host. A check on the beginning of
    // the name would let it through, so the whole host has to be compared.
    QTest::newRow("http to a name like localhost")
        << QStringLiteral("http://localhost.events.example/") << QString() << plain;
}

void TestLoginPage::savingTheServerAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    QVERIFY(m_page);
    DomainBottomFieldModal *sheet = openServerSheet();
    QVERIFY(sheet);
    named<SexyTextField>(sheet, "domainField")->setText(typed);

    QTest::mouseClick(named<CustomButton>(sheet, "saveButton"), Qt::LeftButton);

    if (stored.isEmpty()) {
        QTRY_COMPARE(m_notices->size(), 1);
        QCOMPARE(notices().first().message, refusal);
        QVERIFY(notices().first().isError);
        // A refused address must not reach the store, not even for a moment before the notice
        // appears.
        QCOMPARE(storedDomain(), std::optional<QString>(m_server->baseUrl()));
        // The sheet stays open with the text, under the notice.
        QVERIFY(m_window->stack()->routeHolding(sheet));
        // The typed text is kept unchanged, so that a small mistake can be corrected instead of
        // typing it all again.
        QCOMPARE(named<SexyTextField>(sheet, "domainField")->text(), typed);
        QCOMPARE(named<SexyTextField>(m_page, "serverField")->text(), m_server->baseUrl());
    } else {
        QTRY_COMPARE(m_window->stack()->routeCount(), 1);
        QCOMPARE(storedDomain(), std::optional<QString>(stored));
        QTRY_COMPARE(named<SexyTextField>(m_page, "serverField")->text(), stored);
        // Success is silent: the closed sheet and the new address on the page are the sole
        // feedback.
        QCOMPARE(m_notices->size(), 0);
    }
}

void TestLoginPage::anAddressWithoutSlashReachesTheServer()
{
    QVERIFY(m_page);
    DomainBottomFieldModal *sheet = openServerSheet();
    QVERIFY(sheet);
    QString withoutSlash = m_server->baseUrl();
    withoutSlash.chop(1);
    named<SexyTextField>(sheet, "domainField")->setText(withoutSlash);
    QTest::mouseClick(named<CustomButton>(sheet, "saveButton"), Qt::LeftButton);
    QTRY_COMPARE(m_window->stack()->routeCount(), 1);
    // The closing sheet must be gone before typing starts, so that the keys meet a page at rest.
    QVERIFY(m_window->waitForSettled());

    typeCredentials(SeedCredentials::demoEmail, SeedCredentials::demoPassword);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QTRY_VERIFY(m_window->router()->loggedIn());
    // The request arriving at the expected path proves that the saved address is usable, beyond
    // merely looking right in the store.
    QCOMPARE(m_server->server().requestsTo(QStringLiteral("auth/oauth/token")).size(), 1);
}

void TestLoginPage::aRefusedAddressCanBeCorrected()
{
    QVERIFY(m_page);
    DomainBottomFieldModal *sheet = openServerSheet();
    QVERIFY(sheet);
    named<SexyTextField>(sheet, "domainField")->setText(QStringLiteral("kein server"));
    QTest::mouseClick(named<CustomButton>(sheet, "saveButton"), Qt::LeftButton);
    // Waits until the notice is drawn, not just announced, because the second save is meant to
    // happen with it on screen.
    QTRY_COMPARE(m_window->notices().size(), 1);

    // Saved while the notice lies above it, the sheet itself closes.
    named<SexyTextField>(sheet, "domainField")->setText(QStringLiteral("https://events.example"));
    QTest::mouseClick(named<CustomButton>(sheet, "saveButton"), Qt::LeftButton);

    // Checked without a wait: the address has to be stored by the time the click has been handled.
    QCOMPARE(storedDomain(), std::optional<QString>(QStringLiteral("https://events.example/")));
    QTRY_VERIFY(!m_window->stack()->routeHolding(sheet));
    QCOMPARE(m_window->topPage<LoginPage>(), m_page);
    QTRY_COMPARE(named<SexyTextField>(m_page, "serverField")->text(), QStringLiteral("https://events.example/"));
}

void TestLoginPage::doubleClickOnASheetButtonClosesOnlyTheSheet_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Speichern") << QStringLiteral("saveButton");
    QTest::newRow("Reset") << QStringLiteral("resetButton");
}

void TestLoginPage::doubleClickOnASheetButtonClosesOnlyTheSheet()
{
    QFETCH(QString, button);
    QVERIFY(m_page);
    BrowserRecorder browser;
    // The typed text serves as a marker. If the login page were rebuilt, its fields would come up
    // empty.
    typeCredentials(QStringLiteral("a@b.example"), QStringLiteral("geheim"));
    DomainBottomFieldModal *sheet = openServerSheet();
    QVERIFY(sheet);
    auto *target = sheet->findChild<CustomButton *>(button);
    QVERIFY(target);
    QWindow *window = m_window->widget()->windowHandle();
    // The click is sent to the native window at this position, not to the button widget. Qt then
    // delivers each part to whatever lies there at that moment, so a second press after the sheet
    // has begun to close could reach the page beneath.
    const QPoint onButton = target->mapTo(m_window->widget(), target->rect().center());
    // Becomes null if the page is deleted, which the raw m_page cannot show.
    QPointer<LoginPage> page(m_page);

    QTest::mouseDClick(window, Qt::LeftButton, {}, onButton);

    QVERIFY(m_window->waitForSettled());
    // If both clicks had each closed something, the login page would have been removed along with
    // the sheet.
    QCOMPARE(m_window->stack()->routeCount(), 1);
    // Still the same screen, not a fresh one in its place.
    QVERIFY(page);
    QVERIFY(m_window->topPage<LoginPage>() == page.data());
    QCOMPARE(named<SexyTextField>(m_page, "emailField")->text(), QStringLiteral("a@b.example"));
    QCOMPARE(named<SexyTextField>(m_page, "passwordField")->text(), QStringLiteral("geheim"));
    // Nor did the second click land on the login screen beneath the sheet.
    QCOMPARE(m_server->server().requestsTo(QStringLiteral("auth/oauth/token")).size(), 0);
    // The recorder catches the links, which are the other thing on the login page that a stray
    // click could set off.
    QCOMPARE(browser.opened.size(), 0);
}

void TestLoginPage::focusKeepsTheFieldColours_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("E-Mail") << QStringLiteral("emailField");
    QTest::newRow("Passwort") << QStringLiteral("passwordField");
    QTest::newRow("Server") << QStringLiteral("serverField");
    // This field is in the server sheet and not on the page, so the test has to open the sheet to
    // reach it.
    QTest::newRow("Server Base URL") << QStringLiteral("domainField");
}

void TestLoginPage::focusKeepsTheFieldColours()
{
    QFETCH(QString, field);
    QVERIFY(m_page);
    SexyTextField *target = nullptr;
    if (field == QStringLiteral("domainField")) {
        DomainBottomFieldModal *sheet = openServerSheet();
        QVERIFY(sheet);
        target = named<SexyTextField>(sheet, "domainField");
    } else {
        target = m_page->findChild<SexyTextField *>(field);
    }
    QVERIFY(target);
    // An empty field gets some text so that both pictures show a filled field. The server fields
    // already have their address and keep it.
    if (target->text().isEmpty())
        target->setText(QStringLiteral("a@b.example"));
    // Away from the field, then into it with the mouse.
    target->lineEdit()->clearFocus();
    QVERIFY(!target->lineEdit()->hasFocus());
    const QImage idle = ShellTest::fieldLook(target);
    QTest::mouseClick(target->lineEdit(), Qt::LeftButton);
    QVERIFY(target->lineEdit()->hasFocus());

    // Outline and label look the same as without focus: no green, no wider line.
    const QImage focused = ShellTest::fieldLook(target);
    // Counted separately because the comparison below would also pass if the field were green in
    // both pictures.
    QCOMPARE(ShellTest::pixelsOf(focused, QColor::fromRgba(AppTheme::kGreen)), 0);
    QCOMPARE(focused, idle);
}

void TestLoginPage::linksOpenTheBrowser()
{
    QVERIFY(m_page);
    // Has to exist before the links are clicked, so that the addresses are recorded here.
    BrowserRecorder browser;

    QTest::mouseClick(named<QToolButton>(m_page, "infoButton"), Qt::LeftButton);
    QTest::mouseClick(named<QToolButton>(m_page, "pwForgottenButton"), Qt::LeftButton);

    QTRY_COMPARE(browser.opened.size(), 2);
    // The order follows the clicks. The info page has a fixed host from the app's configuration,
    // while the password link is built from the server address in use, whose closing slash
    // separates it from the path.
    QCOMPARE(browser.opened.at(0),
             QUrl(QStringLiteral("https://") + QString::fromUtf8(AppConfig::publicWebsiteHost)
                  + QStringLiteral("/scanner-app/app-info-de/duplikat-von-app-info-de-info/")));
    QCOMPARE(browser.opened.at(1), QUrl(m_server->baseUrl() + QStringLiteral("password/request")));
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included at
// the end, under a name that matches this source file. Without it the test slots would not link.
VANTORA_TEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
