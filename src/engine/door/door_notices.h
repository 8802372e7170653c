#pragma once

#include "engine/door/door_panel.h"
#include "engine/door/undo_outcome.h"
#include "entities/queued_check_in.h"
#include "entities/scan_result.h"

#include <QString>

// The door's words: the notices a shift gives and the panel an outcome takes.
namespace DoorNotices {

DoorPanel::Kind panelKindOf(const ScanResult &result);
// The red panel of a submitted text that is no ticket to ask about ("Keine
// Eingabe"): nothing was sent.
DoorPanel refusedInput(quint64 number, const QString &message);
// "1 weiteres Ergebnis wartet", "3 weitere Ergebnisse warten".
QString waiting(int count);
// An outcome that a newer scan keeps from the panel: "Anna Schmidt:
// Eingecheckt", or the guest and the failure; whether it is an error.
QString olderOutcome(const ScanResult &result, bool *isError);
// A question a newer scan keeps from the panel: nobody was admitted.
QString unaskedQuestion(const ScanResult &result, const QString &question);
// What an undo did; whether it is an error.
QString undone(const UndoOutcome &undo, bool wasCheckIn, const QString &guestName, bool *isError);
QString conflict(const QueuedCheckIn &entry);

} // namespace DoorNotices
