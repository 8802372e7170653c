#pragma once

#include "entities/scan_result.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the door's big panel shows.
struct DoorPanel
{
    enum class Kind {
        // Waiting for the next ticket.
        Idle,
        // A ticket was submitted and its answer has not come yet.
        Checking,
        // Green or orange.
        Success,
        // Red: the server refused the ticket, or Enter came without text.
        Failure,
        // Grey: the server could not be asked or its answer was lost.
        NoConnection,
        // Amber: the same ticket again, minutes after this door admitted it.
        AlreadyScanned,
        // The sign-in expired and the server refused to renew it: nothing
        // was checked; staff must sign in again.
        SignInExpired,
        // Amber: a ticket of an event this door does not admit, or of a
        // registration whose status does not admit; nothing is sent until
        // staff answer `question`.
        Question,
    };
    Kind kind = Kind::Idle;
    // The number of the submission it speaks of; 0 for none.
    quint64 number = 0;
    // The outcome shown (Success, Failure, NoConnection, Question).
    std::optional<ScanResult> result;
    // The outcome's history entry; 0 when it has none.
    quint64 entryId = 0;
    // The registration it speaks of ("Gast-Details"); empty for none.
    QString visitorId;
    // The ticket text, for a retry of its lookup.
    QString ticket;
    // Question: what staff are asked ("Anderes Event: … – trotzdem
    // einchecken?"); `result` holds the planned scan.
    QString question;
    // AlreadyScanned: whose ticket it is and when this door admitted it.
    QString guestName;
    QDateTime scannedAt;
    // Grows with every new panel, so that a view tells a new panel of the
    // same kind from the one it shows.
    quint64 serial = 0;

    // Red, grey, an expired sign-in and a question wait for the staff.
    bool waitsForStaff() const
    {
        return kind == Kind::Failure || kind == Kind::NoConnection || kind == Kind::SignInExpired
            || kind == Kind::Question;
    }
    bool holdsInput() const { return waitsForStaff(); }
    // Panels that a tap into the field puts away, as "Weiter Scannen" does.
    bool endsOnTap() const
    {
        return kind == Kind::Failure || kind == Kind::NoConnection || kind == Kind::SignInExpired;
    }
    bool isOutcome() const { return kind != Kind::Idle && kind != Kind::Checking; }
};
