/*
 * Matches the server's status texts on a trimmed, upper-cased copy, once to decide admission and
 * once to choose the German word. Both functions use the same patterns for waiting lists and
 * cancellations, so a change to one belongs in the other.
 */
#include "entities/registration_status.h"

namespace RegistrationStatus {

bool admits(const QString &status)
{
    const QString upper = status.trimmed().toUpper();
    return upper != QStringLiteral("DECLINED") && upper != QStringLiteral("INVITED")
        && !upper.contains(QStringLiteral("WAIT")) && !upper.startsWith(QStringLiteral("CANCEL"));
}

QString words(const QString &status)
{
    const QString upper = status.trimmed().toUpper();
    if (upper == QStringLiteral("DECLINED"))
        return QStringLiteral("Abgesagt");
    // Tested before the "CANCEL" prefix: a status matching both reads "Warteliste".
    if (upper.contains(QStringLiteral("WAIT")))
        return QStringLiteral("Warteliste");
    if (upper.startsWith(QStringLiteral("CANCEL")))
        return QStringLiteral("Storniert");
    if (upper == QStringLiteral("CONFIRMED"))
        return QStringLiteral("Bestätigt");
    if (upper == QStringLiteral("APPEARED"))
        return QStringLiteral("Erschienen");
    if (upper == QStringLiteral("OPEN"))
        return QStringLiteral("Offen");
    if (upper == QStringLiteral("ADDED"))
        return QStringLiteral("Hinzugefügt");
    if (upper == QStringLiteral("INVITED"))
        return QStringLiteral("Eingeladen");
    // Returns the original spelling, not the upper-cased copy.
    return status.trimmed();
}

} // namespace RegistrationStatus
