// Scenes of the application shell: the login screen in its states (also an
// untrusted certificate and a refused plain-http address), the main screens
// behind the navigation bar and the navigation error screen.

#include "locator.h"
#include "modules/custom_button.h"
#include "modules/custom_navbar.h"
#include "modules/sexy_otp_textfield.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/domain_bottom_field_modal.h"
#include "pages/login_page.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "screenshot_scene.h"
#include "services/snackbar_service.h"
#include "test_certificate.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// Null without a stack, or when the top route shows something other than the navigation bar, as
// the login screen does.
CustomNavbar *topNavbar(SceneContext &scene)
{
    Route *top = scene.stack() ? scene.stack()->topRoute() : nullptr;
    return top ? qobject_cast<CustomNavbar *>(top->view()) : nullptr;
}

// The server address is filled in after the page appears; a picture taken earlier could show the
// field empty.
const ScreenshotScene loginScene(QStringLiteral("10-login"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
    LoginPage *login = scene.loginPage();
    return login && scene.waitFor([login] { return !named<SexyTextField>(login, "serverField")->text().isEmpty(); });
});

// The e-mail field has the keys: its outline and label keep their colours.
const ScreenshotScene focusedFieldScene(
    QStringLiteral("14-login-focused-field"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
        LoginPage *login = scene.loginPage();
        if (!login || !scene.waitFor([login] { return !named<SexyTextField>(login, "serverField")->text().isEmpty(); }))
            return false;
        // Clicked only once the server field is filled, so that the page has finished its own
        // setup before the focus moves.
        scene.click(named<SexyTextField>(login, "emailField")->lineEdit());
        scene.type(SeedCredentials::demoEmail);
        // Asks the inner line edit, since that is the widget which holds the focus and not the
        // field around it.
        return scene.waitFor([login] { return named<SexyTextField>(login, "emailField")->lineEdit()->hasFocus(); })
            && scene.settle();
    });

const ScreenshotScene loginErrorScene(
    QStringLiteral("11-login-error"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
        LoginPage *login = scene.loginPage();
        if (!login)
            return false;
        // No click first: the keys go to the widget that has the focus when the page opens, which
        // must be the e-mail field. Tab then leads to the password and Return submits.
        scene.type(SeedCredentials::demoEmail);
        scene.pressKey(Qt::Key_Tab);
        scene.type(QStringLiteral("falsch"));
        scene.pressKey(Qt::Key_Return);
        // Two routes are the login page and the notice above it. A login that succeeded would not
        // leave this pair, and the wait guards against a picture taken before the answer.
        return scene.waitFor([&scene] { return scene.stack()->routeCount() == 2; }) && scene.settle();
    });

const ScreenshotScene untrustedCertificateScene(
    QStringLiteral("11-login-untrusted-certificate"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
        LoginPage *login = scene.loginPage();
        if (!login)
            return false;
        // The same server over https, with a certificate nobody vouches for.
        static const TestCertificate certificate;
        // Static, so that the server and its certificate outlive this function and still exist
        // while the picture is taken. The certificate is declared first and therefore destroyed
        // last.
        static DemoServer secure;
        // The certificate has to be in place before the server starts. Port 0 leaves the choice of
        // a free port to the system, so baseUrl is read only afterwards.
        if (!secure.useTls(certificate.certificateFile(), certificate.keyFile()) || !secure.start(0))
            return false;
        // Points the app at the second server before the form is sent. The credentials are the
        // right ones, so what stops the login is the certificate.
        PreferencesStore::instance().setString(QStringLiteral("current_domain"), secure.baseUrl());
        scene.type(SeedCredentials::demoEmail);
        scene.pressKey(Qt::Key_Tab);
        scene.type(SeedCredentials::demoPassword);
        scene.pressKey(Qt::Key_Return);
        return scene.waitFor([&scene] { return scene.stack()->routeCount() == 2; }) && scene.settle();
    });

