#pragma once

#include "logging.h"

#include <QCoroTask>
#include <QSet>

#include <memory>

class CheckInService;
class ScanHistoryModel;
class SnackbarService;

// Takes back one scan of this run: the persons it checked in are checked
// out again, the persons it checked out are checked in again, in one
// check-in/out request and nobody else. A refusal is shown as an error
// notice with the server's message; the scan then stays as it was.
class ScanUndo
{
public:
    ScanUndo();

    // Completes with whether the server took the undo. Does nothing (false)
    // for a scan that cannot be undone or whose undo is already on its way.
    QCoro::Task<bool> undo(ScanHistoryModel *history, quint64 entryId);

private:
    CheckInService &m_checkInService;
    SnackbarService &m_snackbarService;
    // Scans whose undo is on its way.
    std::shared_ptr<QSet<quint64>> m_running = std::make_shared<QSet<quint64>>();
    ClassLog log;
};
