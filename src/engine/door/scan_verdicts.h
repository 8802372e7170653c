#pragma once

#include "entities/scan_result.h"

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
// The offline admission could not be stored: nothing was admitted.
void notStored(ScanResult &result, const QString &reason);

// "Ticket offline nicht prüfbar", the local list's note when it cannot decide.
QString notCheckableOffline();

} // namespace ScanVerdicts
