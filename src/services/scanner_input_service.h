#pragma once

#include "entities/explicit_guest.h"
#include "logging.h"

#include <QString>

#include <optional>

// Reads which person of a registration a ticket URL names.
class ScannerInputService
{
public:
    ScannerInputService();

    // "?type=main" names the main guest (even when the text also holds an
    // escort query); "?type=escort&escort=<n>" names the escort at position
    // n, where everything after "escort=" must be a decimal integer of at
    // most kMaxEscortNumber either way (NumberFormatFailure otherwise). Nothing: no explicit guest.
    std::optional<ExplicitGuest> extractExplicitGuest(const QString &text) const;

    // A decimal integer with optional sign and white space around it, at
    // most kMaxEscortNumber either way (NumberFormatFailure otherwise).
    static qint64 parseEscortNumber(const QString &text);
    // Far more escorts than a registration holds.
    static constexpr qint64 kMaxEscortNumber = 999'999;

private:
    ClassLog log;
};
