// Scenes of the menu: the account sheet of a user with two agencies.

#include "modules/account_switcher.h"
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

} // namespace
