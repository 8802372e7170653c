#pragma once

#include "engine/door/door_ports.h"
#include "entities/print_mode.h"
#include "entities/scanner_settings.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ShiftRecord;

// The badge that follows a check-in: the one place that decides, by the
// print mode, whether it prints directly, opens the dialog or nothing, for
// scans, the guest details and reprints alike, and that reports how it went.
class BadgeFollowUp
{
public:
    enum class Origin {
        // A scan at the door: a dialog opens beside the door, never taking
        // the keyboard from the field.
        Scan,
        // A check-in on the guest details.
        Details,
        // "Erneut drucken" in the history.
        Reprint,
        // An offline admission the server has stored since: its badge
        // prints in "Direkt drucken"; a dialog for a guest long inside would
        // only puzzle the next one.
        Queued,
    };

    // How the badge is delivered; nothing when it is not printed by itself.
    static std::optional<BadgeDelivery> deliveryFor(Origin origin, PrintMode mode);

    BadgeFollowUp(BadgePrinter &printer, ShiftRecord &record, std::function<ScannerSettings()> settings);

    // Called when a notice is due (text, is it an error) and when the
    // printed note changed.
    void onNotice(std::function<void(const QString &, bool)> notice) { m_notice = std::move(notice); }
    void onPrintedNoteChanged(std::function<void()> changed) { m_printedChanged = std::move(changed); }

    // A check-in with a badge: printed as the print mode says. `entryId`
    // is its history entry (0 for none). Whether it prints.
    bool afterCheckIn(Origin origin, quint64 entryId, const QString &guestName, const QString &labelPath);
    // Prints a badge now, the way given.
    void print(quint64 entryId, const QString &guestName, const QString &labelPath, BadgeDelivery delivery);
    // "Gedruckt: Anna Schmidt" after the last badge that printed; "" before.
    const QString &printedNote() const { return m_printedNote; }

private:
    void onPrinted(quint64 entryId, const QString &guestName, const BadgePrintOutcome &outcome);

    BadgePrinter &m_printer;
    ShiftRecord &m_record;
    std::function<ScannerSettings()> m_settings;
    std::function<void(const QString &, bool)> m_notice;
    std::function<void()> m_printedChanged;
    QString m_printedNote;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
