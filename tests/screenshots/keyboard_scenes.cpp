// Scenes of the keyboard's way through the screens: the focus ring on a
// menu row, on the idle panel's settings button, on "Weiter Scannen" of a
// red panel, and the menu's "Tastenkürzel".

#include "pages/menu_page.h"
#include "platform/wake_lock.h"
#include "route_names.h"
#include "screenshot_scene.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Tabs until the control named `name` (its text, or its object name) has the keys.
bool tabTo(SceneContext &scene, const QString &name)
{
    // The limit of 40 rounds ends the search when no control matches; Tab wraps around, so an open
    // loop would circle forever.
    for (int i = 0; i < 40; ++i) {
        // Read anew in each round because the Tab before has moved the focus. A control that
        // already has the focus at the start matches without a single Tab.
        QWidget *now = QApplication::focusWidget();
        const auto *button = qobject_cast<QAbstractButton *>(now);
        // Both the object name and a button's text are compared, so callers can pass
        // "settingsButton" as well as "Logout". The first match in tab order wins when several
        // controls share a name.
        if (now && (now->objectName() == name || (button && button->text() == name)))
            return scene.settle();
        // With nothing focused there is no widget to receive the key, so the window gets it and
        // the focus can enter the screen from there.
        QTest::keyClick(now ? now : static_cast<QWidget *>(&scene.window()), Qt::Key_Tab);
    }
    return false;
}

const ScreenshotScene menuFocusScene(QStringLiteral("90-keyboard-menu-focus"), ScreenshotScene::SignedIn,
                                     [](SceneContext &scene) {
                                         WakeLock::setRecorderForTests([](bool) {});
                                         scene.navigate(RouteNames::menu);
                                         return scene.settle() && tabTo(scene, QStringLiteral("Impressum"));
                                     });

const ScreenshotScene menuShortcutsScene(
    QStringLiteral("91-keyboard-menu-shortcuts"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        WakeLock::setRecorderForTests([](bool) {});
        scene.navigate(RouteNames::menu);
        if (!scene.settle())
            return false;
        auto *scroll = scene.topScreen()->findChild<QScrollArea *>();
        if (!scroll)
            return false;
        // Scrolled to the end before tabbing, so the lower part of the menu is in view. This comes
        // after settle(), since the maximum is only right once the layout is done.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        return tabTo(scene, QStringLiteral("Logout"));
    });

const ScreenshotScene doorFocusScene(QStringLiteral("92-keyboard-door-focus"), ScreenshotScene::SignedIn,
                                     [](SceneContext &scene) {
                                         WakeLock::setRecorderForTests([](bool) {});
                                         if (!scene.settle())
                                             return false;
                                         // The sign-in's notice and the first panel come and go first.
                                         scene.pause(5000);
                                         // Found by its object name rather than by a text. The
                                         // search starts after the pause, so a notice that closes
                                         // late cannot take the focus away again.
                                         return tabTo(scene, QStringLiteral("settingsButton"));
                                     });

const ScreenshotScene redPanelFocusScene(
    QStringLiteral("93-keyboard-red-panel-focus"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        WakeLock::setRecorderForTests([](bool) {});
        if (!scene.settle())
            return false;
        // Unlike scanThenWait, this types without waiting for the field's focus and relies on
        // settle() having left the keys there.
        scene.type(scene.server().baseUrl() + QStringLiteral("checkin/v-9999?type=main"));
        scene.pressKey(Qt::Key_Return);
        // A fixed time for the answer and the panel. If the red panel were not up by then, tabTo
        // would find no such button and the scene would fail.
        scene.pause(1500);
        return tabTo(scene, QStringLiteral("Weiter Scannen"));
    });

const ScreenshotScene settingsFocusScene(QStringLiteral("94-keyboard-settings-focus"), ScreenshotScene::SignedIn,
                                         [](SceneContext &scene) {
                                             WakeLock::setRecorderForTests([](bool) {});
                                             scene.navigate(RouteNames::settings);
                                             // The settings page and the details page both have a
                                             // control named "selectBox"; the search finds the one
                                             // on the screen that navigate() has opened.
                                             return scene.settle() && tabTo(scene, QStringLiteral("selectBox"));
                                         });

const ScreenshotScene detailsFocusScene(
    QStringLiteral("95-keyboard-details-focus"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        WakeLock::setRecorderForTests([](bool) {});
        scene.navigate(RouteNames::details, QStringLiteral("v-1001"));
        // The rows arrive with the load, which can end after the screen has settled, so the wait
        // asks for a first selectBox. topScreen() is tested before findChild because it may be
        // null in between.
        if (!scene.settle() || !scene.waitFor([&scene] {
                return scene.topScreen() && scene.topScreen()->findChild<QAbstractButton *>(QStringLiteral("selectBox"));
            }))
            return false;
        return tabTo(scene, QStringLiteral("selectBox"));
    });

} // namespace
