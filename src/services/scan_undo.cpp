/*
 * Undoes a scan by asking the check-in service for the reversed change, which sends just what the
 * server does not have yet. Failures of that call come back as an outcome of kind Failed, so the
 * caller has one result to look at.
 */
#include "services/scan_undo.h"

#include "entities/failure.h"
#include "locator.h"
#include "services/check_in_service.h"

ScanUndo::ScanUndo()
    : m_checkInService(locate<CheckInService>())
{
    log.init(QStringLiteral("ScanUndo"), QStringLiteral("initLog()"));
}

QCoro::Task<UndoOutcome> ScanUndo::undo(QString visitorId, CheckInOutList changed)
{
    // Only locals after the wait: the session may have ended meanwhile.
    CheckInService &checkInService = m_checkInService;
    // Copied into the coroutine, because reading the member after the wait would touch an object
    // that may be gone.
    const ClassLog undoLog = log;
    undoLog.info(QStringLiteral("ScanUndo@undo(): ") + visitorId);
    UndoOutcome outcome;
    try {
        const ConfirmedChange change = co_await checkInService.sendMissingChanges(visitorId, changed.reversed());
        // Nothing sent means that nobody was left in the state the scan had produced.
        outcome.kind = change.sentNothing() ? UndoOutcome::Kind::NothingLeft : UndoOutcome::Kind::Reversed;
        outcome.reversed = change.sent;
    } catch (...) {
        outcome.kind = UndoOutcome::Kind::Failed;
        outcome.message = failureDisplayText(std::current_exception());
        undoLog.info(QStringLiteral("Undo refused: ") + outcome.message);
    }
    co_return outcome;
}
