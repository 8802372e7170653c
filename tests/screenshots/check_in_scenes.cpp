// Scenes of the check-in screen (idle, a check-in, a check-out, a refused
// ticket) and of the scanner settings screen, also with the door's events of
// the offline mode.

#include "app_fixture.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/check_row.h"
#include "modules/scanner_overlay_panel.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/settings_page.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "screenshot_scene.h"
#include "services/offline_door.h"
#include "services/print_queue.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace DoorScreen;

namespace {

// The cast gives null when another screen is on top, so callers have to check the result before
// they touch the page. It looks up the current top screen on each call and keeps nothing between
// scenes.
CheckInAppPage *checkInPage(SceneContext &scene)
{
    return qobject_cast<CheckInAppPage *>(scene.topScreen());
}

// Builds the link a ticket carries. A negative escort, the default, means the main guest; from 0
// on the number goes into the link, so escort 1 ends in "?type=escort&escort=1". The path is
// appended without a slash of its own, so baseUrl() has to end in one.
QString ticket(SceneContext &scene, const QString &visitorId, int escort = -1)
{
    const QString base = scene.server().baseUrl() + QStringLiteral("checkin/") + visitorId;
    if (escort < 0)
        return base + QStringLiteral("?type=main");
    return base + QStringLiteral("?type=escort&escort=") + QString::number(escort);
}

// Scans like the handheld scanner and waits until the outcome's panel has
// slid in completely.
bool scanAndWait(SceneContext &scene, const QString &text, bool (*shown)(const QWidget *screen))
{
    WakeLock::setRecorderForTests([](bool) {});
    CheckInAppPage *page = checkInPage(scene);
    // Keys are sent only once the input field has the focus, otherwise the text would not end up
    // in it. The && keeps the null page from being dereferenced, and without the focus the scene
    // fails instead of scanning into nothing.
    if (!page || !scene.waitFor([page] { return inputField(page)->lineEdit()->hasFocus(); }))
        return false;
    scene.type(text);
    scene.pressKey(Qt::Key_Return);
    // The outcome arrives some time after Return, so the caller's predicate is polled until its
    // panel is there. The wrong outcome, such as a failure where success was expected, never
    // satisfies it and makes the scene fail instead of giving a wrong picture.
    if (!scene.waitFor([page, shown] { return shown(page); }))
        return false;
    // The predicate can already hold while the panel is still growing. The wait is tied to the
    // panel's own animation constant, so it follows when that changes; the 100 ms on top are
    // slack.
    scene.pause(ScannerOverlayPanel::kHeightAnimationMs + 100);
    return scene.settle();
}

// Has to run before the scan whose outcome depends on the modes. The print mode is not a
// parameter: it is set to manual whichever check-in modes are asked for.
void storeModes(const QString &checkinMode, const QString &escortMode)
{
    PreferencesStore::instance().setString(QStringLiteral("scanner_checkin_mode"), checkinMode);
    PreferencesStore::instance().setString(QStringLiteral("scanner_escort_checkin_mode"), escortMode);
    PreferencesStore::instance().setString(QStringLiteral("scanner_print_mode"), QStringLiteral("PrintMode.Manual"));
}

// The scene constants are not used by name further down; constructing them during static
// initialisation hands over the picture's name, the starting state and the steps. The steps run
// later, and returning false reports that the wanted screen was not reached.
const ScreenshotScene idleScene(QStringLiteral("21-checkin-idle"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
    CheckInAppPage *page = checkInPage(scene);
    if (!page)
        return false;
    // Nothing is scanned here, but a panel still moving after the page has opened would spoil the
    // picture, so the wait is as long as after a scan.
    scene.pause(ScannerOverlayPanel::kHeightAnimationMs + 100);
    return scene.settle();
});

const ScreenshotScene greenScene(QStringLiteral("22-checkin-success"), ScreenshotScene::SignedIn,
                                 [](SceneContext &scene) {
                                     return scanAndWait(scene, ticket(scene, SeedData::withNote),
                                                        &showsSuccessOverlay);
                                 });

const ScreenshotScene escortScene(QStringLiteral("23-checkin-escort"), ScreenshotScene::SignedIn,
                                  [](SceneContext &scene) {
                                      return scanAndWait(scene, ticket(scene, SeedData::freshWithTwoEscorts, 1),
                                                         &showsSuccessOverlay);
                                  });

// A check-out also ends in the success overlay, so the predicate is the same as for a check-in.
// The modes are stored first, because the same ticket is refused in the next scene, which does not
// switch to check-out.
const ScreenshotScene orangeScene(QStringLiteral("24-checkin-checkout"), ScreenshotScene::SignedIn,
                                  [](SceneContext &scene) {
                                      storeModes(QStringLiteral("CheckinMode.checkOut"),
                                                 QStringLiteral("EscortCheckinMode.explicitGuest"));
                                      return scanAndWait(scene, ticket(scene, SeedData::checkedInWithEscort),
                                                         &showsSuccessOverlay);
                                  });

// Stores no modes and so relies on those it starts with. The refusal needs the visitor still
// checked in and a mode other than check-out, so nothing the check-out scene changed may carry
// over.
const ScreenshotScene redScene(QStringLiteral("25-checkin-failure"), ScreenshotScene::SignedIn,
                               [](SceneContext &scene) {
                                   // Already in, and the mode only checks in.
                                   return scanAndWait(scene, ticket(scene, SeedData::checkedInWithEscort),
                                                      &showsFailureOverlay);
                               });

// The link has the same form as in the other scenes, so the refusal comes from the visitor id and
// not from an unreadable ticket.
const ScreenshotScene unknownScene(QStringLiteral("26-checkin-unknown-ticket"), ScreenshotScene::SignedIn,
                                   [](SceneContext &scene) {
                                       return scanAndWait(scene, ticket(scene, QStringLiteral("v-0000")),
                                                          &showsFailureOverlay);
                                   });

// A scanner set to the US keyboard layout on a German one: "http://" arrives
// as "httpÖ--", "-" as "ß"; the ticket is read back and staff are told how
// to set the scanner.
const ScreenshotScene usLayoutScene(QStringLiteral("27-door-us-layout-read-back"), ScreenshotScene::SignedIn,
                                    [](SceneContext &scene) {
                                        storeModes(QStringLiteral("CheckinMode.checkIn"),
                                                   QStringLiteral("EscortCheckinMode.all"));
                                        QString typed = ticket(scene, SeedData::withNote);
                                        // Drops the ten characters of the suffix, so that no "?"
                                        // or "=" is left that the wrong layout would change as
                                        // well. The ticket has to be accepted without its type.
                                        typed.chop(QStringLiteral("?type=main").size());
                                        typed.replace(u':', u'Ö').replace(u'/', u'-');
                                        typed.replace(QStringLiteral("v-"), QStringLiteral("vß"));
                                        return scanAndWait(scene, typed, &showsSuccessOverlay);
                                    });

// The text is fixed instead of built by ticket(). Up to its last character it follows the pattern
// of the scene before, so the "@" alone makes it unreadable.
const ScreenshotScene usLayoutUnreadableScene(QStringLiteral("27-door-us-layout-unreadable"),
                                              ScreenshotScene::SignedIn, [](SceneContext &scene) {
                                                  // "@" comes from no key of the US layout read as German.
                                                  return scanAndWait(
                                                      scene, QStringLiteral("httpsÖ--tickets.example-checkin-vß1007@"),
                                                      &showsFailureOverlay);
                                              });

const ScreenshotScene longEmailScene(QStringLiteral("27-checkin-long-email"), ScreenshotScene::SignedIn,
                                    [](SceneContext &scene) {
                                        // No name, only a long e-mail address: it wraps inside the panel.
                                        scene.server().server().putVisitor(
                                            QJsonObject{{"visitorId", "v-long"},
                                                        {"email", "veranstaltungsmanagement.presse@"
                                                                  "landeshauptstadt-duesseldorf.example"},
                                                        {"visitorCount", 1}},
                                            SeedData::mainEventId);
                                        // The id has to match the visitor put on the server above,
                                        // which must happen before the scan looks it up.
                                        return scanAndWait(scene, ticket(scene, QStringLiteral("v-long")),
                                                           &showsSuccessOverlay);
                                    });

const ScreenshotScene settingsScene(QStringLiteral("40-settings"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
    scene.navigate(QStringLiteral("/settings"));
    if (!scene.settle())
        return false;
    auto *page = qobject_cast<SettingsPage *>(scene.topScreen());
    // The selects may appear after the page itself, so their number is awaited. A setting added to
    // or removed from the page needs the 5 adjusted, or the wait fails.
    return page && scene.waitFor([page] { return page->selects().size() == 5; }) && scene.settle();
});

const ScreenshotScene settingsBadgePrinterScene(
    QStringLiteral("42-settings-badge-printer"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // Mode and printer are stored before the page is opened, so that it finds both when it
        // builds its printer section.
        AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                      QStringLiteral("EscortCheckinMode.explicitGuest"),
                                      QStringLiteral("PrintMode.DirectPrint"));
        PrintSetup printer;
        printer.printerName = QStringLiteral("Empfang-Etiketten");
        printer.pageLayout = QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF());
        PrintQueue::storeBadgePrinter(printer);
        scene.navigate(QStringLiteral("/settings"));
        if (!scene.settle())
            return false;
        auto *page = qobject_cast<SettingsPage *>(scene.topScreen());
        if (!page || !scene.waitFor([page] { return named<QLabel>(page, "badgePrinter") != nullptr; }))
            return false;
        auto *scroll = page->findChild<QScrollArea *>();
        // Scrolls just far enough to show the button, with 120 pixels kept free above or below it
        // so that its surroundings are in the picture too.
        scroll->ensureWidgetVisible(named<QAbstractButton>(page, "changePrinterButton"), 0, 120);
        return scene.settle();
    });

