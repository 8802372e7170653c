/*
 * Builds a guest-list registration from a search hit and tells whether an event is currently
 * running. A search hit carries counts and escort states but no flags for the main guest, so those
 * are worked out from what remains after the escorts are subtracted.
 */
#include "entities/offline_registration.h"

#include "entities/guest.h"

std::optional<OfflineRegistration> OfflineRegistration::fromSearchHit(const Guest &guest, const QString &eventId)
{
    if (!guest.id || guest.id->isEmpty())
        return std::nullopt;
    OfflineRegistration registration;
    registration.eventId = eventId;
    registration.status = guest.status.value_or(QString());
    GuestInfo &info = registration.guestInfo;
    info.visitorId = guest.id;
    if (guest.userAccount) {
        info.firstName = guest.userAccount->firstName;
        info.lastName = guest.userAccount->lastName;
        info.email = guest.userAccount->email;
    }
    info.visitorCount = guest.visitorCount;
    info.checkinCount = guest.checkinCount;
    info.checkoutCount = guest.checkoutCount;
    const qint64 checkoutCount = guest.checkoutCount.value_or(0);
    // An absent list becomes an empty one, which keeps the dereference in the loop below valid.
    info.escortPersons = guest.escortPersons.value_or(QList<EscortInfo>());

    // The counts cover the main guest and the escorts: what the escorts do
    // not account for is the main guest's.
    qint64 escortsInside = 0;
    qint64 escortsOut = 0;
    for (const EscortInfo &escort : *info.escortPersons) {
        if (escort.checkedIn == true && escort.checkedOut != true)
            ++escortsInside;
        if (escort.checkedOut == true)
            ++escortsOut;
    }
    const bool mainInside = guest.checkinCount.value_or(0) - escortsInside > 0;
    // With checkinCount 1, checkoutCount 1 and one escort inside, 1 - 1 leaves nobody inside and 1
    // - 0 leaves one out: the main guest has left.
    const bool mainOut = !mainInside && checkoutCount - escortsOut > 0;
    // Having left implies having come in, so both flags are then set.
    info.mainGuestCheckedIn = mainInside || mainOut;
    info.mainGuestCheckedOut = mainOut;
    return registration;
}

bool OfflineEvent::isRunning(qint64 nowMs) const
{
    // An event without a start runs until its end.
    const bool started = startDate <= 0 || nowMs >= startDate - kRunsBeforeStartMs;
    return started && !hasEnded(nowMs);
}
