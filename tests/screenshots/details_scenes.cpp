// Scenes of the guest details screen: a registration with escorts, some of
// them ticked, and its notes; a large registration; the print sheet; a
// failed load; a failed reload above the rows it kept.

#include "modules/custom_button.h"
#include "modules/guest_list.h"
#include "modules/guest_list_row.h"
#include "modules/print_icon_button.h"
#include "named_widget.h"
#include "pages/guest_details_page.h"
#include "route_names.h"
#include "screenshot_scene.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Opens the details of a registration and waits until its rows are shown
// (or its load has failed).
GuestDetailsPage *openDetails(SceneContext &scene, const QString &visitorId)
{
    // The wait that follows looks at the top screen rather than at a result of navigate(), so the
    // page may appear some time after this call.
    scene.navigate(RouteNames::details, visitorId);
    if (!scene.waitFor([&scene] { return qobject_cast<GuestDetailsPage *>(scene.topScreen()) != nullptr; }))
        return nullptr;
    // The cast is repeated because the wait hands back just a bool. Its condition has already seen
    // the page on top, so the pointer is not null here.
    auto *page = qobject_cast<GuestDetailsPage *>(scene.topScreen());
    // An empty guest list alone would not tell a pending load from a failed one, so loadFailed()
    // ends the wait as well. A page whose load failed is therefore returned like a filled one, and
    // null means that a wait ran out or the screen did not settle. Callers that index rows rely on
    // the rows having arrived.
    if (!scene.waitFor([page] { return !page->guestList().isEmpty() || page->loadFailed(); }) || !scene.settle())
        return nullptr;
    return page;
}

const ScreenshotScene selectionScene(QStringLiteral("50-details-selection"), ScreenshotScene::SignedIn,
                                     [](SceneContext &scene) {
                                         GuestDetailsPage *page = openDetails(scene, SeedData::vipWithFourEscorts);
                                         if (!page)
                                             return false;
                                         // One guest who is in, one who is not: both selection buttons light up.
                                         scene.click(page->list()->row(0)->checkBox());
                                         scene.click(page->list()->row(3)->checkBox());
                                         return scene.settle();
                                     });

const ScreenshotScene manyEscortsScene(QStringLiteral("51-details-many-escorts"), ScreenshotScene::SignedIn,
                                       [](SceneContext &scene) {
                                           GuestDetailsPage *page = openDetails(scene, QStringLiteral("v-1028"));
                                           if (!page)
                                               return false;
                                           // Row 5 exists because openDetails has waited for the
                                           // list. The tick is set before the scroll bar is moved,
                                           // so the position chosen below is the last change
                                           // before settling.
                                           scene.click(page->list()->row(5)->checkBox());
                                           QScrollBar *bar =
                                               named<QScrollArea>(page, "detailsBody")->verticalScrollBar();
                                           // Half of the range shows the middle of the list: a
                                           // maximum of 900 scrolls to 450, and a maximum of 0
                                           // leaves the view at the top.
                                           bar->setValue(bar->maximum() / 2);
                                           return scene.settle();
                                       });

const ScreenshotScene printSheetScene(QStringLiteral("52-details-print-sheet"), ScreenshotScene::SignedIn,
                                      [](SceneContext &scene) {
                                          GuestDetailsPage *page = openDetails(scene, SeedData::freshWithTwoEscorts);
                                          if (!page)
                                              return false;
                                          scene.click(page->list()->row(1)->printButton());
                                          // No condition is polled for the print sheet, so a fixed
                                          // 400 ms gives it time to open before settle() is asked.
                                          scene.pause(400);
                                          return scene.settle();
                                      });

const ScreenshotScene
    loadErrorScene(QStringLiteral("53-details-load-error"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // Set before the page opens, because opening it starts the request that has to fail. With
        // the switch set later, the rows could already be there.
        scene.server()->forceResponse(QStringLiteral("apiExtern/events/visitors/{visitor}/checkin"), 500,
                                      QByteArrayLiteral("{}"));
        // openDetails hands back the page after a failed load too, so a page that is not null is
        // the success of this scene.
        return openDetails(scene, SeedData::freshWithTwoEscorts) != nullptr;
    });

const ScreenshotScene
    reloadErrorScene(QStringLiteral("53-details-reload-error"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        GuestDetailsPage *page = openDetails(scene, SeedData::freshWithTwoEscorts);
        if (!page)
            return false;
        // The check-in goes through; the reload after it finds no server.
        scene.server()->dropConnection(QStringLiteral("apiExtern/events/visitors/{visitor}/checkin"));
        // The first load uses the same route as the reload, so the connection may be dropped only
        // once openDetails has returned with the rows.
        scene.click(named<CustomButton>(page, "checkInAllButton"));
        // Both conditions are needed: the failed reload brings up the error, and the end of the
        // action means the page is no longer busy with the check-in when the picture is taken.
        return scene.waitFor([page] { return page->loadFailed() && !page->actionRunning(); }) && scene.settle();
    });

} // namespace
