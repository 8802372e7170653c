/*
 * Converts escort modes to text and back, with memberName serving both directions.
 */
#include "entities/escort_checkin_mode.h"

namespace {
QString memberName(EscortCheckinMode mode)
{
    // Without a default branch, compilers can warn when a new member has no name here.
    switch (mode) {
    case EscortCheckinMode::explicitGuest:
        return QStringLiteral("explicitGuest");
    case EscortCheckinMode::manualSelection:
        return QStringLiteral("manualSelection");
    case EscortCheckinMode::all:
        return QStringLiteral("all");
    case EscortCheckinMode::mainGuestOnly:
        return QStringLiteral("mainGuestOnly");
    }
    return {};
}
} // namespace

QString toText(EscortCheckinMode mode)
{
    return QStringLiteral("EscortCheckinMode.") + memberName(mode);
}

std::optional<EscortCheckinMode> escortCheckinModeFromName(const QString &name)
{
    // Compares exactly, including case: "all" is found, while "All" and "EscortCheckinMode.all"
    // give nullopt. A mode missing from kEscortCheckinModes is never found.
    for (EscortCheckinMode mode : kEscortCheckinModes) {
        if (memberName(mode) == name)
            return mode;
    }
    return std::nullopt;
}
