#pragma once

#include "entities/scan_result.h"

#include <QString>

#include <optional>

// The number of guests inside the event, as the check-in screen shows it:
// taken from each lookup's event figures and moved by the persons a
// check-in or check-out changed, without asking the server again.
class AttendanceCount
{
public:
    // Takes the figures of a scan's lookup; a success also counts the
    // persons it changed. Results without figures leave the count alone.
    void apply(const ScanResult &result);

    // "Im Saal: 523 von 1.200" (German digit grouping), "Im Saal: 523"
    // without a total, "" while nothing is known.
    QString text() const;
    // Moves a known count by `persons` (an undo); nothing while unknown.
    void adjust(qint64 persons);

    // Persons that came in minus persons that left by a successful result,
    // read from its guest list (the state before the change) and settings.
    static qint64 presentChange(const ScanResult &result);

private:
    std::optional<qint64> m_present;
    std::optional<qint64> m_total;
};
