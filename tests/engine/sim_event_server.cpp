/*
 * Plays the event server for the door: lookUp, read and change only queue a call under the next
 * id, and nothing happens to it until the scheduler picks it. handle acts on m_truth and writes
 * the answer into the call; deliver later passes that answer, or a failure in its place, to the
 * door's callback. The two steps are separate, so a change can be stored although the door hears
 * of a failure. canHandle gives the order the scheduler has to ask for, since handle does not
 * check it. prune then removes calls that are both delivered and settled.
 */
#include "sim_event_server.h"

#include "engine/door/guest_list_rules.h"
#include "engine/door/scan_pipeline.h"

namespace {

// The two events of the simulation: capacity, note, guests inside that the
// simulation never changes.
struct SimEvent
{
    qint64 total;
    const char *note;
    qint64 others;
};

// Any id other than "e1", even an empty or unknown one, gets the figures of the second event.
SimEvent eventNamed(const QString &id)
{
    return id == QLatin1String("e1") ? SimEvent {100, "Gala", 10} : SimEvent {40, "Workshop", 5};
}

} // namespace

// A registration with an id that is already held is replaced.
void SimEventServer::addRegistration(Registration registration)
{
    m_truth.insert(registration.id, std::move(registration));
}

bool SimEventServer::canHandle(const Call &call) const
{
    if (!m_networkUp || call.handled || call.dropped)
        return false;
    // Ids rise in the order calls are appended, so the scan can stop at the call's own id. With
    // calls 3 and 5 open for one guest, 5 has to wait until 3 is handled or dropped; a call 4 for
    // another guest does not matter.
    for (const Call &earlier : m_calls) {
        if (earlier.id >= call.id)
            break;
        if (earlier.visitorId == call.visitorId && !earlier.handled && !earlier.dropped)
            return false;
    }
    return true;
}

void SimEventServer::handle(Call &call)
{
    call.handled = true;
    if (call.kind != Call::Kind::Change) {
        if (!m_truth.contains(call.visitorId)) {
            call.readAnswer.verdict = ServerVerdict::Refused;
            call.readAnswer.failureText = QStringLiteral("Exception: Keinen gültiger Gast gefunden");
            return;
        }
        // The answer is a snapshot taken now. If a change is handled before this answer is
        // delivered, the door still receives the older state.
        call.readAnswer.verdict = ServerVerdict::Answered;
        call.readAnswer.info = infoOf(call.visitorId);
        return;
    }
    call.stored = apply(call.visitorId, call.persons);
    if (call.stored) {
        call.changeAnswer.verdict = ServerVerdict::Answered;
        call.changeAnswer.labelPath = QStringLiteral("/labels/") + call.visitorId + QStringLiteral(".pdf");
    } else {
        call.changeAnswer.verdict = ServerVerdict::Refused;
        call.changeAnswer.failureText = QStringLiteral("Exception: Gast ist bereits ein- oder ausgecheckt.");
    }
}

void SimEventServer::deliver(Call &call, Delivery delivery)
{
    call.delivered = true;
    // Answer passes these copies on unchanged, so the call must have been handled first. The
    // failures replace only the copies; the call keeps what the server really answered.
    RegistrationAnswer read = call.readAnswer;
    ChangeAnswer change = call.changeAnswer;
    switch (delivery) {
    case Delivery::Answer:
        break;
    case Delivery::Unreadable:
        read = RegistrationAnswer {ServerVerdict::NotChecked, {}, QStringLiteral("Antwort nicht lesbar"), false};
        change = ChangeAnswer {ServerVerdict::NotChecked, {}, QStringLiteral("Antwort nicht lesbar"), true};
        break;
    case Delivery::TimeOut:
    case Delivery::Refusal5xx:
    case Delivery::Unreachable: {
        const bool unreachable = delivery == Delivery::Unreachable;
        // A call already handled stays handled, and its change stays in the truth though the door
        // is told otherwise. A time-out does not drop the call, so it stays open and can still be
        // handled later.
        if (delivery != Delivery::TimeOut)
            call.dropped = !call.handled;
        const QString text =
            unreachable ? QStringLiteral("Server nicht erreichbar") : QStringLiteral("Keine Antwort des Servers");
        read = RegistrationAnswer {ServerVerdict::NotChecked, {}, text, unreachable};
        change = ChangeAnswer {ServerVerdict::NotChecked, {}, text, false};
        break;
    }
    }
    if (onDelivered)
        onDelivered(call, delivery);
    // The door may send further calls from inside the answer: copy first.
    if (call.kind == Call::Kind::Change) {
        // A call sent from inside the callback appends to m_calls, which may move its elements and
        // leave the reference to this call dangling. Nothing may use the call once done has run.
        const auto done = call.changeDone;
        done(change);
    } else {
        const auto done = call.readDone;
        done(read);
    }
}

