#pragma once

#include <QString>
#include <QtGlobal>

// A seeded run of the door's shift against the simulated server: a script
// of staff actions and a scheduler that delays, reorders, loses and fails
// the server's answers, all on a test clock. After every step the door's
// rules are checked against the server's ground truth.
namespace DoorSimulation {

struct Outcome
{
    bool passed = true;
    // The broken rule, the step and the last actions; empty on a pass.
    QString failure;
    int steps = 0;
    int scans = 0;
};

Outcome run(quint64 seed, int steps);

} // namespace DoorSimulation
