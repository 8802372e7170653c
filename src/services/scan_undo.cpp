#include "services/scan_undo.h"

#include "entities/failure.h"
#include "locator.h"
#include "modules/scan_history_model.h"
#include "platform/async.h"
#include "services/check_in_service.h"
#include "services/snackbar_service.h"

#include <QPointer>

ScanUndo::ScanUndo()
    : m_checkInService(locate<CheckInService>())
    , m_snackbarService(locate<SnackbarService>())
{
    log.init(QStringLiteral("ScanUndo"), QStringLiteral("initLog()"));
}

QCoro::Task<bool> ScanUndo::undo(ScanHistoryModel *history, quint64 entryId)
{
    const ScanHistoryEntry *entry = history ? history->entry(entryId) : nullptr;
    if (!entry || !entry->canBeUndone() || m_running->contains(entryId))
        co_return false;
    const QString visitorId = entry->visitorId;
    const CheckInOutList reversal = entry->changed.reversed();
    // The screen that owns this object may close while the server answers:
    // after the wait only these locals are used, never the object.
    QPointer<ScanHistoryModel> model(history);
    const std::shared_ptr<QSet<quint64>> running = m_running;
    CheckInService &checkInService = m_checkInService;
    SnackbarService &snackbarService = m_snackbarService;
    const ClassLog undoLog = log;
    running->insert(entryId);
    undoLog.info(QStringLiteral("ScanUndo@undo(): ") + visitorId);
    bool taken = false;
    try {
        co_await checkInService.checkInOutList(reversal, visitorId);
        taken = true;
    } catch (...) {
        const QString message = failureDisplayText(std::current_exception());
        undoLog.info(QStringLiteral("Undo refused: ") + message);
        Async::startDetached(snackbarService.showSnackBar(message, true), QStringLiteral("ScanUndo@showSnackBar"));
    }
    running->remove(entryId);
    if (taken && model)
        model->markUndone(entryId);
    co_return taken;
}
