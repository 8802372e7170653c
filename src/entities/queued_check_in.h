#pragma once

#include "entities/check_in_out_list.h"

#include <QByteArray>
#include <QString>

// One check-in or check-out that the door made offline, as the durable
// queue keeps it until the server has it.
struct QueuedCheckIn
{
    enum class State {
        // Not confirmed by the server yet.
        Waiting,
        // The server answered 2xx (or already had it after a lost answer).
        Sent,
        // The server refused it; `message` says why.
        Conflict,
    };

    // The order of the queue.
    qint64 seq = 0;
    // Whose shift made it ("origin|email"); only that sign-in sends it.
    QString owner;
    // The agency selected on the server when the door admitted it; only a
    // run under that agency sends it. Empty when the door did not know it
    // then (and for entries of builds before agencies were kept): the next
    // agency the door reads for this owner claims it.
    QString agencyId;
    QString agencyName;
    QString visitorId;
    QString eventId;
    QString guestName;
    // The exact request body the online path would have sent.
    QByteArray body;
    CheckInOutList change;
    // When the door admitted it, ms since 1970 UTC.
    qint64 createdAt = 0;
    State state = State::Waiting;
    // How often it went out without an answer: from the first such attempt
    // on, the registration is read before anything is sent again.
    int attempts = 0;
    QString message;

    bool isCheckIn() const { return change.canCheckIn(); }
};
