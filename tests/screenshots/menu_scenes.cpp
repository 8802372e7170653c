// Scenes of the menu: the account sheet of a user with two agencies, and the
// footer with version, user, agency and server once the server has answered.

#include "modules/account_switcher.h"
#include "modules/app_info_footer.h"
#include "modules/custom_button.h"
#include "pages/menu_page.h"
#include "route_names.h"
#include "screenshot_scene.h"

namespace {

const ScreenshotScene accountsScene(QStringLiteral("33-menu-accounts"), ScreenshotScene::SignedIn,
                                    [](SceneContext &scene) {
                                        scene.navigate(RouteNames::menu);
                                        if (!scene.settle())
                                            return false;
                                        auto *menu = qobject_cast<MenuPage *>(scene.topScreen());
                                        if (!menu)
                                            return false;
                                        AccountSwitcher *switcher = menu->accountSwitcher();
                                        scene.click(switcher->findChild<CustomButton *>(
                                            QStringLiteral("accountSwitcherButton")));
                                        return scene.waitFor([switcher] { return switcher->sheetContent(); })
                                               && scene.settle();
                                    });

const ScreenshotScene footerScene(QStringLiteral("34-menu-footer"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
    scene.navigate(RouteNames::menu);
    if (!scene.settle())
        return false;
    auto *menu = qobject_cast<MenuPage *>(scene.topScreen());
    if (!menu)
        return false;
    AppInfoFooter *footer = menu->appInfoFooter();
    return scene.waitFor([footer] { return footer->agencyText() != AppInfoFooter::kLoading; });
});

} // namespace
