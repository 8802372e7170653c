// Scenes of the scan history sheet and the camera sheet on the check-in
// screen.

#include "modules/bottom_sheet_route.h"
#include "modules/camera_preview.h"
#include "modules/camera_scan_view.h"
#include "modules/scan_history_model.h"
#include "modules/scan_history_sheet.h"
#include "qr_images.h"
#include "screenshot_scene.h"

#include <QVideoSink>

namespace {

ScanHistoryEntry entry(const QString &name, ScanHistoryEntry::Outcome outcome, int minutesAgo,
                       const QString &message = {}, bool undone = false)
{
    ScanHistoryEntry scan;
    scan.time = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    scan.visitorId = QStringLiteral("v-") + name;
    scan.guestName = name;
    scan.outcome = outcome;
    scan.message = message;
    scan.undone = undone;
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
                                       auto *model = new ScanHistoryModel(&scene.window());
                                       model->add(entry(QStringLiteral("Sabine Wagner"), Outcome::CheckedOut, 9));
                                       model->add(entry(QStringLiteral("Michael Becker"), Outcome::Refused, 6,
                                                        QStringLiteral("Gast bereits eingecheckt")));
                                       model->add(entry(QStringLiteral("Jürgen Öztürk"), Outcome::CheckedIn, 5, {}, true));
                                       model->add(entry(QString(), Outcome::NoConnection, 3,
                                                        QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft")));
                                       model->add(entry(QStringLiteral("Anna Schmidt"), Outcome::CheckedIn, 1));
                                       BottomSheetRoute::show(new ScanHistorySheet(model));
                                       return scene.settle();
                                   });

const ScreenshotScene cameraScene(QStringLiteral("61-camera-scan"), ScreenshotScene::SignedIn,
                                  [](SceneContext &scene) {
                                      if (!scene.settle())
                                          return false;
                                      auto *view = new CameraScanView(QCameraDevice());
                                      BottomSheetRoute::show(view);
                                      const QString ticket = scene.server().baseUrl()
                                                             + QStringLiteral("checkin/v-1001?type=main");
                                      QImage frame = QrImages::onBackground(QrImages::render(ticket, 7),
                                                                            QSize(1280, 720), 12);
                                      // One frame of a ticket held up to the camera; nobody acts on the
                                      // code read from it, so the sheet stays open.
                                      view->videoSink()->setVideoFrame(QrImages::frameOf(frame));
                                      return scene.waitFor([view] { return view->preview()->hasImage(); })
                                             && scene.settle();
                                  });

} // namespace
