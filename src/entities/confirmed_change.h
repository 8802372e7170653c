#pragma once

#include "entities/check_in_out_list.h"

#include <QString>

// What a confirmed send found and did: the persons the server already had in
// the wanted state, and the persons it was sent for now.
struct ConfirmedChange
{
    CheckInOutList alreadyDone;
    CheckInOutList sent;
    // The name badge path of the answer; empty when nothing was sent.
    QString labelPath;

    bool sentNothing() const { return !sent.canCheckInOrOut(); }
};
