#pragma once

#include "entities/check_in_out_list.h"
#include "logging.h"

#include <QCoroTask>
#include <QString>

class CheckInService;

// What an undo did.
struct UndoOutcome
{
    enum class Kind {
        // The persons in `reversed` were taken back.
        Reversed,
        // Everybody the scan changed was changed again elsewhere meanwhile:
        // nothing was sent.
        NothingLeft,
        // The server refused or could not be asked; `message` says why.
        Failed,
    };
    Kind kind = Kind::Failed;
    CheckInOutList reversed;
    QString message;
};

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