void SimEventServer::prune()
{
    m_calls.removeIf([](const Call &call) { return !call.isOpen(); });
}

// Both lists are checked in full before the first write, so a refused change leaves no
// half-applied rows. A person in both lists is always refused, because the present state already
// matches one of the two targets. A person named twice in the same list passes, as the check reads
// the state before any write.
bool SimEventServer::apply(const QString &visitorId, const CheckInOutList &persons)
{
    auto it = m_truth.find(visitorId);
    if (it == m_truth.end())
        return false;
    QList<bool> &present = it->present;
    const auto valid = [&present](const QList<CheckInOutGuest> &guests, bool wantIn) {
        for (const CheckInOutGuest &guest : guests) {
            const qsizetype row = GuestListRules::rowOf(guest);
            if (row < 0 || row >= present.size() || present[row] == wantIn)
                return false;
        }
        return true;
    };
    if (!valid(persons.checkinGuests, true) || !valid(persons.checkoutGuests, false))
        return false;
    for (const CheckInOutGuest &guest : persons.checkinGuests)
        present[GuestListRules::rowOf(guest)] = true;
    for (const CheckInOutGuest &guest : persons.checkoutGuests)
        present[GuestListRules::rowOf(guest)] = false;
    return true;
}

GuestInfo SimEventServer::infoOf(const QString &visitorId) const
{
    // An unknown id yields an empty registration: no escorts, a visitor count of 0 and the figures
    // of the second event.
    const Registration &registration = m_truth.value(visitorId);
    const SimEvent event = eventNamed(registration.eventId);
    GuestInfo info;
    info.visitorId = visitorId;
    info.firstName = QStringLiteral("Gast");
    info.lastName = visitorId;
    info.email = visitorId + QStringLiteral("@sim.test");
    info.visitorCount = registration.present.size();
    info.mainGuestCheckedIn = registration.present.value(0);
    info.mainGuestCheckedOut = false;
    QList<EscortInfo> escorts;
    for (qsizetype row = 1; row < registration.present.size(); ++row) {
        EscortInfo escort;
        // Escort numbers start at 0 while rows start at 1 after the main guest, so row 2 becomes
        // escort number 1.
        escort.number = row - 1;
        escort.firstName = QStringLiteral("Begleitung");
        escort.lastName = QString::number(row);
        escort.checkedIn = registration.present.at(row);
        escort.checkedOut = false;
        escorts << escort;
    }
    info.escortPersons = escorts;
    info.status = registration.status;
    info.eventTotal = event.total;
    info.eventInternalNote = QString::fromLatin1(event.note);
    info.eventSumAppearedVisitor = presentIn(registration.eventId);
    return info;
}

// Counts persons, not registrations: for "e1" with rows in, out, in as its only registration, the
// result is 10 + 2 = 12.
qint64 SimEventServer::presentIn(const QString &eventId) const
{
    qint64 count = eventNamed(eventId).others;
    for (const Registration &registration : m_truth) {
        if (registration.eventId == eventId)
            count += registration.present.count(true);
    }
    return count;
}

// Joins only the figures that stay constant during a run, such as "100|Gala"; the number of guests
// inside is left out because it changes with every admission.
QString SimEventServer::figuresKeyOf(const QString &eventId)
{
    const SimEvent event = eventNamed(eventId);
    return QString::number(event.total) + QLatin1Char('|') + QString::fromLatin1(event.note);
}

void SimEventServer::lookUp(const QString &ticket, std::function<void(RegistrationAnswer)> done)
{
    Call call;
    call.id = ++m_nextId;
    call.kind = Call::Kind::Lookup;
    // The ticket is reduced to its registration id here, so a lookup queues behind earlier reads
    // and changes of the same guest.
    call.visitorId = ScanPipeline::registrationIdOfTicket(ticket);
    call.readDone = std::move(done);
    m_calls << call;
}

void SimEventServer::read(const QString &visitorId, std::function<void(RegistrationAnswer)> done)
{
    Call call;
    call.id = ++m_nextId;
    call.kind = Call::Kind::Read;
    call.visitorId = visitorId;
    call.readDone = std::move(done);
    m_calls << call;
}

void SimEventServer::change(const QString &visitorId, const CheckInOutList &persons,
                            std::function<void(ChangeAnswer)> done)
{
    Call call;
    call.id = ++m_nextId;
    call.kind = Call::Kind::Change;
    call.visitorId = visitorId;
    call.persons = persons;
    call.changeDone = std::move(done);
    // The hook runs before the call joins m_calls, so a check sees only the calls sent earlier,
    // while lastCallId already counts this one.
    if (onChangeSent)
        onChangeSent(call);
    m_calls << call;
}
