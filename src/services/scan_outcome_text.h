#pragma once

#include "entities/scan_result.h"

#include <QString>

// The texts that name a scan's outcome, for the panels, the history and the
// notices. The guest list of a result tells the state before the change.
namespace ScanOutcomeText {

// "Eingecheckt", "Ausgecheckt" or "Ein und Ausgecheckt" by the settings and
// the state before; "" without settings.
QString actionName(const ScanResult &result);
bool isCheckOut(const ScanResult &result);

// Whom the panel names: the marked persons; for a scan that changed several
// persons, the person whose ticket was scanned; otherwise the registration's
// name or e-mail address. A person without a name is "Gast ohne Name", as
// the details screen calls it.
QString guestName(const ScanResult &result);
// `name` as a person's name is shown: trimmed, "Gast ohne Name" when empty.
QString shownName(const QString &name);
// "( Begleitung von <main guest> )" when the person named is an escort.
QString subtitle(const ScanResult &result);
// "3 Personen eingecheckt" when the scan changed more than one person
// ("2 Personen eingecheckt, 1 ausgecheckt" for a mix); "" otherwise.
QString groupLine(const ScanResult &result);

} // namespace ScanOutcomeText
