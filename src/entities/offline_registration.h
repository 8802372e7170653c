#pragma once

#include "entities/guest_info.h"
#include "entities/search_page.h"

#include <QString>

#include <optional>

struct Guest;

// One registration of the door's local guest list: what the guest search
// answered for it, with the event it belongs to, and the changes this door
// made offline on top.
struct OfflineRegistration
{
    QString eventId;
    QString eventName;
    // The event's end, ms since 1970 UTC; 0 when unknown.
    qint64 eventEndDate = 0;
    // The list holds what an offline admission needs (names, escorts); with
    // the offline mode off it keeps only registration, event and status.
    bool admissible = false;
    // The registration's status as the server spells it ("CONFIRMED", ...).
    QString status;
    // As a visitor lookup would answer it, without the event's figures. The
    // main guest's state is derived from the counts and the escorts' states.
    GuestInfo guestInfo;
    // When this door last checked the main guest in offline (ms since 1970
    // UTC); absent when it did not.
    std::optional<qint64> offlineCheckinAt;

    // A search hit of that event. Without a visitor id there is nothing to
    // find it by: nothing.
    static std::optional<OfflineRegistration> fromSearchHit(const Guest &guest, const QString &eventId);
};

// One event of the local list.
struct OfflineEvent
{
    QString id;
    QString name;
    // Start and end of the event, ms since 1970 UTC; 0 when unknown.
    qint64 startDate = 0;
    qint64 endDate = 0;
    // Its registrations are kept with names and escorts, for offline
    // admission; otherwise only registration, event and status.
    bool personal = true;
    // Registrations kept, and how many the server has in all (its paging
    // total; the count kept when it names none).
    qint64 kept = 0;
    qint64 total = 0;
    // When its registrations were fetched, ms since 1970 UTC.
    qint64 fetchedAt = 0;

    // The one page the search answers holds every registration: it kept as
    // many as the server counts, and the page was not full (a full page may
    // have left some out, whatever its paging says).
    bool isComplete() const { return kept >= total && kept < kSearchPageSize; }

    // A door admits without a question while the event runs: from this long
    // before its start to its end.
    static constexpr qint64 kRunsBeforeStartMs = qint64(3) * 60 * 60 * 1000;
    bool isRunning(qint64 nowMs) const;
    bool hasEnded(qint64 nowMs) const { return endDate > 0 && nowMs > endDate; }
};
