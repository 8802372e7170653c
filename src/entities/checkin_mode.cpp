/*
 * Converts scan modes to text and back; memberName is the single source of the names.
 */
#include "entities/checkin_mode.h"

namespace {
QString memberName(CheckinMode mode)
{
    switch (mode) {
    case CheckinMode::checkIn:
        return QStringLiteral("checkIn");
    case CheckinMode::checkOut:
        return QStringLiteral("checkOut");
    case CheckinMode::checkInAndOut:
        return QStringLiteral("checkInAndOut");
    }
    // Reached only by a value outside the enumeration.
    return {};
}
} // namespace

QString toText(CheckinMode mode)
{
    return QStringLiteral("CheckinMode.") + memberName(mode);
}

std::optional<CheckinMode> checkinModeFromName(const QString &name)
{
    // Searches kCheckinModes, so a new member must be listed there too. The prefixed
    // "CheckinMode.checkIn" finds nothing.
    for (CheckinMode mode : kCheckinModes) {
        if (memberName(mode) == name)
            return mode;
    }
    return std::nullopt;
}
