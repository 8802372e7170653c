/*
 * Turns the state of a door panel into the words and flags that the success, failure and idle
 * panels display, without touching a widget. success() and failure() each fill a content struct
 * from a DoorPanel, and failure() picks one of several early-returning branches by the panel's
 * kind and result. Lines that may be missing come back empty from small helpers and are stacked by
 * joinedLines(), which drops them. The current time is passed in, so the relative and dated texts
 * depend only on the arguments and the local time zone.
 */
#include "modules/door_panel_content.h"

#include "services/offline_door.h"

#include "services/scan_outcome_text.h"

namespace {

// The time the scanned person came in, for a refusal of a guest inside.
QString refusalDetail(const ScanResult &result, const QDateTime &now)
{
    // The reads of guestInfo and its check-in date further down rely on this test. An empty return
    // makes the line vanish from the detail text.
    if (!result.refusedAsCheckedIn || !result.guestInfo || !result.guestInfo->mainGuestCheckinDate)
        return {};
    // Only the main guest's time is known: an escort's ticket says nothing
    // about when the main guest came.
    if (result.ticketRow.value_or(0) != 0)
        return {};
    // For an offline decision the first letter is lowered behind the prefix: "Eingecheckt um
    // 19:42" becomes "Offline eingecheckt um 19:42".
    const QString since = DoorPanelContent::checkedInSinceText(*result.guestInfo->mainGuestCheckinDate, now);
    // Admitted at this door while the server was gone.
    return result.decidedOffline ? QStringLiteral("Offline ") + since.left(1).toLower() + since.mid(1) : since;
}

QString statusLine(const ScanResult &result)
{
    return result.statusWords.isEmpty() ? QString() : QStringLiteral("Status: ") + result.statusWords;
}

QString waitingLine(int count)
{
    // With nothing waiting the line is empty, and joinedLines() then leaves it out.
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("Danach: 1 weiteres Ergebnis")
                      : QStringLiteral("Danach: ") + QString::number(count) + QStringLiteral(" weitere Ergebnisse");
}

// Puts the line break only between two non-empty parts, so nested calls can stack optional lines
// without leaving a blank one at the start, middle or end.
QString joinedLines(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + QLatin1Char('\n') + second;
}

} // namespace

