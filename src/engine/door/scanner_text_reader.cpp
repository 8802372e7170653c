/*
 * Sorts a submitted text into nothing, a ticket as typed, a ticket read back from the US layout,
 * or an unreadable one; only the staff notice is remembered between calls.
 */
#include "engine/door/scanner_text_reader.h"

#include "engine/door/us_scanner_on_german_layout.h"

#include <utility>

ScannerTextReader::Reading ScannerTextReader::read(const QString &typed)
{
    Reading reading;
    if (typed.isEmpty()) {
        reading.verdict = Verdict::Empty;
        reading.refusal = QStringLiteral("Keine Eingabe");
        return reading;
    }
    if (!UsScannerOnGermanLayout::hasSignature(typed)) {
        reading.ticket = typed;
        return reading;
    }
    reading.usLayout = true;
    // The exchange hands back the old flag: true for the first such text, false afterwards, even
    // if that first text could not be read back.
    reading.tellStaff = !std::exchange(m_toldStaff, true);
    if (const std::optional<QString> meant = UsScannerOnGermanLayout::mapBack(typed)) {
        reading.ticket = *meant;
        return reading;
    }
    // Not the guest's fault: the ticket itself may well be valid.
    reading.verdict = Verdict::LayoutUnreadable;
    reading.refusal = QStringLiteral("Scanner-Tastaturbelegung prüfen");
    return reading;
}
