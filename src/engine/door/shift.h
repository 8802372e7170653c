#pragma once

#include "engine/door/badge_follow_up.h"
#include "engine/door/door_panel_queue.h"
#include "engine/door/door_ports.h"
#include "engine/door/guest_list_rules.h"
#include "engine/door/registration_ledger.h"
#include "engine/door/repeat_guard.h"
#include "engine/door/scan_flow.h"
#include "engine/door/scan_pipeline.h"
#include "engine/door/scanner_text_reader.h"
#include "engine/door/shift_record.h"
#include "engine/door/undo_flow.h"
#include "logging.h"
#include "platform/clock.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>


class ScanHistoryModel;
class ScannerInputService;

// What a shift at the door is built from.
struct ShiftParts
{
    DoorServer &server;
    DoorOfflineBook &offline;
    BadgePrinter &printer;
    const GuestListRules &rules;
    const ScannerInputService &input;
    const Clock &clock;
    // The scanner settings of this moment, read for a scan's plan (logged)
    // and for the door's own checks (silent); both may throw when unreadable.
    std::function<ScannerSettings()> settings;
    std::function<ScannerSettings()> peekSettings;
    // The log handle of scan processing, for its own lines; none drops them.
    ClassLog scanLog = {};
};

// One shift at the door, from a sign-in to its logout or account switch:
// every scan from its Enter to its outcome, the registrations' records, the
// panel, the history with counts and undo, and the badges. It knows no
// widget: the check-in screen, the history sheet and the guest details are
// views of it. Answers that arrive after it is gone change nothing.
//
// A scan, once submitted, is the shift's: it completes exactly once and its
// outcome is in the history.
class Shift : public QObject
{
    Q_OBJECT
public:
    enum class Admission {
        Started,
        // Enter without text: the red "Keine Eingabe".
        Empty,
        // The scanner read the ticket twice: a notice, nothing else.
        DoubleRead,
        // The ticket this door admitted earlier: a notice and the amber panel.
        AlreadyScanned,
        // Typed by a scanner with the US keyboard layout and not to be read
        // back: the red "Scanner-Tastaturbelegung prüfen".
        LayoutUnreadable,
    };

    Shift(ShiftParts parts, ClassLog log);
    ~Shift() override;

    // `typed` as the scan delivered it; a ticket typed with the US keyboard
    // layout is read back first (ScannerTextReader).
    Admission submit(const QString &typed);
    // The ticket of the last scan started, as read back.
    const QString &lastTicket() const { return m_lastTicket; }
    // "Weiter Scannen", Escape or Space.
    void acknowledge();
    // A tap into the field: puts a red or grey panel away.
    void tapped();
    // "Erneut versuchen" on the grey panel.
    void retry();
    // "Trotzdem einchecken" or "Abbrechen" on the amber question.
    void answerQuestion(bool admit);
    // Takes back the scan of a history entry; `done` gets what came of it,
    // also when the shift ends first.
    void undo(quint64 entryId, std::function<void(UndoOutcome)> done);
    void reprint(quint64 entryId);
    // A check-in made on the guest details: its badge follows as at the door.
    bool badgeAfterDetailsCheckIn(const QString &guestName, const QString &labelPath);
    // An offline admission the server stored: its badge follows now.
    bool badgeAfterQueuedCheckIn(const QString &guestName, const QString &labelPath)
    {
        return m_badges.afterCheckIn(BadgeFollowUp::Origin::Queued, 0, guestName, labelPath);
    }
    void printBadge(const QString &guestName, const QString &labelPath, BadgeDelivery delivery);
    // The amber question before the guest details check guests in, as for
    // a scan ("" for none); not answered once the shift has ended.
    void questionBeforeCheckIn(const GuestInfo &info, std::function<void(QString)> done)
    {
        m_detailsQuestions.askBeforeCheckIn(info, m_parts.clock.now(), std::move(done));
    }
    // A registration was read elsewhere (the guest details).
    void noteRegistrationRead(const GuestInfo &info);
    // The offline queue changed (entries sent or refused).
    void queueChanged();
    void queueConflict(const QueuedCheckIn &entry);
    // The same account signed in again: expired sign-ins are done with.
    void resumeAfterSignIn();

    const DoorPanel &panel() const { return m_panel.panel(); }
    // The number of the newest submission.
    quint64 newestNumber() const { return m_panel.newest(); }
    // The number given last, to a submission or to a conflict of the queue.
    quint64 lastNumber() const { return m_nextNumber; }
    bool holdsInput() const { return m_panel.holdsInput(); }
    int waitingBehindPanel() const { return m_panel.waitingCount(); }
    int scansInFlight() const { return int(m_running.size()); }
    // When the oldest scan still running started (steady ms); none without.
    std::optional<qint64> oldestRunningSince() const;
    ScanHistoryModel *history() const { return m_record.history(); }
    QString attendanceText() const { return m_record.attendanceText(); }
    qint64 presentCount(const QString &eventKey) const { return m_record.presentCount(eventKey); }
    const QString &printedNote() const { return m_badges.printedNote(); }

Q_SIGNALS:
    void panelChanged();
    void waitingChanged();
    void attendanceChanged();
    void printedNoteChanged();
    // A scan's outcome arrived (shown or not); for its sound.
    void outcomeArrived(const ScanResult &result);
    void notice(const QString &text, bool isError);
    // A scan asks for the guest details of a registration.
    void detailsRequested(const QString &visitorId);
    // Every scan started ends exactly once: its number and its history entry
    // (0 for none).
    void scanEnded(quint64 number, quint64 entryId);

private:
    // `behind`: the scan waits behind the outcome shown now.
    void start(ScanJob job, quint64 replaceEntry, bool behind = false);
    void onFlowDone(quint64 number, const ScanJob &job, quint64 replaceEntry, const FlowOutcome &flow);
    void onResult(quint64 number, const ScanJob &job, quint64 replaceEntry, const FlowOutcome &flow);
    void onUndoDone(quint64 entryId, const FlowOutcome &flow);
    void showOutcome(DoorPanel panel, const ScanResult &result);
    void confirmEarlier(const FlowOutcome &flow);
    bool isToggleMode() const;
    void finishRunning(quint64 number);
    void noteAttendance(const QString &before);

    ShiftParts m_parts;
    ClassLog log;
    RegistrationLedger m_ledger;
    ScanPipeline m_pipeline;
    ScanFlow m_flow;
    UndoFlow m_undoFlow;
    DoorPanelQueue m_panel;
    RepeatGuard m_repeats;
    ShiftRecord m_record;
    BadgeFollowUp m_badges;
    AdmissionQuestions m_detailsQuestions;
    ScannerTextReader m_reader;
    QString m_lastTicket;
    quint64 m_nextNumber = 0;
    // Scans running, by number: when each started (steady ms).
    QMap<quint64, qint64> m_running;
    QHash<quint64, std::function<void(UndoOutcome)>> m_undos;
};