namespace DoorPanelContent {

ScannerOverlaySuccessContent success(const DoorPanel &panel, const QString &attendance, bool canUndo)
{
    ScannerOverlaySuccessContent content;
    // A panel without a result yields the default content; everything below reads the result.
    if (!panel.result)
        return content;
    const ScanResult &result = *panel.result;
    content.offline = result.decidedOffline;
    content.actionName = ScanOutcomeText::actionName(result);
    // The offline wording replaces the action name set just before, and takes precedence over the
    // "bestätigt" suffix. The suffix is added only to a name that is not empty, so it never stands
    // alone.
    if (content.offline) {
        content.actionName = ScanOutcomeText::isCheckOut(result)
            ? QStringLiteral("Offline ausgecheckt – wird übertragen")
            : QStringLiteral("Offline eingecheckt – wird übertragen");
    } else if (result.confirmation && !content.actionName.isEmpty()) {
        // A send whose answer was lost, found stored by the server.
        content.actionName += QStringLiteral(" – bestätigt");
    }
    content.guestName = ScanOutcomeText::guestName(result);
    content.eventName = result.eventName;
    // An admission whose write may not have reached the disk says so.
    content.statusLine = joinedLines(statusLine(result), content.offline ? result.offlineNote : QString());
    content.subtitle = ScanOutcomeText::subtitle(result);
    content.groupLine = ScanOutcomeText::groupLine(result);
    if (result.guestInfo) {
        content.internalNote = result.guestInfo->internalNote.value_or(QString());
        content.eventInternalNote = result.guestInfo->eventInternalNote.value_or(QString());
    }
    content.showNameBadgeButton = !result.labelPath.isEmpty();
    // Promised only where a badge would print by itself: an offline check-in with direct printing.
    // A check-out gets no note, and neither does a result without settings, which are tested
    // before they are read.
    if (content.offline && !ScanOutcomeText::isCheckOut(result) && result.settings
        && result.settings->printMode == PrintMode::DirectPrint)
        content.badgeNote = QStringLiteral("Namensschild folgt, sobald der Server erreichbar ist");
    content.attendance = attendance;
    content.showUndoButton = canUndo;
    return content;
}

ScannerOverlayFailureContent failure(const DoorPanel &panel, int waitingBehind, const QDateTime &now)
{
    ScannerOverlayFailureContent content;
    // Handled before the result is looked at, because this kind needs only the panel's own guest
    // name, scan time and entry id. Without a name, a scan 7 minutes old reads "Dieses Ticket –
    // vor 7 Minuten".
    if (panel.kind == DoorPanel::Kind::AlreadyScanned) {
        content.alreadyScanned = true;
        content.message = QStringLiteral("Bereits gescannt");
        const QString whom = panel.guestName.isEmpty() ? QStringLiteral("Dieses Ticket") : panel.guestName;
        content.detail = whom + QStringLiteral(" – ") + agoText(panel.scannedAt, now);
        content.showGuestDetailsButton = panel.entryId != 0;
        return content;
    }
    // Every other kind is described from the result, so a panel lacking one gets a general message
    // and no detail.
    if (!panel.result) {
        content.message = QStringLiteral("Unerwarteter Fehler");
        return content;
    }
    const ScanResult &result = *panel.result;
    if (panel.kind == DoorPanel::Kind::Question) {
        // Nothing is sent until staff answer.
        content.question = true;
        content.message = panel.question;
        content.detail =
            joinedLines(ScanOutcomeText::guestName(result), joinedLines(result.eventName, waitingLine(waitingBehind)));
        return content;
    }
    content.message = result.errorMessage;
    // Returns before the connection and guest details are filled in, so this panel shows neither
    // the connection-lost state nor the details button.
    if (result.signInExpired) {
        // Nothing was stored for this ticket: it goes again after the sign-in.
        content.signInExpired = true;
        content.detail = joinedLines(QStringLiteral("Nichts gespeichert – Ticket nach der Anmeldung erneut scannen"),
                                     waitingLine(waitingBehind));
        return content;
    }
    // A connection can be lost at different stages, and any of them sets this flag. Only a loss
    // during the lookup also hides the details button; a later loss keeps it if guest info is
    // present and the decision was not made offline.
    content.connectionLost = result.connectionLoss != ConnectionLoss::None;
    // After a lost lookup nothing is known about the guest yet.
    content.showGuestDetailsButton =
        result.guestInfo.has_value() && result.connectionLoss != ConnectionLoss::Lookup && !result.decidedOffline;
    // The detail text runs from cause to context: why the guest was refused, then event and
    // status, then how many answers wait. Parts that are empty take up no line.
    const QString why =
        joinedLines(joinedLines(refusalDetail(result, now), result.offlineNote), result.unansweredReason);
    const QString registration = joinedLines(result.eventName, statusLine(result));
    content.detail = joinedLines(joinedLines(why, registration), waitingLine(waitingBehind));
    return content;
}

QString offlineStatusText(const OfflineStatus &status, const QDateTime &now)
{
    QString lines;
    // Prefixes the waiting counts only. With 2 waiting and the service reachable, the line is just
    // "2 Check-ins warten auf Übertragung".
    const QString offline = status.serviceUnreachable ? QStringLiteral("Offline – ") : QString();
    if (status.waiting == 1)
        lines = offline + QStringLiteral("1 Check-in wartet auf Übertragung");
    else if (status.waiting > 1)
        lines = offline + QString::number(status.waiting) + QStringLiteral(" Check-ins warten auf Übertragung");
    else if (status.active && status.serviceUnreachable)
        lines = QStringLiteral("Offline – Server nicht erreichbar");
    // Passed as the first part, so the warning stands above the waiting line, or alone if there is
    // none.
    if (status.queueUnreadable)
        lines = joinedLines(QStringLiteral("Offline-Check-ins nicht lesbar – werden nicht übertragen"), lines);
    // Check-ins can still be waiting after the mode is switched off, so those lines are returned
    // and only the list's age is left out.
    if (!status.active)
        return lines;
    QString list;
    if (status.listStand) {
        // Both sides are compared as local calendar days. A list from 23:50 seen at 00:10 is only
        // 20 minutes old, yet it gets its day and month appended, because the bare time would read
        // as today's.
        const QDateTime stand = status.listStand->toLocalTime();
        list = QStringLiteral("Offline-Liste: Stand ") + stand.toString(QStringLiteral("HH:mm"));
        if (stand.date() != now.toLocalTime().date())
            list += QStringLiteral(" (") + stand.toString(QStringLiteral("dd.MM.")) + QLatin1Char(')');
    } else {
        list = status.refreshing ? QStringLiteral("Offline-Liste wird geladen …")
                                 : QStringLiteral("Offline-Liste: noch nicht geladen");
    }
    return joinedLines(lines, list);
}

QString checkedInSinceText(qint64 checkinDateMs, const QDateTime &now)
{
    // The stored value is in milliseconds since the epoch. The calendar day decides the form, not
    // the hours passed: a check-in at 23:50 already shows its date at 00:10.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(checkinDateMs).toLocalTime();
    const QString time = at.toString(QStringLiteral("HH:mm"));
    if (at.date() == now.toLocalTime().date())
        return QStringLiteral("Eingecheckt um ") + time;
    return QStringLiteral("Eingecheckt am ") + at.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" um ")
        + time;
}

QString agoText(const QDateTime &at, const QDateTime &now)
{
    // Division drops the remainder, so 119 seconds count as 1 minute. A time ahead of `now`, as
    // after a clock change, would be negative and is raised to 0, giving "gerade eben".
    const qint64 minutes = std::max<qint64>(0, at.secsTo(now) / 60);
    if (minutes < 1)
        return QStringLiteral("gerade eben");
    if (minutes < 60)
        return minutes == 1 ? QStringLiteral("vor 1 Minute") : QStringLiteral("vor %1 Minuten").arg(minutes);
    // Also rounded down: 119 minutes give "vor 1 Stunde". There is no larger unit, so 26 hours
    // read "vor 26 Stunden".
    const qint64 hours = minutes / 60;
    return hours == 1 ? QStringLiteral("vor 1 Stunde") : QStringLiteral("vor %1 Stunden").arg(hours);
}

} // namespace DoorPanelContent

QString DoorPanelContent::offlineStatusText(OfflineDoor &offline, const QDateTime &now)
{
    OfflineStatus status;
    status.active = offline.isActive();
    status.serviceUnreachable = OfflineDoor::isServiceUnreachable();
    status.refreshing = offline.isRefreshing();
    status.waiting = offline.waitingCount();
    status.queueUnreadable = offline.isQueueUnreadable();
    // Left unset while the mode is off; the overload called below returns before it reads the
    // list's time in that case.
    if (status.active)
        status.listStand = offline.listStand();
    return offlineStatusText(status, now);
}
