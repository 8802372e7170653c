#pragma once

#include <QString>

#include <optional>

// One person of a registration as the screens list it: row 0 is the main
// guest, row i (i >= 1) the escort at position i - 1. Built only by
// CheckInService::getGuestList; afterwards only `selected` changes.
struct GuestListElement
{
    QString name;
    // Present: checked in and not checked out again.
    bool checkedIn = false;
    bool isEscort = false;
    // The server's escort number plus 1; absent for the main guest and for an
    // escort without number. Not the escort's position.
    std::optional<qint64> escortNr;
    qint64 presentDatesCount = 0;
    bool selected = false;

    bool operator==(const GuestListElement &other) const = default;
};
