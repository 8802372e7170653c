// Scenes of the door's offline mode: a guest admitted from the local list
// while the server is gone (blue), the idle panel with check-ins waiting to
// be sent, and the question before a ticket of another event.

#include "door_scene_steps.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/scanner_overlay_panel.h"
#include "pages/check_in_app_page.h"
#include "screenshot_scene.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"

namespace {

using namespace DoorScreen;
using namespace DoorSceneSteps;

// The mode on and the local list loaded.
bool startOffline(SceneContext &scene)
{
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    OfflineDoor &offline = locate<OfflineDoor>();
    return scene.waitFor([&offline] { return !offline.events().isEmpty() && !offline.isRefreshing(); });
}

bool successShown(CheckInAppPage *page)
{
    return showsSuccessOverlay(page);
}

const ScreenshotScene
    admittedScene(QStringLiteral("28-offline-admitted"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!startOffline(scene))
            return false;
        scene.server()->setReachable(false);
        return scanThenWait(scene, mainTicket(scene, SeedData::withNote), successShown) && scene.settle();
    });

const ScreenshotScene
    waitingScene(QStringLiteral("28-offline-idle-waiting"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!startOffline(scene))
            return false;
        scene.server()->setReachable(false);
        for (const QString &visitor : {SeedData::withNote, SeedData::lastNameOnly, SeedData::freshWithTwoEscorts}) {
            if (!scanThenWait(scene, mainTicket(scene, visitor), successShown))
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
                                          return scanThenWait(
                                                     scene, mainTicket(scene, SeedData::noBadgeVisitor),
                                                     [](CheckInAppPage *page) { return showsFailureOverlay(page); })
                                              && scene.settle();
                                      });

} // namespace
