/*
 * Works out whether staff must confirm an admission and words the question. annotate writes the
 * event name and status words into the scan result and returns what the offline book knows of the
 * event; questionFor turns both into one question or an empty string. The result has to pass
 * through annotate first, because questionFor reads the texts left there. askBeforeCheckIn runs
 * the same steps on a made-up scan and searches further when the list lacks the registration.
 */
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
    // The ticket text matters only while the result names no registration itself, so
    // askBeforeCheckIn can pass an empty ticket.
    const QString visitorId =
        result.visitorId.isEmpty() ? ScanPipeline::registrationIdOfTicket(ticket) : result.visitorId;
    const std::optional<OfflineRegistration> known = m_offline.registration(visitorId);
    QString status = known ? known->status : QString();
    // The lookup's word is the newer one.
    if (result.guestInfo && result.guestInfo->status)
        status = *result.guestInfo->status;
    if (!status.isEmpty() && !RegistrationStatus::admits(status))
        result.statusWords = RegistrationStatus::words(status);
    // Absence counts as missing only with an id to look for and a list to look in; without a list
    // it proves nothing.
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
    // An end date of 0 means unknown and counts as not ended. An ended event skips the event
    // question, but the status question below can still come.
    const bool ended = event.endDate > 0 && now.toMSecsSinceEpoch() > event.endDate;
    if (!event.id.isEmpty() && !ended && !m_offline.admitsEvent(event.id))
        return QStringLiteral("Anderes Event: ") + planned.eventName + QStringLiteral(" – trotzdem einchecken?");
    if (!planned.statusWords.isEmpty())
        return QStringLiteral("Status: ") + planned.statusWords + QStringLiteral(" – trotzdem einchecken?");
    if (event.missingFromList)
        return QStringLiteral("Event unbekannt – nicht in der Gästeliste – trotzdem einchecken?");
    return {};
}

void AdmissionQuestions::askBeforeCheckIn(const GuestInfo &info, const QDateTime &now,
                                          std::function<void(QString)> done)
{
    auto planned = std::make_shared<ScanResult>();
    planned->visitorId = info.visitorId.value_or(QString());
    planned->guestInfo = info;
    // Somebody is to come in; who does not change the question.
    CheckInOutGuest mainGuest;
    mainGuest.mainGuest = true;
    planned->requestedPersons.checkinGuests.append(mainGuest);
    const EventOfScan event = annotate(*planned, QString());
    if (!event.missingFromList) {
        done(questionFor(*planned, event, now));
        return;
    }
    // The answer may arrive after this object is destroyed; the expired token then stops the
    // callback before it touches a member.
    std::weak_ptr<bool> alive = m_alive;
    m_offline.findRegistration(planned->visitorId, info,
                               [this, alive, planned, now, done](std::optional<OfflineRegistration> found) {
                                   if (alive.expired())
                                       return;
                                   // If the wider search fails too, missingFromList stays true, so
                                   // the unknown-event question is asked unless status words take
                                   // precedence.
                                   const EventOfScan known =
                                       found ? AdmissionQuestions::found(*planned, *found) : EventOfScan {QString(), 0, true};
                                   done(questionFor(*planned, known, now));
                               });
}
