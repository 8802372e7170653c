#pragma once

#include "entities/check_in_out_list.h"

#include <QDateTime>
#include <QString>

// One scan of this run as the history shows it: when, whose ticket, what came
// of it and, for a check-in or check-out, exactly the persons it changed
// (what an undo reverses).
struct ScanHistoryEntry
{
    enum class Outcome {
        CheckedIn,
        CheckedOut,
        Refused,
        NoConnection,
        SignInExpired,
        // Decided from the local guest list; the request waits in the queue.
        CheckedInOffline,
        CheckedOutOffline,
        // The server refused a queued offline entry; `message` says why.
        Conflict,
    };

    QDateTime time;
    // The scan it records; a retry's outcome takes the entry over.
    quint64 scanId = 0;
    QString visitorId;
    QString guestName;
    Outcome outcome = Outcome::Refused;
    CheckInOutList changed;
    // The failure text of a refused or unchecked scan (also one whose
    // sign-in expired).
    QString message;
    bool undone = false;
    // The event whose count the scan moved (see AttendanceBook); empty when
    // unknown.
    QString eventKey;
    // The name badge the check-in answer named ("" for none), and why its
    // print failed ("" while none did): such a badge can be printed again.
    QString labelPath;
    QString printFailure;

    bool canBeReprinted() const { return !labelPath.isEmpty() && !printFailure.isEmpty(); }

    bool canBeUndone() const
    {
        return !undone && !visitorId.isEmpty() && changed.canCheckInOrOut() &&
               (outcome == Outcome::CheckedIn || outcome == Outcome::CheckedOut);
    }
    // The outcome in a word, as the history shows it ("Eingecheckt").
    static QString outcomeWord(Outcome outcome)
    {
        switch (outcome) {
        case Outcome::CheckedIn:
            return QStringLiteral("Eingecheckt");
        case Outcome::CheckedOut:
            return QStringLiteral("Ausgecheckt");
        case Outcome::Refused:
            return QStringLiteral("Abgewiesen");
        case Outcome::NoConnection:
            return QStringLiteral("Keine Verbindung");
        case Outcome::SignInExpired:
            return QStringLiteral("Anmeldung abgelaufen");
        case Outcome::CheckedInOffline:
            return QStringLiteral("Offline eingecheckt");
        case Outcome::CheckedOutOffline:
            return QStringLiteral("Offline ausgecheckt");
        case Outcome::Conflict:
            return QStringLiteral("Konflikt");
        }
        return {};
    }
};
