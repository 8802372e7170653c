// Scenes of the check-in screen at a busy entrance: the count after a
// scan, a guest who is already inside, the server out of reach, a proxy's
// error page in its place, a lost
// check-in answer and its confirmed retry, a slow server, a new ticket being
// checked after a green panel, a ticket scanned again minutes later, an
// expired sign-in that the server would not renew, the login screen it
// leads to, and the door waiting for the credential store after a sign-in.

#include "door_screen.h"
#include "platform/clock.h"
#include "door_scene_steps.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_panel.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "pages/login_page.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "platform/wake_lock.h"
#include "screenshot_scene.h"
#include "services/door_session.h"

#include <QLineEdit>

using namespace DoorScreen;

namespace DoorSceneSteps {

CheckInAppPage *doorPage(SceneContext &scene)
{
    // qobject_cast gives null both for a screen of another type and for no screen at all, so
    // callers need just one check.
    return qobject_cast<CheckInAppPage *>(scene.topScreen());
}

QString mainTicket(SceneContext &scene, const QString &visitorId)
{
    // No slash is put before "checkin/", so the base URL has to end in one. For v-1028 the result
    // is the base URL followed by checkin/v-1028?type=main.
    return scene.server().baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
}

bool scanThenWait(SceneContext &scene, const QString &text, const std::function<bool(CheckInAppPage *)> &until)
{
    // An empty recorder is installed before anything is typed, so it is in place for whatever the
    // scan does with the wake lock.
    WakeLock::setRecorderForTests([](bool) {});
    CheckInAppPage *page = doorPage(scene);
    // type() and pressKey() are given no target widget, so the field must hold the focus first.
    // Without this wait the first characters could go elsewhere and the ticket would arrive cut
    // short.
    if (!page || !scene.waitFor([page] { return inputField(page)->lineEdit()->hasFocus(); }))
        return false;
    scene.type(text);
    scene.pressKey(Qt::Key_Return);
    // The same page pointer is passed to `until` at each poll, so the page has to stay alive
    // through the scan. A condition that never holds makes the wait fail and the scene with it.
    if (!scene.waitFor([page, until] { return until(page); }))
        return false;
    // The condition can hold while the panel is still growing. The pause lasts the whole height
    // animation plus 100 ms, so the picture does not catch it halfway.
    scene.pause(ScannerOverlayPanel::kHeightAnimationMs + 100);
    return true;
}

} // namespace DoorSceneSteps

