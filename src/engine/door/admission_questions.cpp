#include "engine/door/admission_questions.h"

#include "engine/door/door_ports.h"
#include "engine/door/scan_pipeline.h"
#include "entities/registration_status.h"
#include "entities/scan_result.h"

AdmissionQuestions::AdmissionQuestions(DoorOfflineBook &offline)
    : m_offline(offline)
{
}

AdmissionQuestions::EventOfScan AdmissionQuestions::annotate(ScanResult &result, const QString &ticket)
{
    const QString visitorId =
        result.visitorId.isEmpty() ? ScanPipeline::registrationIdOfTicket(ticket) : result.visitorId;
    const std::optional<OfflineRegistration> known = m_offline.registration(visitorId);
    QString status = known ? known->status : QString();
    // The lookup's word is the newer one.
    if (result.guestInfo && result.guestInfo->status)
        status = *result.guestInfo->status;
    if (!status.isEmpty() && !RegistrationStatus::admits(status))
        result.statusWords = RegistrationStatus::words(status);
    if (!known)
        return {QString(), 0, !visitorId.isEmpty() && m_offline.hasList()};
    return found(result, *known);
}

AdmissionQuestions::EventOfScan AdmissionQuestions::found(ScanResult &result, const OfflineRegistration &registration)
{
    result.eventName = registration.eventName;
    return {registration.eventId, registration.eventEndDate, false};
}

QString AdmissionQuestions::questionFor(const ScanResult &planned, const EventOfScan &event, const QDateTime &now)
{
    if (!planned.requestedPersons.canCheckIn())
        return {};
    const bool ended = event.endDate > 0 && now.toMSecsSinceEpoch() > event.endDate;
    if (!event.id.isEmpty() && !ended && !m_offline.admitsEvent(event.id))
        return QStringLiteral("Anderes Event: ") + planned.eventName + QStringLiteral(" – trotzdem einchecken?");
    if (!planned.statusWords.isEmpty())
        return QStringLiteral("Status: ") + planned.statusWords + QStringLiteral(" – trotzdem einchecken?");
    if (event.missingFromList)
        return QStringLiteral("Event unbekannt – nicht in der Gästeliste – trotzdem einchecken?");
    return {};
}
