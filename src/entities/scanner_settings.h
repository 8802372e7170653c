#pragma once

#include "entities/checkin_mode.h"
#include "entities/escort_checkin_mode.h"
#include "entities/print_mode.h"

// The scanner settings, an immutable value: the three modes, and whether the
// check-in screen plays a sound for each outcome.
struct ScannerSettings
{
    CheckinMode checkinMode = CheckinMode::checkIn;
    EscortCheckinMode escortCheckinMode = EscortCheckinMode::explicitGuest;
    PrintMode printMode = PrintMode::Manual;
    bool soundEnabled = true;

    static const ScannerSettings &defaults();

    bool operator==(const ScannerSettings &other) const = default;
};

// The part of a stored text after its first "." (the whole text without
// one): "CheckinMode.checkOut", "checkOut" and "X.checkOut" all give "checkOut".
QString enumMemberPart(const QString &storedText);

// Reads a member from its stored text by the rule above; fails with a
// Failure when the part names no member.
CheckinMode checkinModeFromText(const QString &storedText);
EscortCheckinMode escortCheckinModeFromText(const QString &storedText);
PrintMode printModeFromText(const QString &storedText);
