// Scenes of the menu: the account sheet of a user with two agencies, the
// footer with version, user, agency and server once the server has answered;
// the door's offline section with conflicts, with an incomplete list and a
// failed refresh, with check-ins waiting for another agency, and the
// question before logout while check-ins wait.

#include "locator.h"
#include "modules/account_switcher.h"
#include "modules/app_info_footer.h"
#include "modules/custom_button.h"
#include "modules/menu_entry.h"
#include "modules/offline_menu_section.h"
#include "modules/pending_check_ins_question.h"
#include "named_widget.h"
#include "pages/menu_page.h"
#include "platform/async.h"
#include "platform/local_database.h"
#include "platform/wake_lock.h"
#include "route_names.h"
#include "screenshot_scene.h"
#include "services/account_service.h"
#include "services/door_session.h"
#include "services/event_service.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "services/offline_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// The mode on and the local list loaded.
bool startOffline(SceneContext &scene)
{
    WakeLock::setRecorderForTests([](bool) {});
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    OfflineDoor &offline = locate<OfflineDoor>();
    return scene.waitFor([&offline] { return !offline.events().isEmpty() && !offline.isRefreshing(); }, 20000);
}

// The server goes away and the door admits these main guests from its list.
bool admitWhileServerGone(SceneContext &scene, const QStringList &visitorIds)
{
    scene.server()->setReachable(false);
    DoorSession &session = locate<DoorSession>();
    OfflineDoor &offline = locate<OfflineDoor>();
    for (const QString &visitorId : visitorIds) {
        if (session.panel().holdsInput() || session.panel().kind == DoorPanel::Kind::Success)
            session.acknowledge();
        const int before = offline.waitingCount();
        session.submit(scene.server().baseUrl() + QStringLiteral("checkin/") + visitorId
                       + QStringLiteral("?type=main"));
        if (!scene.waitFor([&] { return offline.waitingCount() == before + 1; }))
            return false;
    }
    session.acknowledge();
    return true;
}

// No notice left above the screens.
bool noticesGone(SceneContext &scene)
{
    return scene.waitFor(
        [&scene] {
            const QList<Route *> routes = scene.stack()->routes();
            return std::all_of(routes.cbegin(), routes.cend(), [](Route *route) { return route->isPage(); });
        },
        12000);
}

MenuPage *openMenu(SceneContext &scene)
{
    scene.navigate(RouteNames::menu);
    if (!scene.settle())
        return nullptr;
    return qobject_cast<MenuPage *>(scene.topScreen());
}

const ScreenshotScene accountsScene(QStringLiteral("33-menu-accounts"), ScreenshotScene::SignedIn,
                                    [](SceneContext &scene) {
                                        scene.navigate(RouteNames::menu);
                                        if (!scene.settle())
                                            return false;
                                        auto *menu = qobject_cast<MenuPage *>(scene.topScreen());
                                        if (!menu)
                                            return false;
                                        AccountSwitcher *switcher = named<AccountSwitcher>(menu, "AccountSwitcher");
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
    AppInfoFooter *footer = named<AppInfoFooter>(menu, "appInfoFooter");
    return scene.waitFor([footer] { return footer->agencyText() != AppInfoFooter::kLoading; });
});

// Two check-ins admitted offline, refused once the server was back: one
// guest came in at another door meanwhile, the other's event has check-in
// turned off.
const ScreenshotScene
    conflictsScene(QStringLiteral("34-menu-offline-conflicts"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!startOffline(scene)
            || !admitWhileServerGone(scene, {SeedData::checkinDisabledVisitor, SeedData::freshWithTwoEscorts}))
            return false;
        const QJsonObject mainGuest {{QStringLiteral("mainGuest"), true}};
        scene.server()->state().checkInOut(SeedData::freshWithTwoEscorts,
                                           QJsonObject {{QStringLiteral("checkinGuests"), QJsonArray {mainGuest}}},
                                           QString());
        scene.server()->setReachable(true);
        Async::waitFor(locate<EventService>().getEvents());
        OfflineDoor &offline = locate<OfflineDoor>();
        if (!scene.waitFor([&offline] { return offline.conflicts().size() == 2 && !offline.isRefreshing(); })
            || !noticesGone(scene))
            return false;
        MenuPage *menu = openMenu(scene);
        return menu && menu->offlineSection()->conflictRows().size() == 2;
    });

