/*
 * Turns a finished check-in into a badge print and reports the printer's answer. afterCheckIn
 * reads the settings on each call, deliveryFor maps print mode and origin to a delivery, and print
 * hands the label to the printer. The answer reaches onPrinted, which updates the history entry,
 * the printed note and the notices. Both callbacks are optional.
 */
#include "engine/door/badge_follow_up.h"

#include "engine/door/shift_record.h"

std::optional<BadgeDelivery> BadgeFollowUp::deliveryFor(Origin origin, PrintMode mode)
{
    // Checked before the origin, so direct printing applies to queued admissions too, which
    // otherwise get no badge.
    if (mode == PrintMode::DirectPrint)
        return BadgeDelivery::Direct;
    switch (origin) {
    case Origin::Scan:
        if (mode == PrintMode::Manual)
            return std::nullopt;
        return BadgeDelivery::DialogBeside;
    case Origin::Details:
        if (mode == PrintMode::Manual)
            return std::nullopt;
        return BadgeDelivery::Dialog;
    case Origin::Reprint:
        // Asked for by staff: the dialog, whatever the mode.
        return BadgeDelivery::Dialog;
    case Origin::Queued:
        return std::nullopt;
    }
    return std::nullopt;
}

BadgeFollowUp::BadgeFollowUp(BadgePrinter &printer, ShiftRecord &record, std::function<ScannerSettings()> settings)
    : m_printer(printer)
    , m_record(record)
    , m_settings(std::move(settings))
{
}

bool BadgeFollowUp::afterCheckIn(Origin origin, quint64 entryId, const QString &guestName, const QString &labelPath)
{
    if (labelPath.isEmpty())
        return false;
    // Manual is also what a reprint falls back to when reading the settings throws; deliveryFor
    // still gives it the dialog.
    PrintMode mode = PrintMode::Manual;
    try {
        mode = m_settings().printMode;
    } catch (...) {
        // Unreadable settings: nothing prints by itself; staff choose.
        if (origin != Origin::Reprint)
            return false;
    }
    const std::optional<BadgeDelivery> delivery = deliveryFor(origin, mode);
    if (delivery)
        print(entryId, guestName, labelPath, *delivery);
    return delivery.has_value();
}

void BadgeFollowUp::print(quint64 entryId, const QString &guestName, const QString &labelPath, BadgeDelivery delivery)
{
    // A new attempt clears the failure text of the last one, so the entry shows no stale error
    // while printing runs. Id 0 has no entry to update.
    if (entryId)
        m_record.setPrintFailure(entryId, QString());
    std::weak_ptr<bool> alive = m_alive;
    m_printer.print(labelPath, guestName, delivery, [this, alive, entryId, guestName](BadgePrintOutcome outcome) {
        if (!alive.expired())
            onPrinted(entryId, guestName, outcome);
    });
}

void BadgeFollowUp::onPrinted(quint64 entryId, const QString &guestName, const BadgePrintOutcome &outcome)
{
    const QString whom = guestName.isEmpty() ? QStringLiteral("Gast") : guestName;
    switch (outcome.kind) {
    case BadgePrintOutcome::Kind::Printed:
        m_printedNote = QStringLiteral("Gedruckt: ") + whom;
        if (entryId)
            m_record.setPrintFailure(entryId, QString());
        if (m_printedChanged)
            m_printedChanged();
        return;
    case BadgePrintOutcome::Kind::Failed:
        if (entryId)
            m_record.setPrintFailure(entryId, outcome.failure);
        if (m_notice)
            m_notice(QStringLiteral("Druck fehlgeschlagen: ") + whom + QStringLiteral(" – ") + outcome.failure, true);
        return;
    // A cancelled print changes nothing here: the printed note stays, and the failure text was
    // already cleared when the attempt began.
    case BadgePrintOutcome::Kind::Cancelled:
        return;
    }
}
