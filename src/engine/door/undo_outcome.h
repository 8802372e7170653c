#pragma once

#include "entities/check_in_out_list.h"

#include <QString>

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
