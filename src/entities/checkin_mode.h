#pragma once

#include <QString>

#include <array>
#include <optional>

// What a scan does. Members in display order.
enum class CheckinMode { checkIn, checkOut, checkInAndOut };

inline constexpr std::array kCheckinModes{CheckinMode::checkIn, CheckinMode::checkOut, CheckinMode::checkInAndOut};

// "CheckinMode.checkIn", ...: the stored and logged form.
QString toText(CheckinMode mode);
// The member named exactly `name` (the part after the enumeration's name).
std::optional<CheckinMode> checkinModeFromName(const QString &name);
