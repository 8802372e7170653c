#pragma once

#include "engine/door/door_ports.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// The event server of the door's simulation: the ground truth of every
// registration, and every call the door made, held until the scheduler
// handles it (the server acts on it) and delivers an answer (the door hears
// of it). Calls of one registration are handled in the order they were
// sent; a call may be delivered before it is handled (a time-out, a proxy's
// answer) and then be handled late or never.
class SimEventServer final : public DoorServer
{
public:
    struct Registration
    {
        QString id;
        QString eventId;
        QString status = QStringLiteral("CONFIRMED");
        // Row 0 the main guest, row i the escort at position i - 1.
        QList<bool> present;
    };

    struct Call
    {
        enum class Kind { Lookup, Read, Change };
        quint64 id = 0;
        Kind kind = Kind::Lookup;
        QString visitorId;
        CheckInOutList persons;
        std::function<void(RegistrationAnswer)> readDone;
        std::function<void(ChangeAnswer)> changeDone;
        bool handled = false;
        // Answered to the door (maybe before it was handled).
        bool delivered = false;
        // Will never be handled.
        bool dropped = false;
        RegistrationAnswer readAnswer;
        ChangeAnswer changeAnswer;
        // The change was stored when handled.
        bool stored = false;

        bool isOpen() const { return !delivered || (!handled && !dropped); }
    };

    // How a call is answered.
    enum class Delivery {
        // The server's answer (the call must be handled).
        Answer,
        // A time-out: the door hears nothing; the server may act later.
        TimeOut,
        // 429, 503 or a proxy's page: the server never acts.
        Refusal5xx,
        // Handled, but the 200 cannot be read.
        Unreadable,
        // No service: the network is down.
        Unreachable,
    };

    // Called when the door sends a change, before it is held (the checks).
    std::function<void(const Call &)> onChangeSent;
    // Called when a call is delivered to the door.
    std::function<void(const Call &, Delivery)> onDelivered;

    void addRegistration(Registration registration);
    const QHash<QString, Registration> &truth() const { return m_truth; }
    Registration &registration(const QString &id) { return m_truth[id]; }

    bool isNetworkUp() const { return m_networkUp; }
    void setNetworkUp(bool up) { m_networkUp = up; }

    QList<Call> &calls() { return m_calls; }
    // The id of the newest call so far.
    quint64 lastCallId() const { return m_nextId; }
    // Whether `call` may be handled now: the network is up and every earlier
    // call of its registration has been handled or dropped.
    bool canHandle(const Call &call) const;
    void handle(Call &call);
    void deliver(Call &call, Delivery delivery);
    // Drops delivered calls that are done with.
    void prune();

    // Applies a change as the server would; false (nothing changed) when a
    // person is already in the target state.
    bool apply(const QString &visitorId, const CheckInOutList &persons);
    GuestInfo infoOf(const QString &visitorId) const;
    qint64 presentIn(const QString &eventId) const;
    static QString figuresKeyOf(const QString &eventId);

    void lookUp(const QString &ticket, std::function<void(RegistrationAnswer)> done) override;
    void read(const QString &visitorId, std::function<void(RegistrationAnswer)> done) override;
    void change(const QString &visitorId, const CheckInOutList &persons,
                std::function<void(ChangeAnswer)> done) override;

private:
    QHash<QString, Registration> m_truth;
    QList<Call> m_calls;
    quint64 m_nextId = 0;
    bool m_networkUp = true;
};
