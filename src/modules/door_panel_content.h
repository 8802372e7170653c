#pragma once

#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "services/door_session.h"

#include <QDateTime>
#include <QString>

#include <optional>

class OfflineDoor;

// What the check-in screen's panels show for a panel of the door session.
namespace DoorPanelContent {

ScannerOverlaySuccessContent success(const DoorPanel &panel, const QString &attendance, bool canUndo);
// Red, grey or amber; `waitingBehind` answers wait behind a red or grey panel.
ScannerOverlayFailureContent failure(const DoorPanel &panel, int waitingBehind, const QDateTime &now);

// The offline mode's lines on the idle panel: the check-ins waiting to be
// sent ("Offline – 3 Check-ins warten auf Übertragung"), and while the mode
// is on, how old the local list is ("Offline-Liste: Stand 19:42"). A queue
// that cannot be read is named first, in every mode. Empty while the mode
// is off and nothing waits.
struct OfflineStatus
{
    bool active = false;
    bool serviceUnreachable = false;
    bool refreshing = false;
    int waiting = 0;
    bool queueUnreadable = false;
    std::optional<QDateTime> listStand;
};
QString offlineStatusText(const OfflineStatus &status, const QDateTime &now);
// The same, of the door's offline mode as it stands.
QString offlineStatusText(OfflineDoor &offline, const QDateTime &now);

// "Eingecheckt um 19:42" for a check-in date today (local time), with the
// date for an earlier day.
QString checkedInSinceText(qint64 checkinDateMs, const QDateTime &now);
// "gerade eben", "vor 1 Minute", "vor 7 Minuten", "vor 2 Stunden".
QString agoText(const QDateTime &at, const QDateTime &now);

} // namespace DoorPanelContent
