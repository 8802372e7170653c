// Scenes of the door's offline mode: a guest admitted from the local list
// while the server is gone (blue), the idle panel with check-ins waiting to
// be sent or with a queue that cannot be read, and the question before a
// ticket of another event.

#include "door_scene_steps.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/scanner_overlay_panel.h"
#include "pages/check_in_app_page.h"
#include "platform/async.h"
#include "platform/local_database.h"
#include "screenshot_scene.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "services/offline_store.h"

#include <QFile>

namespace {

using namespace DoorScreen;
using namespace DoorSceneSteps;

// The mode on and the local list loaded.
bool startOffline(SceneContext &scene)
{
    // The wait needs both halves. A list that already holds events may still be under refresh, and
    // a door that is not refreshing may have nothing loaded yet. If no event arrives within the
    // default 8000 ms this returns false, and the scene calling it gives up.
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    OfflineDoor &offline = locate<OfflineDoor>();
    return scene.waitFor([&offline] { return !offline.events().isEmpty() && !offline.isRefreshing(); });
}

// Looks at the overlay alone and not at which guest it belongs to, so a caller that scans several
// guests has to clear the panel in between.
bool successShown(CheckInAppPage *page)
{
    return showsSuccessOverlay(page);
}

const ScreenshotScene
    admittedScene(QStringLiteral("28-offline-admitted"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!startOffline(scene))
            return false;
        // Only after startOffline: the local list comes from the server, and the ticket scanned
        // next has to be found in it.
        scene.server()->setReachable(false);
        return scanThenWait(scene, mainTicket(scene, SeedData::withNote), successShown) && scene.settle();
    });

const ScreenshotScene
    waitingScene(QStringLiteral("28-offline-idle-waiting"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!startOffline(scene))
            return false;
        scene.server()->setReachable(false);
        // Three different guests, so that three separate check-ins are left waiting. A scan that
        // does not end in the success overlay ends the scene.
        for (const QString &visitor : {SeedData::withNote, SeedData::lastNameOnly, SeedData::freshWithTwoEscorts}) {
            if (!scanThenWait(scene, mainTicket(scene, visitor), successShown))
                return false;
            // Takes away this guest's success overlay. Left standing, it could satisfy
            // successShown for the next scan before that one was handled.
            doorPage(scene)->reset();
            // 100 ms longer than the panel's height animation, so the next scan, or the final
            // picture, starts from a panel at rest.
            scene.pause(ScannerOverlayPanel::kHeightAnimationMs + 100);
        }
        return scene.settle();
    });

const ScreenshotScene queueUnreadableScene(QStringLiteral("28-offline-idle-queue-unreadable"),
                                           ScreenshotScene::SignedIn, [](SceneContext &scene) {
                                               if (!startOffline(scene))
                                                   return false;
                                               // The queue's file damaged under the running door.
                                               OfflineDoor &offline = locate<OfflineDoor>();
                                               // The store hands over the queue and the guest list
                                               // together; only the queue is closed here, and the
                                               // list stays usable.
                                               const auto close = [](CheckInQueue &queue, OfflineGuestList &) {
                                                   queue.close();
                                               };
                                               // Waited for, because the files may be removed and
                                               // replaced only once the queue has let go of them.
                                               Async::waitFor(offline.store().run(close));
                                               LocalDatabase::removeFiles(offline.queue().path());
                                               QFile garbage(offline.queue().path());
                                               if (!garbage.open(QIODevice::WriteOnly))
                                                   return false;
                                               garbage.write(QByteArray(8192, 'x'));
                                               // Writes out what QFile still buffers, so that the
                                               // reload below meets all 8192 bytes.
                                               garbage.close();
                                               Async::waitFor(offline.reloadQueue());
                                               // Checks the door's own flag, so the scene fails if
                                               // the reload accepted the file.
                                               return offline.isQueueUnreadable() && scene.settle();
                                           });

const ScreenshotScene otherEventScene(QStringLiteral("28-offline-other-event"), ScreenshotScene::SignedIn,
                                      [](SceneContext &scene) {
                                          // Ties the door to the main event before the list loads.
                                          // The server stays reachable in this scene; the question
                                          // comes from the ticket's event and not from a lost
                                          // connection.
                                          OfflineSettings::instance().setDoorEventIds({SeedData::mainEventId});
                                          if (!startOffline(scene))
                                              return false;
                                          // The question is shown in the failure overlay, hence a
                                          // different condition from the scenes that admit a
                                          // guest.
                                          return scanThenWait(
                                                     scene, mainTicket(scene, SeedData::noBadgeVisitor),
                                                     [](CheckInAppPage *page) { return showsFailureOverlay(page); })
                                              && scene.settle();
                                      });

} // namespace
