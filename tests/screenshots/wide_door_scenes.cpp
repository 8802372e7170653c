// The check-in screen in a wide window, as on a laptop with the window
// maximised: the green panel large beside the counts and the history, and
// a red one. Meant to be taken on a laptop-sized screen:
//   SCREEN=1366x768 scripts/screenshots 41-door-wide
//   SCREEN=1920x1080 scripts/screenshots 41-door-wide

#include "door_scene_steps.h"
#include "door_screen.h"
#include "pages/check_in_app_page.h"
#include "screenshot_scene.h"
#include "vantora_scanner.h"

#include <QScreen>

namespace {

using namespace DoorScreen;
using namespace DoorSceneSteps;

bool maximise(SceneContext &scene)
{
    scene.window().showMaximized();
    if (!scene.settle())
        return false;
    // Without a window manager (the default run's bare X display) nobody
    // maximises: the window takes the screen itself.
    const QRect screen = scene.window().screen()->availableGeometry();
    if (scene.window().frameGeometry().width() < screen.width()) {
        scene.window().showNormal();
        scene.window().setGeometry(screen);
    }
    return scene.waitFor([&scene] {
        CheckInAppPage *page = doorPage(scene);
        return page && page->isWideLayout();
    });
}

const ScreenshotScene wideSuccessScene(QStringLiteral("41-door-wide-success"), ScreenshotScene::SignedIn,
                                       [](SceneContext &scene) {
                                           if (!maximise(scene))
                                               return false;
                                           // One guest in before, so the history has a row.
                                           return scanThenWait(scene, mainTicket(scene, SeedData::freshWithTwoEscorts),
                                                               [](CheckInAppPage *page) {
                                                                   return showsSuccessOverlay(page);
                                                               })
                                               && scanThenWait(scene, mainTicket(scene, SeedData::withNote),
                                                               [](CheckInAppPage *page) {
                                                                   return showsSuccessOverlay(page)
                                                                       && page->currentResult()
                                                                       && page->currentResult()->visitorId
                                                                       == SeedData::withNote;
                                                               })
                                               && scene.settle();
                                       });

const ScreenshotScene wideRefusalScene(QStringLiteral("41-door-wide-refusal"), ScreenshotScene::SignedIn,
                                       [](SceneContext &scene) {
                                           return maximise(scene)
                                               && scanThenWait(scene, mainTicket(scene, SeedData::checkedInWithEscort),
                                                               [](CheckInAppPage *page) {
                                                                   return showsFailureOverlay(page);
                                                               })
                                               && scene.settle();
                                       });

} // namespace
