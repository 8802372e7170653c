/*
 * Drives a Shift with random staff actions, server answers, network losses and queue sends, and
 * checks after each step that the door kept its rules. Callbacks from the server and the shift
 * feed a separate model of what the door may believe: which scans run, who is inside, and which
 * registrations or counts it cannot know. A broken rule is thrown as Broken and caught in run(),
 * which reports it with the latest actions. After the script, settle() works off what is still
 * open, and the model is then compared with the server's truth.
 */
#include "door_simulation.h"

#include "engine/door/shift.h"
#include "platform/clock.h"
#include "services/scanner_input_service.h"
#include "sim_event_server.h"
#include "sim_offline_book.h"
#include "states/scan_history_model.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>
#include <random>

namespace {

using Call = SimEventServer::Call;
using Delivery = SimEventServer::Delivery;

// Reports the badge as printed from inside print(), so the shift has the printer's answer before
// its own call returns and no print job is left open when the run settles.
class ImmediatePrinter final : public BadgePrinter
{
public:
    void print(const QString &, const QString &, BadgeDelivery, std::function<void(BadgePrintOutcome)> done) override
    {
        done(BadgePrintOutcome {BadgePrintOutcome::Kind::Printed, {}});
    }
};

// A rule was broken: the message says which.
struct Broken
{
    QString rule;
};

// Throws instead of returning a result, so that a rule broken inside a callback ends the step
// there. The text is built by the caller even when the rule holds, so building it must work in
// that case too.
void require(bool holds, const QString &rule)
{
    if (!holds)
        throw Broken {rule};
}

// Gives one flag per person, the main guest at row 0 and the escorts after it, in the order of
// Registration::present. A person who was checked in and then out counts as outside: a main guest
// inside with two escorts, the second of them inside, gives {true, false, true}.
QList<bool> presenceOf(const GuestInfo &info)
{
    QList<bool> present {info.mainGuestCheckedIn == true && info.mainGuestCheckedOut != true};
    for (const EscortInfo &escort : info.escortPersons.value_or(QList<EscortInfo> {}))
        present << (escort.checkedIn == true && escort.checkedOut != true);
    return present;
}

// Check-outs are applied last, so a person in both lists ends outside. The rows must already exist
// in `present`; the list is not extended.
void applyTo(QList<bool> &present, const CheckInOutList &change)
{
    for (const CheckInOutGuest &guest : change.checkinGuests)
        present[GuestListRules::rowOf(guest)] = true;
    for (const CheckInOutGuest &guest : change.checkoutGuests)
        present[GuestListRules::rowOf(guest)] = false;
}

// Holds the door under test next to the model it is measured against. Beliefs about registrations
// and counts last for the whole run, because the server and the offline queue outlive a shift;
// what concerns scan numbers and tickets is cleared in newShift().
class Simulation
{
public:
    explicit Simulation(quint64 seed);
    // The shift goes first: what it calls back at its end still finds the rules.
    ~Simulation() { m_shift.reset(); }
    DoorSimulation::Outcome run(int steps);

private:
    // The script.
    void step();
    void scan();
    void deliverSome();
    void settleOrphan();
    void sendQueue();
    void changeModes();
    void newShift();
    void settle();
    // The scheduler's one call: handles it (checking the order rules of the
    // count) and delivers it.
    void handle(Call &call);

    // The rules.
    void onChangeSent(const Call &call);
    void onDelivered(const Call &call, Delivery delivery);
    void onScanEnded(quint64 number, quint64 entryId);
    void onOutcome(const ScanResult &result);
    void checkAlways();
    void checkAtRest();
    // At a quiet moment: the count of each event the door can know.
    void checkCounts();

    // Gives 0 to bound - 1, so bound must be at least 1. The distribution's algorithm is left to
    // the standard library, so a seed repeats its choices only with the same one.
    int pick(int bound) { return int(std::uniform_int_distribution<int>(0, bound - 1)(m_random)); }
    bool chance(int percent) { return pick(100) < percent; }
    QString eventOf(const QString &visitorId) const { return m_server.truth().value(visitorId).eventId; }
    void note(const QString &action);
    // "Weiter Scannen" or a tap on a red or grey panel: its ticket may be
    // read again at once.
    // A retry or an admitted question scans the panel's ticket again.
    void expectRescan()
    {
        // Must run before the shift is told to scan again, while the panel still shows the ticket
        // and the next number is free. With a last number of 7, the ticket is booked for scan 8,
        // so that onScanEnded() can find it.
        const QString ticket = m_shift->panel().ticket;
        m_ticketOf.insert(m_shift->lastNumber() + 1, ticket);
        ++m_running[ticket];
    }
    void forgetShownTicket()
    {
        // Without its end time the ticket falls out of the 5 s rule in scan(). Call this before
        // the action itself, since afterwards the panel may speak of another scan.
        if (m_shift->panel().waitsForStaff())
            m_endedAt.remove(m_ticketOf.value(m_shift->panel().number));
    }

    std::mt19937_64 m_random;
    TestClock m_clock;
    SimEventServer m_server;
    SimOfflineBook m_offline {m_server};
    ImmediatePrinter m_printer;
    GuestListRules m_rules;
    ScanHistoryModel *m_history = nullptr;
    ScannerSettings m_settings;
    std::unique_ptr<Shift> m_shift;
    std::unique_ptr<QObject> m_context;
    QStringList m_tickets;
    QStringList m_actions;
    // Scans that submit() started; retries and admitted questions are not counted.
    int m_scans = 0;
    // Which shift sent each change call.
    int m_generation = 0;
    QHash<quint64, int> m_callShift;

