/*
 * Takes an undo through two chained server requests, a read and then a change, with one shared Run
 * carrying the persons and the growing outcome from callback to callback. run() sends the read,
 * onRead() settles the ledger and works out what is left to reverse, and onChange() judges the
 * answer. Each way out of these steps passes through finish(), which hands the outcome to the
 * caller. If the UndoFlow is destroyed while a request is pending, its callback does nothing and
 * the caller hears nothing.
 */
#include "engine/door/undo_flow.h"

#include "platform/clock.h"

struct UndoFlow::Run
{
    QString visitorId;
    CheckInOutList changed;
    CheckInOutList reversal;
    std::function<void(FlowOutcome)> finish;
    FlowOutcome outcome;
};

UndoFlow::UndoFlow(DoorServer &server, RegistrationLedger &ledger, const GuestListRules &rules, const Clock &clock,
                   ClassLog log)
    : m_server(server)
    , m_ledger(ledger)
    , m_rules(rules)
    , m_clock(clock)
    , log(std::move(log))
{
}

void UndoFlow::run(QString visitorId, CheckInOutList changed, std::function<void(FlowOutcome)> finish)
{
    auto run = std::make_shared<Run>();
    run->visitorId = std::move(visitorId);
    run->changed = std::move(changed);
    run->finish = std::move(finish);
    run->outcome.kind = FlowOutcome::Kind::Undo;
    run->outcome.result.visitorId = run->visitorId;
    log.info(QStringLiteral("undo(): ") + run->visitorId);
    run->outcome.readOrder = m_ledger.nextReadOrder();
    // Expires together with this object; the callback holds a bare `this` and must test it before
    // touching a member.
    std::weak_ptr<bool> alive = m_alive;
    m_server.read(run->visitorId, [this, alive, run](RegistrationAnswer answer) {
        if (!alive.expired())
            onRead(run, answer);
    });
}

void UndoFlow::onRead(const std::shared_ptr<Run> &run, const RegistrationAnswer &answer)
{
    if (answer.verdict != ServerVerdict::Answered) {
        finish(run, UndoOutcome {UndoOutcome::Kind::Failed, {}, answer.failureText});
        return;
    }
    run->outcome.read = answer.info;
    // Comes before the early exits below, so an earlier request found stored is reported even when
    // the undo itself fails.
    const RegistrationLedger::LostRequest lost = m_ledger.takeRead(run->visitorId, answer.info, m_clock.steadyMs());
    run->outcome.confirmedEarlier = lost.stored;
    run->outcome.confirmedEntry = lost.entryId;
    RegistrationRecord &record = m_ledger.record(run->visitorId);
    if (!record.queued.isEmpty()) {
        finish(run,
               UndoOutcome {UndoOutcome::Kind::Failed,
                            {},
                            QStringLiteral("Nicht rückgängig gemacht: Offline-Check-in wartet noch auf Übertragung")});
        return;
    }
    const GuestInfo doorView = RegistrationLedger::withQueuedChanges(answer.info, record);
    // If the scan checked in the main guest and escort 0, and escort 0 was checked out since, only
    // the main guest's check-out remains.
    run->reversal = GuestListRules::missingChanges(run->changed.reversed(), m_rules.getGuestList(doorView));
    if (!run->reversal.canCheckInOrOut()) {
        finish(run, UndoOutcome {UndoOutcome::Kind::NothingLeft, {}, {}});
        return;
    }
    run->outcome.changeOrder = m_ledger.nextReadOrder();
    std::weak_ptr<bool> alive = m_alive;
    m_server.change(run->visitorId, run->reversal, [this, alive, run](ChangeAnswer answer) {
        if (!alive.expired())
            onChange(run, answer);
    });
}

void UndoFlow::onChange(const std::shared_ptr<Run> &run, const ChangeAnswer &answer)
{
    RegistrationRecord &record = m_ledger.record(run->visitorId);
    if (answer.verdict == ServerVerdict::Answered) {
        // `outcome.read` still shows the state before the reversal, so the persons moved since are
        // handed over separately.
        run->outcome.movedAfterRead = run->reversal;
        finish(run, UndoOutcome {UndoOutcome::Kind::Reversed, run->reversal, {}});
        return;
    }
    // The reversal may have been stored: the next read tells.
    if (answer.verdict == ServerVerdict::NotChecked)
        record.unconfirmed = run->reversal;
    finish(run, UndoOutcome {UndoOutcome::Kind::Failed, {}, answer.failureText});
}

void UndoFlow::finish(const std::shared_ptr<Run> &run, UndoOutcome undo)
{
    run->outcome.undo = std::move(undo);
    // Moves the outcome out of the Run, so this may happen only once per undo.
    run->finish(std::move(run->outcome));
}
