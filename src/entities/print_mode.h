#pragma once

#include <QString>

#include <array>
#include <optional>

// Whether the print dialog for the name badge opens by itself after a
// check-in. Members in display order; their names start with a capital.
enum class PrintMode { Manual, AutoOpenPrintDialog };

inline constexpr std::array kPrintModes{PrintMode::Manual, PrintMode::AutoOpenPrintDialog};

// "PrintMode.Manual", ...: the stored and logged form.
QString toText(PrintMode mode);
std::optional<PrintMode> printModeFromName(const QString &name);