const ScreenshotScene networkLoginScene(
    QStringLiteral("11-login-network-login"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
        LoginPage *login = scene.loginPage();
        if (!login)
            return false;
        // A venue's WLAN that wants its terms accepted first.
        scene.server()->forceResponse(QStringLiteral("auth/oauth/token"), 511,
                                      "<html><body><h1>Willkommen im Gäste-WLAN</h1></body></html>", "text/html");
        // Valid credentials again: the notice comes from the forced 511 page, which is HTML where
        // the login expects a token.
        scene.type(SeedCredentials::demoEmail);
        scene.pressKey(Qt::Key_Tab);
        scene.type(SeedCredentials::demoPassword);
        scene.pressKey(Qt::Key_Return);
        return scene.waitFor([&scene] { return scene.stack()->routeCount() == 2; }) && scene.settle();
    });

const ScreenshotScene twoFactorScene(
    QStringLiteral("12-login-two-factor"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
        LoginPage *login = scene.loginPage();
        if (!login)
            return false;
        scene.type(SeedCredentials::tfaEmail);
        scene.pressKey(Qt::Key_Tab);
        scene.type(SeedCredentials::tfaPassword);
        scene.pressKey(Qt::Key_Return);
        // The code field appears only after the server has answered the password. Digits typed
        // earlier would go to whatever had the focus then.
        if (!scene.waitFor([login] { return named<SexyOTPTextField>(login, "tfaField")->isVisible(); }))
            return false;
        // Typed without a click, so the code field must have taken the focus when it appeared.
        // Return is not pressed, and the picture shows the digits entered.
        scene.type(QStringLiteral("4829"));
        return scene.settle();
    });

const ScreenshotScene serverSheetScene(
    QStringLiteral("13-login-server-sheet"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
        LoginPage *login = scene.loginPage();
        if (!login)
            return false;
        // Opens the sheet above the login page; settle waits until it has stopped moving.
        scene.click(named<QToolButton>(login, "serverButton"));
        return scene.settle();
    });

const ScreenshotScene plainHttpRefusedScene(
    QStringLiteral("13-login-server-sheet-plain-http"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
        LoginPage *login = scene.loginPage();
        if (!login)
            return false;
        scene.click(named<QToolButton>(login, "serverButton"));
        // The sheet has to be open before it can be looked up among the stack's children.
        if (!scene.settle())
            return false;
        auto *sheet = scene.stack()->findChild<DomainBottomFieldModal *>();
        if (!sheet)
            return false;
        // Set directly rather than typed, so it does not matter which widget has the focus. The
        // scheme is what gets the address refused on saving.
        named<SexyTextField>(sheet, "domainField")->setText(QStringLiteral("http://checkin.messe-koeln.example/"));
        scene.click(named<CustomButton>(sheet, "saveButton"));
        // Three routes this time: the login page, the sheet, which stays open, and the notice
        // above both.
        return scene.waitFor([&scene] { return scene.stack()->routeCount() == 3; }) && scene.settle();
    });

// Starts signed out because it goes through the form itself, unlike the scenes below that begin
// signed in.
const ScreenshotScene checkInScene(QStringLiteral("20-checkin"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
    // Through the form, as at the entrance; the success notice goes with the
    // old stack, so wait until the new one is calm.
    if (!scene.logInThroughTheForm())
        return false;
    // The idle panel slides up over 500 ms once the settings are read.
    scene.pause(700);
    // The 700 ms pause leaves 200 ms beyond the slide, so the panel is at rest by now.
    return true;
});

const ScreenshotScene menuScene(QStringLiteral("31-menu"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
    CustomNavbar *navbar = topNavbar(scene);
    if (!navbar)
        return false;
    // Through the bar's own button, so the menu is shown with the bar around it and its entry
    // selected.
    scene.click(navbar->itemButton(CustomNavbar::MoreIndex));
    return scene.settle();
});

const ScreenshotScene noticeScene(QStringLiteral("32-notice"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
    // Started without waiting for its end: the picture is wanted while the notice is still up, and
    // settle only waits for its movement to stop.
    Async::startDetached(locate<SnackbarService>().showSnackBar(QStringLiteral("Ticket bereits eingescannt")));
    return scene.settle();
});

const ScreenshotScene errorScene(QStringLiteral("90-navigation-error"), ScreenshotScene::SignedIn,
                                 [](SceneContext &scene) {
                                     // A route that leads to the navigation error screen, which is
                                     // the picture wanted; settling is therefore success here.
                                     scene.navigate(QStringLiteral("/details"));
                                     return scene.settle();
                                 });

} // namespace
