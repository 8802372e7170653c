#pragma once

#include "entities/check_in_out_list.h"
#include "entities/guest_info.h"
#include "entities/guest_list_element.h"
#include "entities/scanner_settings.h"

#include <QList>
#include <QString>

#include <optional>

// Where a scan lost the server, if it did.
enum class ConnectionLoss {
    None,
    // The lookup was not answered (or not in full, or with a 5xx status):
    // the ticket has not been checked.
    Lookup,
    // The check-in/out request was not answered that way: the server may
    // have stored it.
    CheckInOut,
};

// The outcome of one scan, shown by the check-in screen. A failure result
// holds what was known when the scan failed.
struct ScanResult
{
    // Empty when the scan failed before a visitor was known.
    QString visitorId;
    std::optional<GuestInfo> guestInfo;
    // In explicit-guest mode the ticket's guest is marked `selected`.
    std::optional<QList<GuestListElement>> guestList;
    // The guest-list row whose ticket was scanned, in every escort mode;
    // absent when the ticket names nobody or a row the list does not have.
    std::optional<qsizetype> ticketRow;
    // Server path of the name badge; empty when there is none.
    QString labelPath;
    // Empty on success; the text of the failure panel otherwise.
    QString errorMessage;
    // When the request got no answer of the service (connectionLoss): why,
    // in a few German words ("Server nicht erreichbar (Status 502)", ...).
    QString unansweredReason;
    std::optional<ScannerSettings> settings;
    ConnectionLoss connectionLoss = ConnectionLoss::None;
    // The sign-in expired and could not be renewed: nothing was checked,
    // staff must sign in again.
    bool signInExpired = false;
    // Refused because the person scanned is inside already (not for any
    // other refusal).
    bool refusedAsCheckedIn = false;
    // What the scan asked the server to change, known once the guest list
    // was formed: a retry after a lost answer confirms exactly these.
    CheckInOutList requestedPersons;
    // On success: exactly the persons the scan changed (also those a retry
    // found already stored).
    CheckInOutList changedPersons;

    // The lookup failed because no service could be reached (refused,
    // dropped, timed out, or a gateway said so): the offline mode may decide.
    bool serviceUnreachable = false;
    // Decided from the door's local guest list while the service could not
    // be reached: on success the request waits in the queue.
    bool decidedOffline = false;
    // Why the local list could not decide ("Ticket offline nicht prüfbar");
    // empty otherwise.
    QString offlineNote;
    // The event of the registration, by the local guest list; empty when
    // unknown.
    QString eventName;
    // The registration's status in words when it does not admit
    // ("Abgesagt"); empty otherwise.
    QString statusWords;

    // On success: the persons asked were found in that state already, stored
    // by an earlier request of this door whose answer was lost ("bestätigt").
    bool confirmation = false;

    // A success exactly when there is no failure text.
    bool isSuccess() const;
};
