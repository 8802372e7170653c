// Scenes of the guest web page: the registration's page as loaded, and the
// error view when the server has no page for it.

#include "modules/custom_web_view.h"
#include "pages/guest_web_details_page.h"
#include "platform/web_view_module.h"
#include "route_names.h"
#include "screenshot_scene.h"

namespace {

// Opens the page (nothing in the application does) and waits until its
// loading has ended.
bool openGuestPage(SceneContext &scene, const QString &visitorId)
{
    WebViewModule::setSearchDirectoriesForTests({QStringLiteral(VANTORA_WEBVIEW_MODULE_DIR)});
    scene.navigate(RouteNames::more, visitorId);
    if (!scene.settle())
        return false;
    auto *page = qobject_cast<GuestWebDetailsPage *>(scene.topScreen());
    if (!page)
        return false;
    if (!scene.waitFor([page] { return page->webView() && !page->webView()->isLoading(); }, 30000))
        return false;
    // The first frame of the page is drawn a moment after it has loaded.
    scene.pause(600);
    return true;
}

const ScreenshotScene loadedScene(QStringLiteral("55-guest-web-page"), ScreenshotScene::SignedIn,
                                  [](SceneContext &scene) { return openGuestPage(scene, QStringLiteral("v-1006")); });

const ScreenshotScene errorScene(QStringLiteral("56-guest-web-page-error"), ScreenshotScene::SignedIn,
                                 [](SceneContext &scene) { return openGuestPage(scene, QStringLiteral("v-9999")); });

} // namespace
