#pragma once

#include "engine/door/undo_outcome.h"
#include "entities/check_in_out_list.h"
#include "logging.h"

#include <QCoroTask>
#include <QString>

class CheckInService;

// Takes back one scan: reads the registration first and reverses only the
// persons still in the state that the scan left them in, in one check-in/out
// request; a person changed elsewhere since is left alone.
class ScanUndo
{
public:
    ScanUndo();

    QCoro::Task<UndoOutcome> undo(QString visitorId, CheckInOutList changed);

private:
    CheckInService &m_checkInService;
    ClassLog log;
};
