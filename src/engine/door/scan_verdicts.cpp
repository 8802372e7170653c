/*
 * Writes the outcome of a scan into its ScanResult, as the fields and German texts that tell
 * success, refusal, a lost connection, an expired sign-in and a failed offline save apart. Each
 * function overwrites only the fields it names, so what planning put into the result stays.
 * succeeded() relies on requestedPersons being filled beforehand, as it reports exactly those
 * persons as changed.
 */
#include "engine/door/scan_verdicts.h"

void ScanVerdicts::succeeded(ScanResult &result)
{
    result.errorMessage.clear();
    result.connectionLoss = ConnectionLoss::None;
    result.changedPersons = result.requestedPersons;
}

void ScanVerdicts::refused(ScanResult &result, const QString &failureText)
{
    result.labelPath.clear();
    result.errorMessage = QStringLiteral("Kein gültiges Ticket gefunden: ") + failureText;
}

void ScanVerdicts::unchecked(ScanResult &result, ConnectionLoss loss, const QString &reason)
{
    result.labelPath.clear();
    result.connectionLoss = loss;
    result.errorMessage = loss == ConnectionLoss::Lookup
        ? QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft")
        : QStringLiteral("Verbindung unterbrochen – Check-in nicht bestätigt");
    result.unansweredReason = reason;
}

void ScanVerdicts::expired(ScanResult &result, const QString &text)
{
    result.labelPath.clear();
    result.errorMessage = text;
    result.signInExpired = true;
}

void ScanVerdicts::notStored(ScanResult &result, const QString &reason, bool diskFull)
{
    // An admission that could not be stored must not pass as decided offline, so the result
    // becomes a lookup loss instead.
    result.decidedOffline = false;
    result.errorMessage = diskFull ? QStringLiteral("Speicher voll – Offline-Check-in nicht gespeichert")
                                   : QStringLiteral("Offline-Check-in nicht gespeichert");
    result.connectionLoss = ConnectionLoss::Lookup;
    result.unansweredReason = reason;
}

QString ScanVerdicts::storageUncertain()
{
    return QStringLiteral("Speichern unsicher – bitte Gast-Details prüfen");
}

void ScanVerdicts::refusedOffline(ScanResult &result, const QString &text)
{
    result.labelPath.clear();
    result.errorMessage = text;
}

QString ScanVerdicts::endedEvent(const OfflineRegistration &registration, const ScanResult &planned,
                                 const QDateTime &now)
{
    // An end date of 0 or less counts as no end date. The end itself is still in time: with an end
    // of 1000 ms, a clock at 1000 gives an empty text and 1001 gives the message.
    if (!planned.requestedPersons.canCheckIn() || registration.eventEndDate <= 0
        || now.toMSecsSinceEpoch() <= registration.eventEndDate)
        return {};
    const QString end = QDateTime::fromMSecsSinceEpoch(registration.eventEndDate)
                            .toLocalTime()
                            .toString(QStringLiteral("dd.MM., HH:mm"));
    return registration.eventName + QStringLiteral(" – beendet am ") + end;
}

QString ScanVerdicts::notCheckableOffline()
{
    return QStringLiteral("Ticket offline nicht prüfbar");
}
