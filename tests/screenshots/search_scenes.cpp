// Scenes of the guest search: results, a narrowed search with the reset
// button, a search without hits, an account without current events, and the
// large event.

#include "locator.h"
#include "modules/custom_navbar.h"
#include "modules/sexy_textfield.h"
#include "pages/search_page.h"
#include "screenshot_scene.h"
#include "states/search_model.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// Opens the search screen through the navigation bar and waits until the
// events and the first search have arrived.
SearchPage *openSearch(SceneContext &scene)
{
    Route *top = scene.stack() ? scene.stack()->topRoute() : nullptr;
    auto *navbar = top ? qobject_cast<CustomNavbar *>(top->view()) : nullptr;
    if (!navbar)
        return nullptr;
    scene.click(navbar->itemButton(CustomNavbar::SearchIndex));
    if (!scene.waitFor([&scene] { return qobject_cast<SearchPage *>(scene.topScreen()) != nullptr; }))
        return nullptr;
    auto *page = qobject_cast<SearchPage *>(scene.topScreen());
    scene.pause(300);
    if (!scene.waitFor([page] { return page->pendingSearches() == 0; }) || !scene.settle())
        return nullptr;
    return page;
}

bool search(SceneContext &scene, SearchPage *page, const QString &text)
{
    scene.click(page->searchField()->lineEdit());
    scene.type(text);
    scene.pressKey(Qt::Key_Return);
    scene.pause(300);
    return scene.waitFor([page] { return page->pendingSearches() == 0; }) && scene.settle();
}

const ScreenshotScene resultsScene(QStringLiteral("35-search-results"), ScreenshotScene::SignedIn,
                                   [](SceneContext &scene) { return openSearch(scene) != nullptr; });

const ScreenshotScene narrowedScene(QStringLiteral("36-search-narrowed"), ScreenshotScene::SignedIn,
                                    [](SceneContext &scene) {
                                        SearchPage *page = openSearch(scene);
                                        return page && search(scene, page, QStringLiteral("Schmidt"));
                                    });

const ScreenshotScene noGuestsScene(QStringLiteral("37-search-no-guests"), ScreenshotScene::SignedIn,
                                    [](SceneContext &scene) {
                                        SearchPage *page = openSearch(scene);
                                        return page && search(scene, page, QStringLiteral("Niemand"));
                                    });

const ScreenshotScene
    noEventsScene(QStringLiteral("38-search-no-events"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        scene.server()->forceResponse(QStringLiteral("apiExtern/events/search"), 200, R"({"items": []})");
        return openSearch(scene) != nullptr;
    });

const ScreenshotScene
    largeEventScene(QStringLiteral("39-search-large-event"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        scene.server()->addLargeEvent();
        locate<SearchModel>().setEventId(QString::fromLatin1(DemoState::largeEventId));
        return openSearch(scene) != nullptr;
    });

} // namespace
