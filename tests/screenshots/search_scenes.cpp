// Scenes of the guest search: results, a narrowed search with the reset
// button, guests of the same name told apart, a search without hits, a
// search under way, an account without current events, an event list that
// is loading or failed, a failed search, and the large event.

#include "locator.h"
#include "modules/custom_navbar.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/search_page.h"
#include "screenshot_scene.h"
#include "states/search_model.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QLineEdit>

namespace {

// Opens the search screen through the navigation bar and waits until the
// events and the first search have arrived.
SearchPage *openSearch(SceneContext &scene)
{
    // The stack can be missing, so both steps allow for null. A top route whose view is not the
    // navigation bar also ends in nullptr, which the scenes treat as failure.
    Route *top = scene.stack() ? scene.stack()->topRoute() : nullptr;
    auto *navbar = top ? qobject_cast<CustomNavbar *>(top->view()) : nullptr;
    if (!navbar)
        return nullptr;
    scene.click(navbar->itemButton(CustomNavbar::SearchIndex));
    // The click may take effect later, so the page is looked up again until it is the top screen;
    // only then is the pointer fetched for use.
    if (!scene.waitFor([&scene] { return qobject_cast<SearchPage *>(scene.topScreen()) != nullptr; }))
        return nullptr;
    auto *page = qobject_cast<SearchPage *>(scene.topScreen());
    // No pending search can also mean that the first one has not begun. The pause gives it time to
    // start before the count is read.
    scene.pause(300);
    // Counts guest searches only. The event list may still be loading or have failed when this
    // returns, which the scenes about events rely on. A guest search that never ends makes it
    // return nullptr.
    if (!scene.waitFor([page] { return page->pendingSearches() == 0; }) || !scene.settle())
        return nullptr;
    return page;
}

// Expects a page from openSearch, with no search running. It returns true once the search has
// ended, whether or not it found anybody, so it serves the scene without hits as well.
bool search(SceneContext &scene, SearchPage *page, const QString &text)
{
    // Typing goes to the widget with the keyboard focus, so the inner line edit is clicked first.
    scene.click(named<SexyTextField>(page, "searchField")->lineEdit());
    scene.type(text);
    scene.pressKey(Qt::Key_Return);
    // As in openSearch, time for the search to start; otherwise the zero from before Return would
    // end the wait at once.
    scene.pause(300);
    return scene.waitFor([page] { return page->pendingSearches() == 0; }) && scene.settle();
}

// Route patterns for the server's forced, stalled and dropped answers. The part in braces is
// passed on as written, not filled in with an event's id.
const QString kEventSearch = QStringLiteral("apiExtern/events/search");
const QString kGuestSearch = QStringLiteral("apiExtern/events/{event}/visitors/search");

// Nothing is typed: the picture shows what the first search brings by itself.
const ScreenshotScene resultsScene(QStringLiteral("35-search-results"), ScreenshotScene::SignedIn,
                                   [](SceneContext &scene) { return openSearch(scene) != nullptr; });

const ScreenshotScene narrowedScene(QStringLiteral("36-search-narrowed"), ScreenshotScene::SignedIn,
                                    [](SceneContext &scene) {
                                        SearchPage *page = openSearch(scene);
                                        return page && search(scene, page, QStringLiteral("Schmidt"));
                                    });

const ScreenshotScene
    sameNameScene(QStringLiteral("36-search-same-name"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // Two more registrations of an "Anna Schmidt".
        QJsonObject other = scene.server()->visitor(SeedData::freshWithTwoEscorts);
        // A new id for each copy keeps it a registration of its own beside the guest it was copied
        // from.
        other.insert(QStringLiteral("visitorId"), QStringLiteral("v-1901"));
        other.insert(QStringLiteral("email"), QStringLiteral("anna.schmidt@stadtwerke-koeln.example"));
        scene.server()->putVisitor(other, SeedData::mainEventId);
        // The same object is changed again after the first copy was stored. v-1901 differs by its
        // e-mail address; v-1902 has no address and differs by its company.
        other.insert(QStringLiteral("visitorId"), QStringLiteral("v-1902"));
        other.remove(QStringLiteral("email"));
        other.insert(QStringLiteral("company"), QStringLiteral("Domblick Immobilien GmbH"));
        scene.server()->putVisitor(other, SeedData::mainEventId);
        // Opened after both copies are stored, so even the first search can find them.
        SearchPage *page = openSearch(scene);
        return page && search(scene, page, QStringLiteral("Anna Schmidt"));
    });

const ScreenshotScene noGuestsScene(QStringLiteral("37-search-no-guests"), ScreenshotScene::SignedIn,
                                    [](SceneContext &scene) {
                                        SearchPage *page = openSearch(scene);
                                        return page && search(scene, page, QStringLiteral("Niemand"));
                                    });

const ScreenshotScene noEventsScene(QStringLiteral("38-search-no-events"), ScreenshotScene::SignedIn,
                                    [](SceneContext &scene) {
                                        // A successful answer with an empty list, set before the
                                        // page asks for its events. The failed scene below drops
                                        // the connection instead.
                                        scene.server()->forceResponse(kEventSearch, 200, R"({"items": []})");
                                        return openSearch(scene) != nullptr;
                                    });

// Stalls the search only after openSearch, which waits for the first search to finish and would
// run out of time otherwise. The typing is repeated here because search() also waits for the count
// to return to zero.
const ScreenshotScene busyScene(QStringLiteral("37-search-busy"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
    SearchPage *page = openSearch(scene);
    if (!page)
        return false;
    // The answer does not come: the search is still running.
    scene.server()->stall(kGuestSearch);
    scene.click(named<SexyTextField>(page, "searchField")->lineEdit());
    scene.type(QStringLiteral("Schmidt"));
    scene.pressKey(Qt::Key_Return);
    // Exactly one: the first search is done, so this is the one just typed.
    if (!scene.waitFor([page] { return page->pendingSearches() == 1; }))
        return false;
    // The indicator's arc has grown by then.
    scene.pause(500);
    return scene.settle();
});

const ScreenshotScene
    eventsLoadingScene(QStringLiteral("38-search-events-loading"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // Before the page opens, unlike in busyScene, because here the very first request for
        // events has to hang. openSearch still returns, since it does not wait for the events.
        scene.server()->stall(kEventSearch);
        SearchPage *page = openSearch(scene);
        if (!page || !scene.waitFor([page] { return page->eventsState().isLoading(); }))
            return false;
        scene.pause(500);
        return scene.settle();
    });

const ScreenshotScene
    eventsFailedScene(QStringLiteral("38-search-events-failed"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // Breaks the connection rather than answering with an error status. The failure may arrive
        // after openSearch returns, so it is waited for separately.
        scene.server()->dropConnection(kEventSearch);
        SearchPage *page = openSearch(scene);
        return page && scene.waitFor([page] { return page->eventsState().hasFailed(); }) && scene.settle();
    });

const ScreenshotScene
    searchFailedScene(QStringLiteral("38-search-failed"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // A failed search no longer counts as pending, so openSearch gets through and the state
        // tells the failure from an empty result.
        scene.server()->dropConnection(kGuestSearch);
        SearchPage *page = openSearch(scene);
        return page && scene.waitFor([page] { return page->searchState().hasFailed(); }) && scene.settle();
    });

const ScreenshotScene
    largeEventScene(QStringLiteral("39-search-large-event"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        scene.server()->addLargeEvent();
        // Chosen in the shared model before the page opens, so that its first search already
        // concerns the large event.
        locate<SearchModel>().setEventId(QString::fromLatin1(DemoState::largeEventId));
        return openSearch(scene) != nullptr;
    });

} // namespace