    // What the rules remember, per shift.
    QHash<quint64, int> m_ended;
    // The scan whose end was reported last. The handlers for notices and guest details get no scan
    // number and use this one, so they rely on the shift reporting a scan's end before those
    // signals.
    quint64 m_lastEnded = 0;
    QSet<quint64> m_withdrawn;
    // The repeat rule: each ticket's scan running, and when its last ended.
    QHash<quint64, QString> m_ticketOf;
    QHash<QString, int> m_running;
    QHash<QString, qint64> m_endedAt;
    // Outcomes that went to wait behind the panel: each must be shown.
    QSet<quint64> m_mustShow;
    // Per registration: the persons of this shift's change whose answer was
    // lost, until the door next reports on the registration.
    QHash<QString, CheckInOutList> m_lostChange;
    // The call that carried the lost change, looked up in m_storedCalls to learn whether the
    // server kept it.
    QHash<QString, quint64> m_lostCall;
    // Change calls the server stored.
    QSet<quint64> m_storedCalls;
    // Registrations with an undo under way, and the change calls of undos.
    QHash<QString, int> m_undoing;
    QSet<quint64> m_undoCalls;
    // An undo names a history entry while m_mustShow holds scan numbers; this leads from one to
    // the other.
    QHash<quint64, quint64> m_numberOfEntry;
    quint64 m_lastShown = 0;
    int m_entriesMade = 0;
    // Per registration: when its last read and its last change reached the
    // door (a step counter), and what that read showed.
    QHash<QString, quint64> m_readDelivered;
    QHash<QString, quint64> m_changeDelivered;
    QHash<QString, QList<bool>> m_lastRead;
    // Raised before it is stored, so a recorded tick is at least 1 and a missing entry, read as 0,
    // is older than any delivery.
    quint64 m_tick = 0;
    // The door's belief of each registration, and those it cannot know.
    QHash<QString, QList<bool>> m_expected;
    QSet<QString> m_unknown;
    // Events whose count the door cannot know exactly until a quiet read
    // sent after the given call.
    QHash<QString, quint64> m_dirtyEvents;
    // If the last call sent so far is 12, a quiet read numbered 12 or lower leaves the count
    // unknown and read 13 can clear it.
    void makeDirty(const QString &event) { m_dirtyEvents.insert(event, m_server.lastCallId()); }
    // Calls the server handled out of their order against a read or a
    // change of the same event.
    QSet<quint64> m_outOfOrder;
};

Simulation::Simulation(quint64 seed)
    : m_random(seed)
{
    // Makes r1 to r5 with 0, 1, 2, 2 and 0 escorts, the first three in e1 and the others in e2.
    // The row loop runs up to and including the escort count, because row 0 is the main guest: r3
    // has three rows.
    const QList<int> escorts {0, 1, 2, 2, 0};
    for (int i = 0; i < escorts.size(); ++i) {
        SimEventServer::Registration registration;
        registration.id = QStringLiteral("r%1").arg(i + 1);
        registration.eventId = i < 3 ? QStringLiteral("e1") : QStringLiteral("e2");
        for (int row = 0; row <= escorts.at(i); ++row)
            registration.present << chance(20);
        if (i == 4 && chance(30))
            registration.status = QStringLiteral("DECLINED");
        const QString base = QStringLiteral("https://sim.test/checkin/") + registration.id;
        // A registration gives a plain ticket, one for the main guest and one per escort, with
        // positions from 0. That makes 15 tickets, and the unknown one below is the 16th.
        m_tickets << base << base + QStringLiteral("?type=main");
        for (int position = 0; position < escorts.at(i); ++position)
            m_tickets << base + QStringLiteral("?type=escort&escort=%1").arg(position);
        // The model starts from the server's own state; from here on it moves with the door's
        // outcomes and undos.
        m_expected.insert(registration.id, registration.present);
        m_server.addRegistration(registration);
    }
    m_tickets << QStringLiteral("https://sim.test/checkin/unknown?type=main");
    m_settings.checkinMode = CheckinMode::checkIn;
    m_settings.escortCheckinMode = EscortCheckinMode::all;
    m_settings.printMode = PrintMode::AutoOpenPrintDialog;
    m_server.onChangeSent = [this](const Call &call) { onChangeSent(call); };
    m_server.onDelivered = [this](const Call &call, Delivery delivery) { onDelivered(call, delivery); };
    m_offline.checkAdmission = [this](const QString &visitorId, bool &fresh) {
        for (const Call &call : m_server.calls()) {
            if (call.visitorId != visitorId || call.kind != Call::Kind::Change || call.handled || call.dropped)
                continue;
            // This shift knows of its own change and must not admit the same registration offline
            // while the server may still store it. A change from an earlier shift is unknown to
            // it, so there the admission is only marked as not fresh, and a later conflict in
            // sendQueue() is accepted.
            require(m_callShift.value(call.id) != m_generation,
                    QStringLiteral("%1 was admitted offline while this shift's change %2 for it may still be stored")
                        .arg(visitorId)
                        .arg(call.id));
            fresh = false;
        }
    };
    newShift();
}

void Simulation::note(const QString &action)
{
    static const bool trace = qEnvironmentVariableIsSet("VANTORA_SIM_TRACE");
    if (trace && m_shift)
        qInfo("%s   [panel %d #%llu, newest %llu, waiting %d; e2 %lld/%lld%s]", qPrintable(action),
              int(m_shift->panel().kind), m_shift->panel().number, m_shift->newestNumber(),
              m_shift->waitingBehindPanel(), m_shift->presentCount(QStringLiteral("event:e2")),
              m_server.presentIn(QStringLiteral("e2")), m_dirtyEvents.contains(QStringLiteral("e2")) ? " dirty" : "");
    m_actions << action;
    // The newest 40 actions are enough for the failure text and keep long runs small.
    if (m_actions.size() > 40)
        m_actions.removeFirst();
}

void Simulation::newShift()
{
    static const ScannerInputService input;
    // What the ended shift still has under way reaches the server without
    // the new shift hearing of it.
    for (const Call &call : m_server.calls()) {
        // Whatever becomes of these calls, the registration leaves the final comparison until an
        // outcome reports on it again, and the event's count waits for a newer quiet read.
        if (call.isOpen()) {
            m_unknown.insert(call.visitorId);
            makeDirty(eventOf(call.visitorId));
        }
    }
    // The context goes before the shift: its end cuts the signal connections, so nothing the old
    // shift emits while it is destroyed reaches the handlers.
    m_context.reset();
    m_shift.reset();
    // Raised between the two shifts, so that a change sent by the new one is booked under the new
    // generation in m_callShift.
    ++m_generation;
    ShiftParts parts {m_server,
                      m_offline,
                      m_printer,
                      m_rules,
                      input,
                      m_clock,
                      [this] { return m_settings; },
                      [this] { return m_settings; }};
    m_shift = std::make_unique<Shift>(std::move(parts), ClassLog {});
    m_context = std::make_unique<QObject>();
    QObject::connect(m_shift.get(), &Shift::scanEnded, m_context.get(),
                     [this](quint64 number, quint64 entryId) { onScanEnded(number, entryId); });
    // The rule about waiting outcomes hangs on this word in the notice. If the wording changes,
    // m_mustShow stays empty and checkAtRest() no longer notices an outcome that was not shown.
    QObject::connect(m_shift.get(), &Shift::notice, m_context.get(), [this](const QString &text, bool) {
        if (text.contains(QStringLiteral("weitere")))
            m_mustShow.insert(m_lastEnded);
    });
    // A scan that opens the guest details ends without a panel of its own.
    QObject::connect(m_shift.get(), &Shift::detailsRequested, m_context.get(),
                     [this](const QString &) { m_withdrawn.insert(m_lastEnded); });
    QObject::connect(m_shift.get(), &Shift::outcomeArrived, m_context.get(),
                     [this](const ScanResult &result) { onOutcome(result); });
    m_history = m_shift->history();
    m_ended.clear();
    m_withdrawn.clear();
    m_ticketOf.clear();
    m_running.clear();
    m_endedAt.clear();
    m_mustShow.clear();
    m_numberOfEntry.clear();
    m_lostChange.clear();
    // The rule that the panel does not go back compares scan numbers within one shift, so it
    // starts again from 0.
    m_lastShown = 0;
    m_entriesMade = 0;
    m_readDelivered.clear();
    m_changeDelivered.clear();
    m_lastRead.clear();
}

DoorSimulation::Outcome Simulation::run(int steps)
{
    DoorSimulation::Outcome outcome;
    try {
        // The counter lives in the outcome so that the failure text can name the step. Once the
        // loop is through it equals `steps`, which is then the number reported for a failure while
        // settling or at rest.
        for (outcome.steps = 0; outcome.steps < steps; ++outcome.steps) {
            step();
            // Pruned between steps, because deliverSome() and settleOrphan() hold references into
            // the call list while they work.
            m_server.prune();
            checkAlways();
        }
        settle();
        checkAlways();
        checkAtRest();
    } catch (const Broken &broken) {
        outcome.passed = false;
        outcome.failure = QStringLiteral("step %1: %2\nlast actions:\n  ").arg(outcome.steps).arg(broken.rule)
            + m_actions.join(QStringLiteral("\n  "));
    } catch (const std::exception &error) {
        outcome.passed = false;
        outcome.failure = QStringLiteral("step %1: the door threw %2\nlast actions:\n  ")
                              .arg(outcome.steps)
                              .arg(QString::fromLocal8Bit(error.what()))
            + m_actions.join(QStringLiteral("\n  "));
    }
    outcome.scans = m_scans;
    return outcome;
}

// Does one random thing. When the panel holds the input, about 60 of 100 steps go to staff dealing
// with it; the others take the general script, so scans and answers also arrive behind a waiting
// panel.
void Simulation::step()
{
    const DoorPanel &panel = m_shift->panel();
    if (m_shift->holdsInput() && chance(60)) {
        // Staff deal with the panel that waits for them.
        if (panel.kind == DoorPanel::Kind::NoConnection && chance(50)) {
            note(QStringLiteral("retry"));
            forgetShownTicket();
            expectRescan();
            m_shift->retry();
        } else if (panel.kind == DoorPanel::Kind::Question) {
            // A yes scans the ticket again and needs its booking first; a no starts no scan.
            const bool admit = chance(50);
            note(admit ? QStringLiteral("answer yes") : QStringLiteral("answer no"));
            forgetShownTicket();
            if (admit)
                expectRescan();
            m_shift->answerQuestion(admit);
        } else if (chance(30)) {
            note(QStringLiteral("tap"));
            // Copied, because `panel` refers to the shift's own panel, which tapped() may replace.
            const DoorPanel before = panel;
            forgetShownTicket();
            m_shift->tapped();
            require(!before.endsOnTap() || m_shift->panel().serial != before.serial,
                    QStringLiteral("a tap into the field left the red or grey panel of scan %1").arg(before.number));
        } else {
            note(QStringLiteral("acknowledge"));
            forgetShownTicket();
            m_shift->acknowledge();
        }
        return;
    }
    // The limits are weights out of 100: 28 scans, 40 deliveries, 5 late calls, 7 clock jumps, 3
    // each for acknowledging, undoing, changing modes and switching the network, 2 for the offline
    // mode, 3 for the queue, and 1 each for the disk, the door's events and a new shift. A new
    // branch has to take its share from the others.
    const int roll = pick(100);
    if (roll < 28) {
        scan();
    } else if (roll < 68) {
        deliverSome();
    } else if (roll < 73) {
        settleOrphan();
    } else if (roll < 80) {
        // Jumps by 100 to 8099 ms, so one jump may stay inside the 5 s repeat window or leave it
        // behind.
        const qint64 ms = 100 + pick(8000);
        note(QStringLiteral("clock +%1 ms").arg(ms));
        m_clock.advance(ms);
    } else if (roll < 83) {
        note(QStringLiteral("acknowledge"));
        forgetShownTicket();
        m_shift->acknowledge();
    } else if (roll < 86) {
        // The newest entry that can be taken back.
        for (int row = 0; row < m_history->rowCount(); ++row) {
            if (m_history->at(row).canBeUndone()) {
                const quint64 entryId = m_history->idAt(row);
                note(QStringLiteral("undo entry %1").arg(entryId));
                const QString visitorId = m_history->at(row).visitorId;
                // Counted before undo() runs, since that call may send its change at once and
                // onChangeSent() uses the count to recognise it as an undo's.
                ++m_undoing[visitorId];
                m_shift->undo(entryId, [this, visitorId, entryId](UndoOutcome undone) {
                    --m_undoing[visitorId];
                    // The undo read the registration and reported on it.
                    m_lostChange.remove(visitorId);
                    // An outcome that was taken back no longer has to reach the panel.
                    if (undone.kind == UndoOutcome::Kind::Reversed)
                        m_mustShow.remove(m_numberOfEntry.value(entryId));
                    // A reversal moves the belief only where there is a known one to move. After a
                    // failed undo it is open what the server holds, so the registration is set
                    // aside.
                    if (undone.kind == UndoOutcome::Kind::Reversed && !m_unknown.contains(visitorId))
                        applyTo(m_expected[visitorId], undone.reversed);
                    else if (undone.kind == UndoOutcome::Kind::Failed)
                        m_unknown.insert(visitorId);
                });
                break;
            }
        }
    } else if (roll < 89) {
        changeModes();
    } else if (roll < 92) {
        const bool up = !m_server.isNetworkUp();
        note(up ? QStringLiteral("network back") : QStringLiteral("network gone"));
        m_server.setNetworkUp(up);
        // Losing the network does not set the flag here; deliverSome() sets it when a call meets
        // the missing service.
        if (up)
            m_offline.unreachableSeen = false;
    } else if (roll < 94) {
        m_offline.active = !m_offline.active;
        note(m_offline.active ? QStringLiteral("offline mode on") : QStringLiteral("offline mode off"));
        if (m_offline.active)
            m_offline.refresh();
    } else if (roll < 97) {
        sendQueue();
    } else if (roll < 98) {
        m_offline.diskFull = !m_offline.diskFull;
        note(m_offline.diskFull ? QStringLiteral("disk full") : QStringLiteral("disk freed"));
    } else if (roll < 99) {
        if (m_offline.excludedEvents.isEmpty())
            m_offline.excludedEvents.insert(QStringLiteral("e2"));
        else
            m_offline.excludedEvents.clear();
        note(QStringLiteral("door's events changed"));
    } else {
        note(QStringLiteral("new shift"));
        newShift();
    }
}

void Simulation::scan()
{
    const QString ticket = chance(2) ? QString() : m_tickets.at(pick(int(m_tickets.size())));
    const qint64 now = m_clock.steadyMs();
    // A ticket is a repeat while its scan runs and for less than 5000 ms after its end: ended at
    // 10000, a read at 14999 repeats and one at 15000 does not. Empty reads are exempt.
    const bool repeat = !ticket.isEmpty()
        && (m_running.value(ticket) > 0 || (m_endedAt.contains(ticket) && now - m_endedAt.value(ticket) < 5000));
    // Known before the submission: a scan decided from the local list ends
    // inside it.
    const quint64 number = m_shift->lastNumber() + 1;
    m_ticketOf.insert(number, ticket);
    ++m_running[ticket];
    const Shift::Admission admission = m_shift->submit(ticket);
    note(
        QStringLiteral("scan %1 -> %2").arg(ticket.isEmpty() ? QStringLiteral("(empty)") : ticket).arg(int(admission)));
    // The rule is one-sided: a repeat must be reported as a double read, but a ticket that is no
    // repeat may be turned away too. The count in the message leaves out this submission's own
    // booking.
    require(!repeat || admission == Shift::Admission::DoubleRead,
            QStringLiteral("%1 was taken again while its scan ran (%2) or within 5 s of its outcome (%3 ms ago)")
                .arg(ticket)
                .arg(m_running.value(ticket) - 1)
                .arg(m_endedAt.contains(ticket) ? now - m_endedAt.value(ticket) : -1));
    if (admission == Shift::Admission::Started) {
        ++m_scans;
    } else {
        // No scan started, so no end will come to clear the booking; left in place, it would make
        // the ticket count as running from now on.
        m_ticketOf.remove(number);
        --m_running[ticket];
    }
}

void Simulation::deliverSome()
{
    // Picks among all undelivered calls and not just the oldest, so that answers can overtake one
    // another.
    QList<int> waiting;
    for (int i = 0; i < m_server.calls().size(); ++i) {
        if (!m_server.calls().at(i).delivered)
            waiting << i;
    }
    if (waiting.isEmpty())
        return;
    Call &call = m_server.calls()[waiting.at(pick(int(waiting.size())))];
    static const char *const kinds[] = {"lookup", "read", "change"};
    const QString id =
        QStringLiteral("%1 (%2 %3)").arg(call.id).arg(QLatin1String(kinds[int(call.kind)]), call.visitorId);
    if (!m_server.isNetworkUp()) {
        note(QStringLiteral("call %1: no service").arg(id));
        m_offline.unreachableSeen = true;
        m_server.deliver(call, Delivery::Unreachable);
        return;
    }
    const int roll = pick(100);
    // A call that can be handled is answered in 65 of 100 cases, loses its answer in 8, comes back
    // unreadable in 8, is refused in 9 and times out in 10. One that must still wait for another
    // falls through the first three branches: 90 refusals and 10 timeouts.
    if (roll < 65 && m_server.canHandle(call)) {
        note(QStringLiteral("call %1: answered").arg(id));
        handle(call);
        m_server.deliver(call, Delivery::Answer);
    } else if (roll < 73 && m_server.canHandle(call)) {
        note(QStringLiteral("call %1: handled, answer lost").arg(id));
        handle(call);
        m_server.deliver(call, Delivery::TimeOut);
    } else if (roll < 81 && m_server.canHandle(call)) {
        note(QStringLiteral("call %1: handled, answer unreadable").arg(id));
        handle(call);
        m_server.deliver(call, Delivery::Unreadable);
    } else if (roll < 90) {
        note(QStringLiteral("call %1: 429/503/proxy page").arg(id));
        m_server.deliver(call, Delivery::Refusal5xx);
    } else {
        note(QStringLiteral("call %1: timed out, may be handled late").arg(id));
        // The door hears of a timeout while the server has not acted yet; settleOrphan() or
        // settle() can still have the call handled afterwards.
        m_server.deliver(call, Delivery::TimeOut);
    }
}

void Simulation::settleOrphan()
{
    for (Call &call : m_server.calls()) {
        if (call.delivered && !call.handled && !call.dropped) {
            // Takes the first call the door has given up on. One that cannot be handled yet is
            // dropped; of the others about 60 in 100 are handled after all, with no second
            // delivery to the door.
            if (m_server.canHandle(call) && chance(60)) {
                note(QStringLiteral("call %1: handled late").arg(call.id));
                handle(call);
            } else {
                note(QStringLiteral("call %1: never handled").arg(call.id));
                call.dropped = true;
            }
            return;
        }
    }
}

void Simulation::handle(Call &call)
{
    // The count's rule: a read holds every change sent before it and none
    // sent after it. Where the server breaks that order between different
    // registrations of one event, the door cannot know the count.
    const QString event = eventOf(call.visitorId);
    for (const Call &other : m_server.calls()) {
        if (other.id == call.id || eventOf(other.visitorId) != event || other.dropped)
            continue;
        // Take read 5: if change 4 is still unhandled, the read misses a change sent before it,
        // and if change 6 is already handled, it includes one sent after it. Two reads or two
        // changes do not disturb the count this way.
        const bool readAndChange = (call.kind == Call::Kind::Change) != (other.kind == Call::Kind::Change);
        // Sent before this call but not handled yet, or sent after it and
        // handled already.
        if (readAndChange && ((other.id < call.id && !other.handled) || (other.id > call.id && other.handled))) {
            makeDirty(event);
            m_outOfOrder << call.id << other.id;
        }
    }
    m_server.handle(call);
    // Kept apart from the call itself, which may be pruned before onOutcome() asks whether a lost
    // change was stored.
    if (call.stored)
        m_storedCalls.insert(call.id);
}

void Simulation::sendQueue()
{
    if (!m_server.isNetworkUp())
        return;
    // Sends one waiting entry and returns, so other actions can fall between two sends; settle()
    // calls again until none waits.
    for (QueuedCheckIn &entry : m_offline.queue()) {
        if (entry.state != QueuedCheckIn::State::Waiting)
            continue;
        const bool stored = m_server.apply(entry.visitorId, entry.change);
        note(QStringLiteral("queue entry %1 of %2: %3")
                 .arg(entry.seq)
                 .arg(entry.visitorId, stored ? QStringLiteral("stored") : QStringLiteral("conflict")));
        // The entry reaches the server without a call in its list, so handle() cannot see its
        // order against reads. The count is therefore marked unknown, also after a conflict.
        makeDirty(eventOf(entry.visitorId));
        if (stored) {
            // The state changes before the shift is told, so that it finds the entry already
            // settled.
            entry.state = QueuedCheckIn::State::Sent;
            m_shift->queueChanged();
            return;
        }
        entry.state = QueuedCheckIn::State::Conflict;
        entry.message = QStringLiteral("bereits erfasst");
        require(!m_offline.wasFresh(entry.seq),
                QStringLiteral("queue entry %1 of %2 conflicts although admitted on a fresh list: the door's own "
                               "admission was made twice")
                    .arg(entry.seq)
                    .arg(entry.visitorId));
        m_unknown.insert(entry.visitorId);
        m_shift->queueConflict(entry);
        // The conflict's number is no scan's: it never shows on the panel.
        m_withdrawn.insert(m_shift->lastNumber());
        return;
    }
}

void Simulation::changeModes()
{
    const int checkin = pick(100);
    // Of 100 changes, 50 choose check-in, 15 check-out and 35 both. The shift gets its settings
    // through functions that read m_settings, so no new shift is needed.
    m_settings.checkinMode = checkin < 50 ? CheckinMode::checkIn
        : checkin < 65                    ? CheckinMode::checkOut
                                          : CheckinMode::checkInAndOut;
    // Drawn apart from the check-in mode, so all twelve pairs can occur: 35 of 100 for all
    // escorts, 30 main guest only, 25 explicit guest and 10 manual selection.
    const int escort = pick(100);
    m_settings.escortCheckinMode = escort < 35 ? EscortCheckinMode::all
        : escort < 65                          ? EscortCheckinMode::mainGuestOnly
        : escort < 90                          ? EscortCheckinMode::explicitGuest
                                               : EscortCheckinMode::manualSelection;
    note(QStringLiteral("modes %1/%2").arg(int(m_settings.checkinMode)).arg(int(m_settings.escortCheckinMode)));
}

// Brings the door to rest, one action a round: open calls first, then the queue, then the panel,
// because each of these can give rise to new calls or panels. Network and disk are restored, while
// offline mode and the excluded events stay as the script left them.
void Simulation::settle()
{
    note(QStringLiteral("settle"));
    m_server.setNetworkUp(true);
    m_offline.unreachableSeen = false;
    m_offline.diskFull = false;
    for (int round = 0; round < 2000; ++round) {
        m_server.prune();
        if (qEnvironmentVariableIsSet("VANTORA_SIM_TRACE"))
            note(QStringLiteral("settle round %1, holds %2").arg(round).arg(m_shift->holdsInput()));
        checkAlways();
        Call *open = nullptr;
        for (Call &call : m_server.calls()) {
            if (call.isOpen()) {
                open = &call;
                break;
            }
        }
        if (open) {
            if (!m_server.canHandle(*open)) {
                // An earlier call of its registration was never handled.
                for (Call &call : m_server.calls()) {
                    if (call.visitorId == open->visitorId && !call.handled && !call.dropped && call.delivered)
                        call.dropped = true;
                }
                // Still blocked although the delivered calls before it were dropped: a refusal
                // ends the call for the door, so the round makes progress.
                if (!m_server.canHandle(*open) && !open->handled && !open->delivered) {
                    m_server.deliver(*open, Delivery::Refusal5xx);
                    continue;
                }
            }
            // The door has had its delivery, so only the server's side is made up for; delivering
            // again would report the same call twice.
            if (open->delivered) {
                if (!open->handled && !open->dropped)
                    handle(*open);
                continue;
            }
            if (!open->handled)
                handle(*open);
            m_server.deliver(*open, Delivery::Answer);
            continue;
        }
        bool queued = false;
        for (const QueuedCheckIn &entry : m_offline.queue())
            queued = queued || entry.state == QueuedCheckIn::State::Waiting;
        const DoorPanel &panel = m_shift->panel();
        if (queued) {
            sendQueue();
        } else if (panel.kind == DoorPanel::Kind::NoConnection) {
            note(QStringLiteral("settle: retry"));
            forgetShownTicket();
            expectRescan();
            m_shift->retry();
        } else if (panel.kind == DoorPanel::Kind::Question) {
            note(QStringLiteral("settle: answer no"));
            forgetShownTicket();
            // A no starts no new scan, which lets the loop come to its end.
            m_shift->answerQuestion(false);
        } else if (m_shift->holdsInput()) {
            note(QStringLiteral("settle: acknowledge"));
            forgetShownTicket();
            m_shift->acknowledge();
        } else {
            return;
        }
    }
    // Reached when 2000 rounds did not suffice, for example if acknowledging a panel left it in
    // place.
    require(false, QStringLiteral("the door does not come to rest"));
}

// Judges a change at the moment it is sent, against what the door had been told by then. The
// server's truth plays no part here: a change based on an outdated read is allowed, one against
// the door's own last read is not.
void Simulation::onChangeSent(const Call &call)
{
    const QString &v = call.visitorId;
    m_callShift.insert(call.id, m_generation);
    if (m_undoing.value(v) > 0)
        m_undoCalls.insert(call.id);
    // Relies on the server reporting a change before adding it to calls(); otherwise the new call
    // would count as in flight against itself.
    for (const Call &other : m_server.calls())
        require(other.visitorId != v || other.delivered,
                QStringLiteral("a change for %1 was sent while call %2 for it was in flight").arg(v).arg(other.id));
    // The shift's first change for a registration passes. After a change delivered at tick 5, a
    // read from tick 4 is too old and one from tick 6 will do.
    require(!m_changeDelivered.contains(v) || m_readDelivered.value(v) > m_changeDelivered.value(v),
            QStringLiteral("a change for %1 was sent again without reading the registration first").arg(v));
    require(m_offline.waitingFor(v).isEmpty(),
            QStringLiteral("a change for %1 was sent online while this door's offline admission waits").arg(v));
    // The defaults below make a missing row fail both ways: it counts as inside for a check-in and
    // as outside for a check-out. A change sent before any read was delivered therefore breaks the
    // rule.
    const QList<bool> read = m_lastRead.value(v);
    for (const CheckInOutGuest &guest : call.persons.checkinGuests)
        require(!read.value(GuestListRules::rowOf(guest), true),
                QStringLiteral("%1 row %2 was checked in although the last read shows it inside")
                    .arg(v)
                    .arg(GuestListRules::rowOf(guest)));
    for (const CheckInOutGuest &guest : call.persons.checkoutGuests)
        require(read.value(GuestListRules::rowOf(guest), false),
                QStringLiteral("%1 row %2 was checked out although the last read shows it outside")
                    .arg(v)
                    .arg(GuestListRules::rowOf(guest)));
}

void Simulation::onDelivered(const Call &call, Delivery delivery)
{
    const QString &v = call.visitorId;
    const QString event = eventOf(v);
    if (call.kind == Call::Kind::Change) {
        // Recorded for refusals and timeouts too, so the door has to read again before its next
        // change whatever came back.
        m_changeDelivered[v] = ++m_tick;
        if (delivery != Delivery::Answer) {
            makeDirty(event);
            // Only a change of the present shift is remembered as its own lost one. Undos are left
            // out, since their callback in step() reports on the registration.
            if (m_callShift.value(call.id) == m_generation && !m_undoCalls.contains(call.id)) {
                m_lostChange.insert(v, call.persons);
                m_lostCall.insert(v, call.id);
            }
        }
        return;
    }
    // Lookups and reads both come this far; only a readable answer with an answered verdict tells
    // the door who is inside.
    if (delivery != Delivery::Answer || call.readAnswer.verdict != ServerVerdict::Answered)
        return;
    m_readDelivered[v] = ++m_tick;
    m_lastRead[v] = presenceOf(call.readAnswer.info);
    // A read with nothing else of its event under way shows the count.
    bool quiet = m_offline.waitingFor(v).isEmpty() && !m_outOfOrder.contains(call.id);
    // Another open call of the event could still alter the number of guests, so the read would not
    // settle the count. Waiting queue entries are examined below for the same reason.
    for (const Call &other : m_server.calls())
        quiet = quiet && (other.id == call.id || eventOf(other.visitorId) != event || !other.isOpen());
    for (const QueuedCheckIn &entry : m_offline.queue())
        quiet = quiet && (entry.state != QueuedCheckIn::State::Waiting || eventOf(entry.visitorId) != event);
    if (quiet && call.id > m_dirtyEvents.value(event, 0))
        m_dirtyEvents.remove(event);
}

void Simulation::onScanEnded(quint64 number, quint64 entryId)
{
    // The first end raises the counter to 1 and passes; a second one makes it 2 and breaks the
    // rule.
    require(++m_ended[number] == 1, QStringLiteral("scan %1 ended twice").arg(number));
    m_lastEnded = number;
    if (entryId)
        m_numberOfEntry.insert(entryId, number);
    // Empty for an empty read and for a number that neither scan() nor expectRescan() booked;
    // those have no repeat window to start.
    const QString ticket = m_ticketOf.value(number);
    if (!ticket.isEmpty()) {
        --m_running[ticket];
        m_endedAt.insert(ticket, m_clock.steadyMs());
    }
    if (entryId)
        ++m_entriesMade;
}

void Simulation::onOutcome(const ScanResult &result)
{
    const QString &v = result.visitorId;
    if (v.isEmpty() || !m_expected.contains(v))
        return;
    // The door itself says that it does not know how the change ended. Returning here leaves the
    // lost change on record for the next report on this registration.
    if (result.connectionLoss == ConnectionLoss::CheckInOut) {
        m_unknown.insert(v);
        return;
    }
    // Only the server's refusal is red: never one of persons whom this
    // door's own lost request has put where the scan wants them.
    const CheckInOutList lost = m_lostChange.take(v);
    const bool lostWasStored = m_storedCalls.contains(m_lostCall.take(v));
    // (The local list decides offline on what it holds; it may be older.)
    if (!result.isSuccess() && !result.signInExpired && result.connectionLoss == ConnectionLoss::None
        && !result.decidedOffline && lost.canCheckInOrOut()) {
        // Works on a copy of the server's state to see whether the lost change would still alter
        // anything.
        QList<bool> reached = m_server.truth().value(v).present;
        const QList<bool> before = reached;
        applyTo(reached, lost);
        // The refusal speaks of the ticket's person; was it the lost request
        // that let that person in?
        const qsizetype row = result.ticketRow.value_or(0);
        bool letInThatPerson = false;
        for (const CheckInOutGuest &guest : lost.checkinGuests)
            letInThatPerson = letInThatPerson || GuestListRules::rowOf(guest) == row;
        const bool lostLetIn = lostWasStored && letInThatPerson;
        // Breaks when the refusal says "already in", the lost change would alter nothing, and the
        // server stored it with a check-in of the ticket's own row, or row 0 if the ticket names
        // none. Example: r1 was let in by a request whose answer was lost, and the next scan of r1
        // ends red.
        require(reached != before || !result.refusedAsCheckedIn || !lostLetIn,
                QStringLiteral("%1 was refused red although this door's own lost request admitted them (%2; lost "
                               "%3 in, %4 out)")
                    .arg(v, result.errorMessage)
                    .arg(lost.checkinGuests.size())
                    .arg(lost.checkoutGuests.size()));
    }
    if (!result.isSuccess() || !result.guestInfo)
        return;
    if (result.decidedOffline) {
        // Decided on a local list older than the server's truth: the door
        // cannot know better, and neither can the rules.
        qint64 seq = 0;
        // Runs through the whole queue, so the last entry of the registration is taken as the one
        // behind this outcome.
        for (const QueuedCheckIn &entry : m_offline.queue()) {
            if (entry.visitorId == v)
                seq = entry.seq;
        }
        if (!m_offline.wasFresh(seq)) {
            m_unknown.insert(v);
            return;
        }
    }
    // The guest info shows the persons before the change, so the changed ones are applied on top:
    // {out, out} with row 0 checked in becomes {in, out}.
    QList<bool> belief = presenceOf(*result.guestInfo);
    applyTo(belief, result.changedPersons);
    m_expected[v] = belief;
    // A full report makes the registration comparable again, even after a lost answer or a failed
    // undo.
    m_unknown.remove(v);
}

void Simulation::checkAlways()
{
    const DoorPanel &panel = m_shift->panel();
    // The newest scan that shows on the panel at all.
    quint64 newest = m_shift->newestNumber();
    // Scans that opened the guest details and numbers given to queue conflicts have no panel. If 9
    // is the newest and withdrawn, 8 is expected, but the search does not go below the panel's own
    // number.
    while (newest > panel.number && m_withdrawn.contains(newest))
        --newest;
    if (panel.kind == DoorPanel::Kind::Checking)
        require(panel.number == newest,
                QStringLiteral("the panel checks scan %1, the newest is %2").arg(panel.number).arg(newest));
    m_mustShow.remove(panel.number);
    if (panel.number > 0) {
        // Equal numbers are fine, since a panel may stay up over several steps.
        require(panel.number >= m_lastShown,
                QStringLiteral("the panel went back from scan %1 to the older %2").arg(m_lastShown).arg(panel.number));
        m_lastShown = panel.number;
        // A panel that waits for staff may fall behind newer scans; one that holds no input has to
        // speak of the newest.
        if (!m_shift->holdsInput())
            require(panel.number == newest,
                    QStringLiteral("the panel speaks of scan %1 (kind %3), the newest is %2")
                        .arg(panel.number)
                        .arg(newest)
                        .arg(int(panel.kind)));
    }
    bool quiet = m_shift->scansInFlight() == 0;
    for (const Call &call : m_server.calls())
        quiet = quiet && !call.isOpen();
    // With a scan or a call under way the door and the server may rightly differ, so the counts
    // are compared only in between.
    if (quiet)
        checkCounts();
    QSet<quint64> numbers;
    for (int row = 0; row < m_history->rowCount(); ++row) {
        const quint64 number = m_history->at(row).scanId;
        require(!numbers.contains(number), QStringLiteral("scan %1 is in the history twice").arg(number));
        numbers.insert(number);
    }
}

void Simulation::checkAtRest()
{
    require(m_shift->scansInFlight() == 0, QStringLiteral("%1 scans never ended").arg(m_shift->scansInFlight()));
    // The number is looked up only if the set has one, because the text is built even when the
    // rule holds.
    require(m_mustShow.isEmpty(),
            QStringLiteral("the outcome of scan %1 waited behind the panel and was never shown")
                .arg(m_mustShow.isEmpty() ? 0 : *m_mustShow.cbegin()));
    // Compares person by person, so a wrong row is found even where the number of guests inside
    // agrees. Registrations the door cannot know are passed over.
    for (auto it = m_expected.cbegin(); it != m_expected.cend(); ++it) {
        if (m_unknown.contains(it.key()))
            continue;
        const QList<bool> truth = m_server.truth().value(it.key()).present;
        QStringList shown;
        for (bool in : truth)
            shown << (in ? QStringLiteral("in") : QStringLiteral("out"));
        QStringList believed;
        for (bool in : *it)
            believed << (in ? QStringLiteral("in") : QStringLiteral("out"));
        require(truth == *it,
                QStringLiteral("%1 is %2 on the server, the door's outcomes say %3")
                    .arg(it.key(), shown.join(u','), believed.join(u',')));
    }
    checkCounts();
}

void Simulation::checkCounts()
{
    for (const QString &event : {QStringLiteral("e1"), QStringLiteral("e2")}) {
        if (m_dirtyEvents.contains(event))
            continue;
        // A negative count means that the door has none under this key. The server's figures key
        // is tried next, and an event with neither is skipped.
        qint64 count = m_shift->presentCount(QStringLiteral("event:") + event);
        if (count < 0)
            count = m_shift->presentCount(SimEventServer::figuresKeyOf(event));
        if (count < 0)
            continue;
        require(count == m_server.presentIn(event),
                QStringLiteral("the door counts %1 inside %2, the server %3")
                    .arg(count)
                    .arg(event)
                    .arg(m_server.presentIn(event)));
    }
}

} // namespace

// Builds the server, clock, books and shift anew, so a run does not depend on the seeds played
// before it.
DoorSimulation::Outcome DoorSimulation::run(quint64 seed, int steps)
{
    Simulation simulation(seed);
    return simulation.run(steps);
}