namespace {

using namespace DoorSceneSteps;

// Handed by name to scanThenWait as its `until`. It accepts whichever failure panel appears, so
// what the picture shows is decided by the switches and the ticket a scene sets up beforehand.
bool failureShown(CheckInAppPage *page)
{
    return showsFailureOverlay(page);
}

const ScreenshotScene countScene(QStringLiteral("27-door-idle-count"), ScreenshotScene::SignedIn,
                                 [](SceneContext &scene) {
                                     if (!scanThenWait(scene, mainTicket(scene, SeedData::withNote),
                                                       [](CheckInAppPage *page) { return showsSuccessOverlay(page); }))
                                         return false;
                                     // The successful scan has raised the count; reset() then
                                     // takes the page back from the green panel. doorPage() needs
                                     // no null check here, as scanThenWait returns true only after
                                     // finding the page.
                                     doorPage(scene)->reset();
                                     // reset() starts outside scanThenWait, so the pause for the
                                     // panel's animation has to be repeated here.
                                     scene.pause(ScannerOverlayPanel::kHeightAnimationMs + 100);
                                     return scene.settle();
                                 });

const ScreenshotScene
    insideScene(QStringLiteral("27-door-already-in"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // No server switch is needed: the seeded registration is already checked in, which is
        // enough for the scan to end in a failure panel.
        return scanThenWait(scene, mainTicket(scene, SeedData::checkedInWithEscort), failureShown) && scene.settle();
    });

const ScreenshotScene
    offlineScene(QStringLiteral("27-door-no-connection"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // The switch sits on the lookup that a scan makes first, so it has to be set before the
        // ticket is typed. The body is empty, unlike the proxy scene's, which carries a page.
        scene.server().server().forceResponse(QStringLiteral("apiExtern/events/visitors/checkinInfos"), 503, "",
                                              "text/html");
        return scanThenWait(scene, mainTicket(scene, SeedData::withNote), failureShown) && scene.settle();
    });

// A proxy in front of the server answers for it: no verdict on the ticket.
const ScreenshotScene
    proxyPageScene(QStringLiteral("27-door-proxy-page"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // Status 502 comes with an HTML body where the app expects the server's own answer, so the
        // scan ends without ticket data.
        scene.server().server().forceResponse(
            QStringLiteral("apiExtern/events/visitors/checkinInfos"), 502,
            "<html><head><title>502 Bad Gateway</title></head><body><center>nginx</center></body></html>\n",
            "text/html");
        return scanThenWait(scene, mainTicket(scene, SeedData::withNote), failureShown) && scene.settle();
    });

const ScreenshotScene unconfirmedScene(
    QStringLiteral("27-door-check-in-unconfirmed"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // Only the check-in's answer is lost. The lookup before it still works, so the door gets
        // as far as sending the check-in and then cannot tell whether it was stored.
        scene.server().server().dropAnswer(QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut"));
        return scanThenWait(scene, mainTicket(scene, SeedData::freshWithTwoEscorts), failureShown) && scene.settle();
    });

const ScreenshotScene slowScene(QStringLiteral("27-door-waiting"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
    // Thirty seconds keep the lookup pending well past the animation pause, so the panel is still
    // waiting when the scene ends.
    scene.server().server().setDelay(QStringLiteral("apiExtern/events/visitors/checkinInfos"), 30000);
    return scanThenWait(scene, mainTicket(scene, SeedData::withNote),
                        [](CheckInAppPage *page) { return defaultOverlay(page)->isWaiting(); });
});

const ScreenshotScene
    confirmedRetryScene(QStringLiteral("27-door-retry-confirmed"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // The dropped answer leaves the check-in stored on the server but unknown to the door,
        // which is the state the retry below starts from.
        scene.server().server().dropAnswer(QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut"));
        if (!scanThenWait(scene, mainTicket(scene, SeedData::freshWithTwoEscorts), failureShown))
            return false;
        // The connection is back: the retry finds the check-in stored.
        scene.server().server().clearSwitches();
        CheckInAppPage *page = doorPage(scene);
        // The signal is emitted directly instead of clicking the button, so whatever is connected
        // to it runs without depending on the button's position. The switches must be cleared
        // before this, or the retry would lose its answer too.
        emit failureOverlay(page)->retryPressed();
        if (!scene.waitFor([page] { return showsSuccessOverlay(page); }))
            return false;
        scene.pause(ScannerOverlayPanel::kHeightAnimationMs + 100);
        return scene.settle();
    });

const ScreenshotScene
    checkingScene(QStringLiteral("27-door-checking-next"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // The first scan must finish before the delay is set: both scans use the same lookup
        // route, and a delayed first one would not turn green in time.
        if (!scanThenWait(scene, mainTicket(scene, SeedData::freshWithTwoEscorts),
                          [](CheckInAppPage *page) { return showsSuccessOverlay(page); }))
            return false;
        scene.server().server().setDelay(QStringLiteral("apiExtern/events/visitors/checkinInfos"), 30000);
        // The next guest's ticket: the green of the one before goes at once.
        return scanThenWait(scene, mainTicket(scene, SeedData::withNote),
                            [](CheckInAppPage *page) { return defaultOverlay(page)->isChecking(); })
            && scene.settle();
    });

const ScreenshotScene
    againScene(QStringLiteral("27-door-scanned-again"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // Static, because Clock is given a bare pointer to it: the object stays valid even after
        // this lambda has returned.
        static TestClock clock;
        Clock::install(&clock);
        const QString text = mainTicket(scene, SeedData::freshWithTwoEscorts);
        // The result is kept instead of returning early, so that each path reaches the line that
        // takes the test clock out again.
        const bool shown = scanThenWait(scene, text, [](CheckInAppPage *page) { return showsSuccessOverlay(page); });
        // Seven minutes later the same ticket comes back.
        clock.advance(7 * 60 * 1000);
        // If the first scan failed, the && skips the second one and `again` is false. Otherwise
        // the identical text is scanned with the clock 420000 ms further on.
        const bool again = shown && scanThenWait(scene, text, failureShown) && scene.settle();
        // Must run before the scene ends, or code that runs later in the process would go on
        // reading the test clock.
        Clock::install(nullptr);
        return again;
    });

bool expiredSignInShown(SceneContext &scene)
{
    scene.server().server().expireAllTokens();
    // Expiring the tokens alone would let the app fetch new ones and carry on. With the refresh
    // tokens revoked as well, renewal fails and the sign-in is really over.
    scene.server().server().revokeRefreshTokens();
    // A failure panel alone could have another cause, so the sign-in button is asked for too. The
    // overlay is queried only once it is known to be showing.
    return scanThenWait(scene, mainTicket(scene, SeedData::withNote), [](CheckInAppPage *page) {
        return showsFailureOverlay(page) && failureOverlay(page)->showsSignInButton();
    });
}

const ScreenshotScene expiredScene(QStringLiteral("27-door-sign-in-expired"), ScreenshotScene::SignedIn,
                                   [](SceneContext &scene) { return expiredSignInShown(scene) && scene.settle(); });

const ScreenshotScene
    signInAgainScene(QStringLiteral("27-door-sign-in-again"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!expiredSignInShown(scene))
            return false;
        // The button exists on the panel because expiredSignInShown has waited for it; clicking it
        // replaces the door with the login screen, which the next wait looks for.
        scene.click(failureOverlay(doorPage(scene))->signInButton());
        return scene.waitFor([&scene] { return scene.loginPage() != nullptr; }) && scene.settle();
    });

const ScreenshotScene
    savingScene(QStringLiteral("27-door-saving-sign-in"), ScreenshotScene::SignedOut, [](SceneContext &scene) {
        // The keyring's prompt after the first sign-in is still open.
        SecretStore::holdJobsForTests();
        // This scene never calls scanThenWait, so it installs the empty recorder itself, before
        // the login brings up the door.
        WakeLock::setRecorderForTests([](bool) {});
        if (!scene.logInThroughTheForm())
            return false;
        CheckInAppPage *page = doorPage(scene);
        // The page is checked for null because nothing before has confirmed that the door is on
        // top after the login.
        if (!page || !scene.waitFor([page] { return page->isWaitingForCredentialStore(); }))
            return false;
        scene.pause(ScannerOverlayPanel::kHeightAnimationMs + 100);
        return scene.settle();
    });

} // namespace
