#include "engine/door/admission_questions.h"

#include "engine/door/door_ports.h"
#include "engine/door/scan_pipeline.h"
#include "entities/registration_status.h"
#include "entities/scan_result.h"

AdmissionQuestions::AdmissionQuestions(DoorOfflineBook &offline)
    : m_offline(offline)
{
}

QString AdmissionQuestions::annotate(ScanResult &result, const QString &ticket)
{
    if (!m_offline.isActive())
        return {};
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
        return {};
    result.eventName = known->eventName;
    return known->eventId;
}

QString AdmissionQuestions::questionFor(const ScanResult &planned, const QString &eventId)
{
    if (!planned.requestedPersons.canCheckIn())
        return {};
    if (!eventId.isEmpty() && !m_offline.admitsEvent(eventId))
        return QStringLiteral("Anderes Event: ") + planned.eventName + QStringLiteral(" – trotzdem einchecken?");
    if (!planned.statusWords.isEmpty())
        return QStringLiteral("Status: ") + planned.statusWords + QStringLiteral(" – trotzdem einchecken?");
    return {};
}
