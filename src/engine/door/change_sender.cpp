/*
 * Sends a check-in/out request and reports one final outcome through the caller's callback.
 * onAnswer maps the server's verdict; where that leaves open what was stored, settleByRead reads
 * the registration and compares it with the persons asked. If that settles nothing,
 * leaveUnconfirmed notes the persons in the ledger. A shared Send carries the request and the
 * growing result through these asynchronous steps.
 */
#include "engine/door/change_sender.h"

#include "platform/clock.h"

// Held by the pending server callbacks through a shared pointer, so it lives until the last step
// has reported.
struct ChangeSender::Send
{
    QString visitorId;
    CheckInOutList persons;
    bool resend = false;
    std::function<void(SentChange)> done;
    SentChange sent;
};

ChangeSender::ChangeSender(DoorServer &server, RegistrationLedger &ledger, const Clock &clock)
    : m_server(server)
    , m_ledger(ledger)
    , m_clock(clock)
{
}

void ChangeSender::send(QString visitorId, CheckInOutList persons, bool resend, std::function<void(SentChange)> done)
{
    auto send = std::make_shared<Send>();
    send->visitorId = std::move(visitorId);
    send->persons = std::move(persons);
    send->resend = resend;
    send->done = std::move(done);
    // Drawn before the request goes out, from the same counter as the reads, so that the change
    // can be placed before or after any read.
    send->sent.changeOrder = m_ledger.nextReadOrder();
    std::weak_ptr<bool> alive = m_alive;
    m_server.change(send->visitorId, send->persons, [this, alive, send](ChangeAnswer answer) {
        if (!alive.expired())
            onAnswer(send, answer);
    });
}

void ChangeSender::onAnswer(const std::shared_ptr<Send> &send, const ChangeAnswer &answer)
{
    SentChange &sent = send->sent;
    sent.text = answer.failureText;
    switch (answer.verdict) {
    case ServerVerdict::Answered:
        sent.kind = SentChange::Kind::Stored;
        sent.labelPath = answer.labelPath;
        send->done(sent);
        return;
    case ServerVerdict::SignInExpired:
        sent.kind = SentChange::Kind::Expired;
        send->done(sent);
        return;
    case ServerVerdict::Refused: {
        SentChange refused = sent;
        refused.kind = SentChange::Kind::Refused;
        // A first send has no earlier request that could explain the refusal, so it is reported at
        // once without a read.
        if (!send->resend) {
            send->done(refused);
            return;
        }
        // A re-send refused as already done, for exactly the persons asked,
        // is the confirmation of the first send.
        settleByRead(send, SentChange::Kind::Confirmed, refused);
        return;
    }
    case ServerVerdict::NotChecked:
        break;
    }
    // No verdict and no sign that the server took the request: a read is not tried, and the
    // persons stay unconfirmed.
    if (!answer.unreadable) {
        leaveUnconfirmed(send, answer.failureText);
        return;
    }
    // Taken, but the answer cannot be read: what the server stored is asked
    // before anything is shown; nothing is sent again by itself.
    SentChange unknown = sent;
    unknown.kind = SentChange::Kind::Unchecked;
    settleByRead(send, SentChange::Kind::Stored, unknown);
}

void ChangeSender::settleByRead(const std::shared_ptr<Send> &send, SentChange::Kind ifReached, SentChange ifNot)
{
    send->sent.readOrder = m_ledger.nextReadOrder();
    std::weak_ptr<bool> alive = m_alive;
    m_server.read(send->visitorId, [this, alive, send, ifReached, ifNot](RegistrationAnswer answer) {
        if (alive.expired())
            return;
        // A failed read proves nothing either way, so even a refused re-send ends as Unchecked
        // here, with the read's failure text instead of the refusal's.
        if (answer.verdict != ServerVerdict::Answered) {
            leaveUnconfirmed(send, answer.failureText);
            return;
        }
        m_ledger.noteRead(send->visitorId, answer.info, m_clock.steadyMs());
        const bool reached = RegistrationLedger::isReached(send->persons, answer.info);
        // The two callers part here when the change is not visible: an unreadable answer stays
        // unconfirmed, while a refused re-send falls through and is reported as Refused together
        // with the read.
        if (!reached && ifNot.kind == SentChange::Kind::Unchecked) {
            leaveUnconfirmed(send, ifNot.text);
            return;
        }
        SentChange settled = reached ? send->sent : ifNot;
        if (reached)
            settled.kind = ifReached;
        // The read's figures hold the change, if it was stored.
        settled.read = answer.info;
        settled.readOrder = send->sent.readOrder;
        send->done(settled);
    });
}

void ChangeSender::leaveUnconfirmed(const std::shared_ptr<Send> &send, const QString &reason)
{
    // Recorded before the callback runs, so whoever reacts to the outcome already finds the
    // persons marked in the ledger.
    m_ledger.record(send->visitorId).unconfirmed = send->persons;
    SentChange unknown = send->sent;
    unknown.kind = SentChange::Kind::Unchecked;
    unknown.text = reason;
    send->done(unknown);
}
