/*
 * Maps print modes to their stored text and back through one shared name switch, so both
 * directions agree. Writing adds the "PrintMode." prefix; reading expects the bare name, in exact
 * case, and otherwise gives nothing.
 */
#include "entities/print_mode.h"

namespace {
QString memberName(PrintMode mode)
{
    switch (mode) {
    case PrintMode::Manual:
        return QStringLiteral("Manual");
    case PrintMode::AutoOpenPrintDialog:
        return QStringLiteral("AutoOpenPrintDialog");
    case PrintMode::DirectPrint:
        return QStringLiteral("DirectPrint");
    }
    return {};
}
} // namespace

QString toText(PrintMode mode)
{
    return QStringLiteral("PrintMode.") + memberName(mode);
}

std::optional<PrintMode> printModeFromName(const QString &name)
{
    for (PrintMode mode : kPrintModes) {
        if (memberName(mode) == name)
            return mode;
    }
    return std::nullopt;
}
