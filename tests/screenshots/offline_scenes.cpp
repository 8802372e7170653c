// Scenes of the door's offline mode: a guest admitted from the local list
// while the server is gone (blue), the idle panel with check-ins waiting to
// be sent, and the question before a ticket of another event.

#include "locator.h"
#include "modules/scanner_overlay_panel.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/wake_lock.h"
#include "screenshot_scene.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"

#include <QLineEdit>

namespace {

CheckInAppPage *doorPage(SceneContext &scene)
{
    return qobject_cast<CheckInAppPage *>(scene.topScreen());
}

QString mainTicket(SceneContext &scene, const QString &visitorId)
{
    return scene.server().baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
}

// The mode on and the local list loaded.
bool startOffline(SceneContext &scene)
{
    WakeLock::setRecorderForTests([](bool) {});
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    OfflineDoor &offline = locate<OfflineDoor>();
    return scene.waitFor([&offline] { return !offline.events().isEmpty() && !offline.isRefreshing(); });
}

bool scan(SceneContext &scene, const QString &text, const std::function<bool(CheckInAppPage *)> &until)
{
    CheckInAppPage *page = doorPage(scene);
    if (!page || !scene.waitFor([page] { return page->inputField()->lineEdit()->hasFocus(); }))
        return false;
    scene.type(text);
    scene.pressKey(Qt::Key_Return);
    if (!scene.waitFor([page, until] { return until(page); }))
        return false;
    scene.pause(ScannerOverlayPanel::kHeightAnimationMs + 100);
    return true;
}

bool successShown(CheckInAppPage *page)
{
    return page->showSuccessOverlay();
}

const ScreenshotScene
    admittedScene(QStringLiteral("28-offline-admitted"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!startOffline(scene))
            return false;
        scene.server()->setReachable(false);
        return scan(scene, mainTicket(scene, SeedData::withNote), successShown) && scene.settle();
    });

const ScreenshotScene
    waitingScene(QStringLiteral("28-offline-idle-waiting"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!startOffline(scene))
            return false;
        scene.server()->setReachable(false);
        for (const QString &visitor : {SeedData::withNote, SeedData::lastNameOnly, SeedData::freshWithTwoEscorts}) {
            if (!scan(scene, mainTicket(scene, visitor), successShown))
                return false;
            doorPage(scene)->reset();
            scene.pause(ScannerOverlayPanel::kHeightAnimationMs + 100);
        }
        return scene.settle();
    });

const ScreenshotScene otherEventScene(QStringLiteral("28-offline-other-event"), ScreenshotScene::SignedIn,
                                      [](SceneContext &scene) {
                                          OfflineSettings::instance().setDoorEventIds({SeedData::mainEventId});
                                          if (!startOffline(scene))
                                              return false;
                                          return scan(scene, mainTicket(scene, SeedData::noBadgeVisitor),
                                                      [](CheckInAppPage *page) { return page->showFailureOverlay(); })
                                              && scene.settle();
                                      });

} // namespace
