// Scenes of the scan history sheet and the camera sheet on the check-in
// screen.

#include "door_screen.h"
#include "modules/bottom_sheet_route.h"
#include "modules/camera_preview.h"
#include "modules/camera_scan_view.h"
#include "modules/scan_history_sheet.h"
#include "modules/scanner_overlay_default.h"
#include "pages/check_in_app_page.h"
#include "qr_images.h"
#include "screenshot_scene.h"
#include "states/scan_history_model.h"

#include <QPainter>
#include <QToolButton>
#include <QVideoSink>

using namespace DoorScreen;

namespace {

ScanHistoryEntry entry(const QString &name, ScanHistoryEntry::Outcome outcome, int minutesAgo,
                       const QString &message = {}, bool undone = false)
{
    ScanHistoryEntry scan;
    // Times are relative to now, so the entries keep their age whenever the scenes run: 9 minutes
    // ago becomes -540 seconds.
    scan.time = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    // The id is built from the name and is only a filler: "Anna Schmidt" gives "v-Anna Schmidt",
    // and an empty name gives just "v-".
    scan.visitorId = QStringLiteral("v-") + name;
    scan.guestName = name;
    scan.outcome = outcome;
    scan.message = message;
    scan.undone = undone;
    // Only the two outcomes that altered something list the main guest as changed. Refused and
    // NoConnection entries leave both lists empty, since no check-in or check-out took place.
    if (outcome == ScanHistoryEntry::Outcome::CheckedIn)
        scan.changed.checkinGuests << CheckInOutGuest::forMainGuest();
    if (outcome == ScanHistoryEntry::Outcome::CheckedOut)
        scan.changed.checkoutGuests << CheckInOutGuest::forMainGuest();
    return scan;
}

const ScreenshotScene historyScene(QStringLiteral("60-scan-history"), ScreenshotScene::SignedIn,
                                   [](SceneContext &scene) {
                                       if (!scene.settle())
                                           return false;
                                       using Outcome = ScanHistoryEntry::Outcome;
                                       // The window is the model's parent and deletes it, so the
                                       // model does not depend on the sheet's lifetime and needs
                                       // no delete here.
                                       auto *model = new ScanHistoryModel(&scene.window());
                                       // Entries are added from oldest to newest, 9, 6, 5, 3 and 1
                                       // minutes ago, the order in which real scans would come in.
                                       model->add(entry(QStringLiteral("Sabine Wagner"), Outcome::CheckedOut, 9));
                                       model->add(entry(QStringLiteral("Michael Becker"), Outcome::Refused, 6,
                                                        QStringLiteral("Gast bereits eingecheckt")));
                                       // The last argument marks the scan as undone while its
                                       // outcome stays CheckedIn; the empty braces stand for no
                                       // message.
                                       model->add(entry(QStringLiteral("Jürgen Öztürk"), Outcome::CheckedIn, 5, {}, true));
                                       // Without a connection the server never names the guest, so
                                       // this entry has an empty name and its message has to carry
                                       // the row.
                                       model->add(entry(QString(), Outcome::NoConnection, 3,
                                                        QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft")));
                                       model->add(entry(QStringLiteral("Anna Schmidt"), Outcome::CheckedIn, 1));
                                       BottomSheetRoute::show(new ScanHistorySheet(model));
                                       return scene.settle();
                                   });

const ScreenshotScene
    historyPrintFailedScene(QStringLiteral("62-scan-history-print-failed"), ScreenshotScene::SignedIn,
                            [](SceneContext &scene) {
                                if (!scene.settle())
                                    return false;
                                using Outcome = ScanHistoryEntry::Outcome;
                                auto *model = new ScanHistoryModel(&scene.window());
                                // This check-in has neither a label path nor a print failure, so
                                // it gives the sheet an ordinary row to set against the two failed
                                // ones.
                                model->add(entry(QStringLiteral("Sabine Wagner"), Outcome::CheckedIn, 7));
                                // entry() has no parameters for printing, so the returned copy is
                                // completed here, before add() receives it.
                                ScanHistoryEntry failed = entry(QStringLiteral("Jürgen Öztürk"), Outcome::CheckedIn, 4);
                                failed.labelPath = QStringLiteral("badges/b-1007.pdf");
                                failed.printFailure = QStringLiteral("Drucker „Empfang-Etiketten“ angehalten");
                                model->add(failed);
                                // A second failure with the same printer message but its own label
                                // path, so the sheet has to show the failure on more than one
                                // scan.
                                ScanHistoryEntry newest = entry(QStringLiteral("Anna Schmidt"), Outcome::CheckedIn, 1);
                                newest.labelPath = QStringLiteral("badges/b-1001.pdf");
                                newest.printFailure = QStringLiteral("Drucker „Empfang-Etiketten“ angehalten");
                                model->add(newest);
                                BottomSheetRoute::show(new ScanHistorySheet(model));
                                return scene.settle();
                            });

const ScreenshotScene cameraScene(QStringLiteral("61-camera-scan"), ScreenshotScene::SignedIn,
                                  [](SceneContext &scene) {
                                      if (!scene.settle())
                                          return false;
                                      // This scene casts the top screen itself and gives up if
                                      // something other than the door is there.
                                      auto *page = qobject_cast<CheckInAppPage *>(scene.topScreen());
                                      if (!page)
                                          return false;
                                      // The button shows where a camera exists; this machine has none.
                                      defaultOverlay(page)->setCameraAvailable(true);
                                      // Can only work after setCameraAvailable(true), which makes
                                      // the button show.
                                      scene.click(cameraButton(page));
                                      if (!scene.waitFor([page] { return page->cameraView() != nullptr; }))
                                          return false;
                                      // The wait has just seen a view, so this pointer is not null
                                      // and can be used for the sink and the preview below.
                                      CameraScanView *view = page->cameraView();
                                      // A ticket with a glare across its code, too much to read yet:
                                      // the sheet stays open.
                                      QImage code = QrImages::render(scene.server().baseUrl()
                                                                     + QStringLiteral("checkin/v-1001?type=main"), 7);
                                      // The temporary painter is destroyed at the end of this
                                      // statement, which finishes the painting before the image is
                                      // read again. The band starts at two fifths of the height
                                      // and covers a quarter of it: for a code 300 pixels high, it
                                      // begins at 120 and is 75 high, right across the middle.
                                      QPainter(&code).fillRect(0, code.height() * 2 / 5, code.width(),
                                                               code.height() / 4, QColor(250, 250, 250));
                                      // The spoiled code is placed on a 1280 by 720 picture, so
                                      // the view receives a frame of a camera's shape rather than
                                      // the bare code.
                                      QImage frame = QrImages::onBackground(code, QSize(1280, 720), 12);
                                      // The frame goes straight into the view's video sink, the
                                      // place where a camera would deliver it, so no device is
                                      // needed.
                                      view->videoSink()->setVideoFrame(QrImages::frameOf(frame));
                                      // The frame may reach the preview later than this call, so
                                      // the picture waits until the preview holds an image;
                                      // otherwise it could show an empty view.
                                      return scene.waitFor([view] { return view->preview()->hasImage(); })
                                             && scene.settle();
                                  });

} // namespace
