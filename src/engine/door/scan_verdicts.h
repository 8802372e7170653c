#pragma once

#include "entities/offline_registration.h"
#include "entities/scan_result.h"

#include <QDateTime>
#include <QString>

// What a scan's result says at its end: the texts and flags of each kind of
// outcome, in one place.
namespace ScanVerdicts {

// A success: no failure, the persons asked are the persons changed.
void succeeded(ScanResult &result);
// The server's refusal (red): "Kein gültiges Ticket gefunden: " + the failure.
void refused(ScanResult &result, const QString &failureText);
// Not checked (grey): the lookup or the check-in/out got no verdict.
void unchecked(ScanResult &result, ConnectionLoss loss, const QString &reason);
// The sign-in expired and could not be renewed.
void expired(ScanResult &result, const QString &text);
// The offline admission could not be stored: nothing was admitted. A full
// disk is named.
void notStored(ScanResult &result, const QString &reason, bool diskFull = false);
// The note of an admission whose write may or may not have reached the disk.
QString storageUncertain();

// The door's own refusal while offline (red), in the words given.
void refusedOffline(ScanResult &result, const QString &text);
// Offline, a check-in for an event that has ended, as the server would
// refuse it: "Frühlingsball – beendet am 01.01., 23:00". Empty while the
// event runs, and for a scan that admits nobody.
QString endedEvent(const OfflineRegistration &registration, const ScanResult &planned, const QDateTime &now);

// "Ticket offline nicht prüfbar", the local list's note when it cannot decide.
QString notCheckableOffline();

} // namespace ScanVerdicts
