#pragma once

#include <optional>

#include <QtGlobal>

// The one person a ticket URL names: the main guest, or the escort at a
// position (0-based index in "escortPersons").
struct ExplicitGuest
{
    bool isEscort = false;
    // Set only for an escort.
    std::optional<qint64> escortNr;

    static ExplicitGuest mainGuest();
    static ExplicitGuest escortAt(qint64 position);

    bool operator==(const ExplicitGuest &other) const = default;
};
