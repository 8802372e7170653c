#pragma once

#include "engine/door/guest_list_rules.h"
#include "entities/explicit_guest.h"
#include "entities/scan_result.h"

#include <exception>
#include <optional>

// Decides, by the scanner settings, what one scan of a known registration
// does: whom it checks in or out, or that the guest details must open for
// staff to choose, or that nobody would change (the refusal).
class ScanPlanner
{
public:
    struct PlannedScan
    {
        enum class Step {
            // `result` holds the persons to change (requestedPersons).
            Ready,
            // Nobody would change, or the ticket names nobody valid: `failure`.
            Refused,
            // The guest details screen is where staff choose.
            OpensDetails,
        };
        Step step = Step::Refused;
        ScanResult result;
        std::exception_ptr failure;
    };

    explicit ScanPlanner(const GuestListRules &rules);

    // `result` holds the settings and the registration (guestInfo).
    PlannedScan plan(ScanResult result, const std::optional<ExplicitGuest> &explicitGuest) const;

private:
    PlannedScan::Step decide(ScanResult &result, const std::optional<ExplicitGuest> &explicitGuest) const;
    CheckInOutList plannedChange(const ScanResult &result) const;

    const GuestListRules &m_rules;
};
