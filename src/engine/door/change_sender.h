#pragma once

#include "engine/door/door_ports.h"
#include "engine/door/registration_ledger.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;

// What came of a check-in/out request.
struct SentChange
{
    enum class Kind {
        // The server stored it.
        Stored,
        // A re-send refused as already done, for exactly the persons asked:
        // the first send was stored.
        Confirmed,
        Refused,
        // No verdict: the record holds the persons as unconfirmed.
        Unchecked,
        Expired,
    };
    Kind kind = Kind::Unchecked;
    QString labelPath;
    // The failure's text (Refused, Expired) or why no verdict came.
    QString text;
    // When the request was sent, in the order of reads.
    quint64 changeOrder = 0;
    // A read made to settle the answer, and when it was sent.
    std::optional<GuestInfo> read;
    quint64 readOrder = 0;
};

// Sends one check-in/out request of a registration and settles its answer.
// An answer that leaves the change unknown is settled by a read where it can
// be: a 200 that cannot be read, and the refusal of a re-send. Otherwise the
// persons stay unconfirmed in the record: nothing is sent for them before the
// next read.
class ChangeSender
{
public:
    ChangeSender(DoorServer &server, RegistrationLedger &ledger, const Clock &clock);

    // `resend`: the request may repeat one the server already has.
    void send(QString visitorId, CheckInOutList persons, bool resend, std::function<void(SentChange)> done);

private:
    struct Send;
    void onAnswer(const std::shared_ptr<Send> &send, const ChangeAnswer &answer);
    // Reads the registration: `reached` says whether it shows the change.
    void settleByRead(const std::shared_ptr<Send> &send, SentChange::Kind ifReached, SentChange ifNot);
    void leaveUnconfirmed(const std::shared_ptr<Send> &send, const QString &reason);

    DoorServer &m_server;
    RegistrationLedger &m_ledger;
    const Clock &m_clock;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