// Two check-ins admitted offline that the server did not take yet when
// staff switched to the other agency: they wait for theirs.
const ScreenshotScene otherAgencyScene(
    QStringLiteral("34-menu-offline-other-agency"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!startOffline(scene)
            || !admitWhileServerGone(scene, {SeedData::freshWithTwoEscorts, SeedData::lastNameOnly}))
            return false;
        scene.server()->forceResponse(QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut"), 503,
                                      R"({"errorType":"UNAVAILABLE","errorMessage":"Wartung"})");
        scene.server()->setReachable(true);
        Async::waitFor(locate<AccountService>().setAccount(QStringLiteral("acc-demo-spree")));
        OfflineDoor &offline = locate<OfflineDoor>();
        Async::waitFor(offline.sendQueue());
        if (!scene.waitFor([&offline] { return !offline.waitingElsewhere().isEmpty(); }) || !noticesGone(scene))
            return false;
        MenuPage *menu = openMenu(scene);
        return menu && !menu->offlineSection()->otherAgencyLines().isEmpty();
    });

// The queue's file damaged under the running door: the menu names it.
const ScreenshotScene queueUnreadableScene(QStringLiteral("34-menu-offline-queue-unreadable"),
                                           ScreenshotScene::SignedIn, [](SceneContext &scene) {
                                               if (!startOffline(scene))
                                                   return false;
                                               OfflineDoor &offline = locate<OfflineDoor>();
                                               const auto close = [](CheckInQueue &queue, OfflineGuestList &) {
                                                   queue.close();
                                               };
                                               Async::waitFor(offline.store().run(close));
                                               LocalDatabase::removeFiles(offline.queue().path());
                                               QFile garbage(offline.queue().path());
                                               if (!garbage.open(QIODevice::WriteOnly))
                                                   return false;
                                               garbage.write(QByteArray(8192, 'x'));
                                               garbage.close();
                                               Async::waitFor(offline.reloadQueue());
                                               MenuPage *menu = openMenu(scene);
                                               return menu && menu->offlineSection()->queueNotice()->isVisibleTo(menu);
                                           });

// The large event with one registration more than the search answers, and
// a refresh that failed afterwards: the list of before stays, and says so.
const ScreenshotScene
    incompleteScene(QStringLiteral("34-menu-offline-incomplete"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        DemoServer &server = scene.server().server();
        server.addLargeEvent();
        QJsonObject extra = server.visitor(SeedData::emailOnly);
        extra.insert(QStringLiteral("visitorId"), QStringLiteral("v-stadtfest-extra"));
        server.putVisitor(extra, QStringLiteral("ev-stadtfest"));
        if (!startOffline(scene) || locate<OfflineDoor>().incompleteEvents().isEmpty())
            return false;
        MenuPage *menu = openMenu(scene);
        if (!menu)
            return false;
        server.forceResponse(QStringLiteral("apiExtern/events/search"), 503, "Service Unavailable", "text/plain");
        MenuEntry *refresh = menu->offlineSection()->refreshEntry();
        scene.click(refresh);
        return scene.waitFor([refresh] { return !refresh->note().isEmpty(); }) && scene.settle();
    });

// The large event filling the search's one page, from a server that sends no
// "paging": how many are missing, nobody knows.
const ScreenshotScene
    fullPageScene(QStringLiteral("34-menu-offline-full-page"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        DemoServer &server = scene.server().server();
        server.addLargeEvent();
        server.leaveOutMember(QStringLiteral("apiExtern/events/{event}/visitors/search"), QStringLiteral("paging"));
        if (!startOffline(scene) || locate<OfflineDoor>().incompleteEvents().isEmpty())
            return false;
        return openMenu(scene) != nullptr && scene.settle();
    });

// Logout while three check-ins admitted offline still wait.
const ScreenshotScene
    logoutQuestionScene(QStringLiteral("34-menu-logout-question"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        if (!startOffline(scene)
            || !admitWhileServerGone(scene,
                                     {SeedData::freshWithTwoEscorts, SeedData::lastNameOnly, SeedData::withNote}))
            return false;
        MenuPage *menu = openMenu(scene);
        if (!menu)
            return false;
        scene.click(menu->findChild<CustomButton *>(QStringLiteral("logoutButton")));
        return scene.waitFor([&scene] { return scene.window().findChild<PendingCheckInsQuestion *>(); })
            && scene.settle();
    });

} // namespace
