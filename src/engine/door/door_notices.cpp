/*
 * Turns scan, undo and queue outcomes into the German texts and panel kinds the door shows. The
 * functions keep no state and work from their arguments alone. Those with an isError parameter
 * write through it unconditionally, so it must point to a valid bool.
 */
#include "engine/door/door_notices.h"

#include "services/scan_outcome_text.h"

namespace {

QString whomOf(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Gast") : name;
}

} // namespace

DoorPanel::Kind DoorNotices::panelKindOf(const ScanResult &result)
{
    // The order decides when several marks are set: success comes first, and an expired sign-in
    // wins over a lost connection. Whatever remains is a plain failure.
    if (result.isSuccess())
        return DoorPanel::Kind::Success;
    if (result.signInExpired)
        return DoorPanel::Kind::SignInExpired;
    if (result.connectionLoss != ConnectionLoss::None)
        return DoorPanel::Kind::NoConnection;
    return DoorPanel::Kind::Failure;
}

DoorPanel DoorNotices::refusedInput(quint64 number, const QString &message)
{
    DoorPanel refused;
    refused.kind = DoorPanel::Kind::Failure;
    refused.number = number;
    // The optional result must hold a value before its message can be set. The entry id keeps its
    // default of 0, as no history entry belongs to this panel.
    refused.result = ScanResult {};
    refused.result->errorMessage = message;
    return refused;
}

QString DoorNotices::waiting(int count)
{
    // Only exactly 1 takes the singular; 0 would read "0 weitere Ergebnisse warten".
    return count == 1 ? QStringLiteral("1 weiteres Ergebnis wartet")
                      : QString::number(count) + QStringLiteral(" weitere Ergebnisse warten");
}

QString DoorNotices::olderOutcome(const ScanResult &result, bool *isError)
{
    *isError = !result.isSuccess();
    if (result.isSuccess())
        return ScanOutcomeText::guestName(result) + QStringLiteral(": ") + ScanOutcomeText::actionName(result);
    return whomOf(ScanOutcomeText::guestName(result)) + QStringLiteral(": ") + result.errorMessage;
}

QString DoorNotices::unaskedQuestion(const ScanResult &result, const QString &question)
{
    return whomOf(ScanOutcomeText::guestName(result)) + QStringLiteral(": nicht eingecheckt – ") + question;
}

QString DoorNotices::undone(const UndoOutcome &undo, bool wasCheckIn, const QString &guestName, bool *isError)
{
    *isError = undo.kind != UndoOutcome::Kind::Reversed;
    switch (undo.kind) {
    case UndoOutcome::Kind::Reversed:
        // With the name Anna Schmidt this gives "Check-in von Anna Schmidt rückgängig gemacht";
        // without a name the "von" part drops out instead of naming a "Gast".
        return (wasCheckIn ? QStringLiteral("Check-in") : QStringLiteral("Check-out"))
            + (guestName.isEmpty() ? QString() : QStringLiteral(" von ") + guestName)
            + QStringLiteral(" rückgängig gemacht");
    case UndoOutcome::Kind::NothingLeft:
        return QStringLiteral("Nichts rückgängig gemacht: ") + whomOf(guestName)
            + QStringLiteral(" wurde inzwischen anders erfasst");
    case UndoOutcome::Kind::Failed:
        // Leaves the switch for the return below, which passes on the undo's own message.
        break;
    }
    return undo.message;
}

QString DoorNotices::conflict(const QueuedCheckIn &entry)
{
    return QStringLiteral("Konflikt: ") + whomOf(entry.guestName) + QStringLiteral(" – ") + entry.message;
}
