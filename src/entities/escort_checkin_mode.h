#pragma once

#include <QString>

#include <array>
#include <optional>

// For whom of a registration a scan acts. Members in display order.
enum class EscortCheckinMode { explicitGuest, manualSelection, all, mainGuestOnly };

inline constexpr std::array kEscortCheckinModes{EscortCheckinMode::explicitGuest, EscortCheckinMode::manualSelection,
                                                EscortCheckinMode::all, EscortCheckinMode::mainGuestOnly};

// "EscortCheckinMode.explicitGuest", ...: the stored and logged form.
QString toText(EscortCheckinMode mode);
std::optional<EscortCheckinMode> escortCheckinModeFromName(const QString &name);
