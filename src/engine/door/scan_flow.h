#pragma once

#include "engine/door/admission_questions.h"
#include "engine/door/change_sender.h"
#include "engine/door/door_ports.h"
#include "engine/door/registration_ledger.h"
#include "engine/door/scan_planner.h"
#include "engine/door/undo_outcome.h"
#include "entities/scan_result.h"
#include "entities/scanner_settings.h"
#include "logging.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ScannerInputService;

// One piece of the door's work on a registration.
struct ScanJob
{
    enum class Kind {
        // A ticket, from its lookup to its outcome.
        Scan,
        // A ticket staff admitted after the amber question: as Scan, without
        // asking again.
        Approved,
        // "Erneut versuchen" after a lost check-in/out answer: read, then
        // send only what is still missing.
        Confirm,
    };
    Kind kind = Kind::Scan;
    QString ticket;
    // Confirm: the scan whose answer was lost.
    std::optional<ScanResult> lost;
};

// What came of a job.
struct FlowOutcome
{
    enum class Kind {
        // `result` is the scan's outcome.
        Result,
        // The guest details are where staff choose: nothing was sent.
        OpensDetails,
        // Staff must answer `question` before `result` (planned) is sent.
        Question,
        // The registration is in the state this door's earlier admission
        // left it in: the amber "Bereits gescannt", nothing sent.
        AlreadyAdmitted,
        // An undo; `undo` says what it did.
        Undo,
    };
    Kind kind = Kind::Result;
    ScanResult result;
    QString question;
    std::optional<RegistrationRecord::Admission> admission;
    UndoOutcome undo;
    // The event the registration belongs to by the local list.
    AdmissionQuestions::EventOfScan event;
    // The last read of the registration, when it started, and what this job
    // changed after it: the count of the event moves by that.
    std::optional<GuestInfo> read;
    quint64 readOrder = 0;
    CheckInOutList movedAfterRead;
    // When the change in movedAfterRead was sent, in the order of reads.
    quint64 changeOrder = 0;
    // The persons of an earlier lost request that this job found stored;
    // that request's entry is confirmed.
    CheckInOutList confirmedEarlier;
    quint64 confirmedEntry = 0;
    // The request got no answer: the record holds it as unconfirmed.
    bool leftUnconfirmed = false;
};

// Runs one job of the door against the server, the local list and the
// registration's record: lookup, decision, the request, its confirmation.
// Knows no panel, no history and no widget. Answers that arrive after the
// flow is gone are dropped.
class ScanFlow
{
public:
    using Finish = std::function<void(FlowOutcome)>;

    ScanFlow(DoorServer &server, DoorOfflineBook &offline, RegistrationLedger &ledger, const GuestListRules &rules,
             const ScannerInputService &input, std::function<ScannerSettings()> settings, const Clock &clock,
             ClassLog log, ClassLog scanLog = {});

    void run(ScanJob job, Finish finish);

private:
    // One job on its way.
    struct Run
    {
        ScanJob job;
        Finish finish;
        FlowOutcome outcome;
        std::optional<ExplicitGuest> explicitGuest;
        // Decided from the local list, or queued behind this door's waiting
        // offline admissions of the registration.
        bool offline = false;
        // The request may repeat one the server already has: a refusal is
        // checked against a read before it counts.
        bool resend = false;
        bool finished = false;

        ScanResult &result() { return outcome.result; }
    };
    using RunPtr = std::shared_ptr<Run>;

    void startScan(const RunPtr &run);
    void onLookup(const RunPtr &run, const RegistrationAnswer &answer);
    bool decideOffline(const RunPtr &run);
    void planOnline(const RunPtr &run, const GuestInfo &info);
    // A read of the registration: the record learns what the server has,
    // also of this door's lost request.
    void noteRead(const RunPtr &run, const QString &visitorId, const GuestInfo &info);
    void proceed(const RunPtr &run);
    // Nobody would change: the amber recall of this door's admission, or the refusal.
    void refuseOrRecall(const RunPtr &run, const GuestInfo &doorView, std::exception_ptr failure);
    void send(const RunPtr &run, const CheckInOutList &persons);
    void onSent(const RunPtr &run, const CheckInOutList &persons, const SentChange &sent);
    void startConfirm(const RunPtr &run);
    void onConfirmRead(const RunPtr &run, const RegistrationAnswer &answer);
    void admitOffline(const RunPtr &run);
    // Nothing is admitted that the queue does not hold.
    void onAdmitted(const RunPtr &run, const AdmissionWrite &written);
    void annotate(const RunPtr &run);
    // A registration the list lacks is looked for before the questions.
    void proceedOnceFound(const RunPtr &run, const GuestInfo &info);
    void onFound(const RunPtr &run, const std::optional<OfflineRegistration> &registration);
    QString questionFor(const RunPtr &run);

    void succeed(const RunPtr &run);
    void refuse(const RunPtr &run, const QString &failureText);
    void leaveUnchecked(const RunPtr &run, ConnectionLoss loss, const QString &reason);
    void expire(const RunPtr &run, const QString &text);
    void finish(const RunPtr &run);
    // `callback` runs only while this flow exists.
    template<typename Answer>
    std::function<void(Answer)> guarded(const RunPtr &run, void (ScanFlow::*handler)(const RunPtr &, const Answer &))
    {
        std::weak_ptr<bool> alive = m_alive;
        return [this, alive, run, handler](Answer answer) {
            if (!alive.expired())
                (this->*handler)(run, answer);
        };
    }

    DoorServer &m_server;
    DoorOfflineBook &m_offline;
    RegistrationLedger &m_ledger;
    const GuestListRules &m_rules;
    ScanPlanner m_planner;
    AdmissionQuestions m_questions;
    ChangeSender m_sender;
    const ScannerInputService &m_input;
    std::function<ScannerSettings()> m_settings;
    const Clock &m_clock;
    ClassLog log;
    // The lines of scan processing ("ScannerService@submitScan: …").
    ClassLog m_scanLog;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