const ScreenshotScene settingsOfflineScene(
    QStringLiteral("41-settings-offline-events"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
        // Three current events: the others of the seed are called off.
        for (const char *id : {"ev-sommerfest", "ev-werksfuehrung", "ev-wochenmarkt", "ev-ohne-namen"})
            scene.server().server().putEvent(QJsonObject {{"id", id}, {"displayName", id}, {"status", "CANCELLED"}});
        // Into the store, not through OfflineSettings: the doors of earlier
        // scenes are still alive (the registry keeps them) and would fetch
        // into the same list if they heard of the mode. This scene's door
        // fetches on request.
        PreferencesStore::instance().setString(QStringLiteral("offline_mode"), QStringLiteral("auto"));
        // Blocks in a nested event loop until the list has been fetched. It comes after the events
        // are called off and before the page opens, so the page finds the three remaining ones.
        QCoro::waitFor(locate<OfflineDoor>().refreshList());
        scene.navigate(QStringLiteral("/settings"));
        if (!scene.settle())
            return false;
        auto *page = qobject_cast<SettingsPage *>(scene.topScreen());
        if (!page || !scene.waitFor([page] { return page->doorEventRows().size() == 3; }))
            return false;
        // Switches the middle of the three events off, so that the picture shows both states of a
        // row.
        scene.click(page->doorEventRows().at(1));
        auto *scroll = page->findChild<QScrollArea *>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // The rows are asked for again after the click instead of keeping the earlier pointer. If
        // the click did not uncheck the row, the scene fails without settling.
        return page->doorEventRows().at(1)->isChecked() == false && scene.settle();
    });

} // namespace
