#pragma once

#include <QString>

#include <array>
#include <optional>

// Whether the name badge is printed by itself after a check-in: not at all,
// through the print dialog, or straight on the printer last chosen in the
// dialog. Members in display order; their names start with a capital.
enum class PrintMode { Manual, AutoOpenPrintDialog, DirectPrint };

inline constexpr std::array kPrintModes{PrintMode::Manual, PrintMode::AutoOpenPrintDialog, PrintMode::DirectPrint};

// "PrintMode.Manual", ...: the stored and logged form.
QString toText(PrintMode mode);
std::optional<PrintMode> printModeFromName(const QString &name);
