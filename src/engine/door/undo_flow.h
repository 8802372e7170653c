#pragma once

#include "engine/door/scan_flow.h"

#include <functional>
#include <memory>

// Takes back what a scan changed: reads the registration first and reverses
// only the persons still in the state the scan left them in, in one
// request; a person changed elsewhere since is left alone. Nothing is taken
// back online while this door's offline admissions of the registration wait,
// as it could overtake them.
class UndoFlow
{
public:
    UndoFlow(DoorServer &server, RegistrationLedger &ledger, const GuestListRules &rules, const Clock &clock,
             ClassLog log);

    void run(QString visitorId, CheckInOutList changed, std::function<void(FlowOutcome)> finish);

private:
    struct Run;
    void onRead(const std::shared_ptr<Run> &run, const RegistrationAnswer &answer);
    void onChange(const std::shared_ptr<Run> &run, const ChangeAnswer &answer);
    void finish(const std::shared_ptr<Run> &run, UndoOutcome undo);

    DoorServer &m_server;
    RegistrationLedger &m_ledger;
    const GuestListRules &m_rules;
    const Clock &m_clock;
    ClassLog log;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
