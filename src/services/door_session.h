#pragma once

#include "entities/scan_result.h"
#include "entities/sign_in_account.h"
#include "logging.h"
#include "services/attendance_book.h"
#include "services/scan_undo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AuthTokenService;
class DomainService;
class OfflineDoor;
struct QueuedCheckIn;
class PrintService;
enum class PrintDelivery;
class QTimer;
class ScanHistoryModel;
class ScannerService;
class ScannerSettingsService;
class SnackbarService;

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
        // Amber: the same ticket again, minutes after its first scan.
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
    // The outcome shown (Success, Failure, NoConnection).
    std::optional<ScanResult> result;
    // The outcome's history entry; 0 when it has none.
    quint64 entryId = 0;
    // Question: what staff are asked ("Anderes Event: … – trotzdem
    // einchecken?"); `result` holds the planned scan.
    QString question;
    // AlreadyScanned: whose ticket it is and when it was first scanned.
    QString guestName;
    QDateTime scannedAt;
    // Grows with every new panel, so that a view tells a new panel of the
    // same kind from the one it shows.
    quint64 serial = 0;

    // Red, grey, an expired sign-in and a question wait for the staff: the
    // scanner's keys are held meanwhile.
    bool holdsInput() const
    {
        return kind == Kind::Failure || kind == Kind::NoConnection || kind == Kind::SignInExpired
            || kind == Kind::Question;
    }
};

// The shift at the door: every scan from its Enter to its outcome, the
// double-read and toggle memory, the history with undo, the counts per event
// and the retry of a call whose answer was lost. It lives from sign-in to
// logout, a sign-in of another account or an account switch, whatever the
// screens do; the same account signing in again (after its sign-in expired)
// keeps it. The check-in screen is a view of it and can be rebuilt at any
// moment.
//
// While the credential store has a job open (it may show a system prompt
// that takes the keyboard), the door takes no scan.
//
// While the offline mode is on (OfflineDoor), a ticket whose lookup finds no
// service is decided from the local guest list, and a ticket of another
// event or of a registration that does not admit is asked about first.
//
// A scan, once submitted, is the session's: it completes exactly once and
// its outcome is in the history. The panel always tells the truth about the
// newest scan: a new ticket replaces an earlier outcome with "checking" at
// once, a red or grey panel stays until it is acknowledged, and answers that
// arrive meanwhile wait behind it.
class DoorSession : public QObject
{
    Q_OBJECT
public:
    // The same ticket within this is the scanner reading twice.
    static constexpr int kRepeatWindowMs = 5000;
    // A scan waiting longer than this shows "Warte auf Server …".
    static constexpr int kSlowServerMs = 1500;

    enum class Admission {
        Started,
        // Enter without text: the red "Keine Eingabe".
        Empty,
        // The scanner read the ticket twice: a notice, nothing else.
        DoubleRead,
        // The same ticket again after a while (check-in or check-out mode):
        // a notice and the amber panel.
        AlreadyScanned,
        // The credential store has a job open: not taken, a notice says why.
        StoreBusy,
    };

    DoorSession();
    ~DoorSession() override;

    // Takes a ticket text at its Enter.
    Admission submit(const QString &text);
    // "Weiter Scannen", Escape or Space: the panel shown is done with; the
    // next answer that waited behind it comes up, or the idle panel.
    void acknowledge();
    // "Erneut versuchen" on the grey panel: a lost lookup is asked again, a
    // lost check-in is confirmed from the registration (only persons still
    // missing are sent).
    void retry();
    // The answer to the amber question: "Trotzdem einchecken" sends the
    // planned scan, "Abbrechen" records it as not admitted.
    void answerQuestion(bool admit);
    // Takes back the scan of a history entry; the notice says what came of it.
    QCoro::Task<UndoOutcome> undo(quint64 entryId);
    // "Erneut drucken" in the history: the badge of a scan whose print
    // failed goes into the print line again.
    void reprint(quint64 entryId);
    // A badge of a check-in made elsewhere (the guest details): printed,
    // and reported, like one of a scan.
    void printBadgeOf(const QString &guestName, const QString &labelPath, PrintDelivery delivery);
    // "Gedruckt: Anna Schmidt" after the last badge that printed; "" before.
    const QString &printedNote() const { return m_printedNote; }
    // A registration was read elsewhere (the guest details): its event
    // figures are the newest.
    void noteRegistrationRead(const GuestInfo &info);
    // The end of the shift (logout, account switch): history, counts, memory
    // and the panel are cleared; answers still under way are dropped.
    void end();

    const DoorPanel &panel() const { return m_panel; }
    // Answers waiting behind the red or grey panel.
    int waitingBehindPanel() const { return int(m_queued.size()); }
    int scansInFlight() const { return int(m_inFlight.size()); }
    // Some scan has waited longer than kSlowServerMs.
    bool isServerSlow() const { return m_serverSlow; }
    // The credential store has a job open: no scan is taken.
    static bool isCredentialStoreBusy();
    static QString storeBusyText() { return QStringLiteral("Anmeldung wird gespeichert …"); }
    QString attendanceText() const { return m_attendance.text(); }
    ScanHistoryModel *history() const { return m_history; }
    // The text of the last scan started; "" after an acknowledgement.
    const QString &lastInput() const { return m_lastInput.text; }

    // Tests: the milliseconds clock behind the repeat rules; an empty
    // function restores the real clock.
    static void setClockForTests(std::function<qint64()> clock);

Q_SIGNALS:
    void panelChanged();
    void waitingChanged();
    void attendanceChanged();
    // A scan's outcome arrived (shown or not); for its sound.
    void outcomeArrived(const ScanResult &result);
    // The credential store's job opened or ended.
    void credentialStoreBusyChanged(bool busy);
    void printedNoteChanged();

private:
    // An outcome as the panel and its queue hold it.
    struct Outcome
    {
        ScanResult result;
        quint64 entryId = 0;
        // The ticket text, for a retry of its lookup.
        QString text;
        // A planned scan that waits for staff to answer this.
        QString question;
    };
    struct ScanStart
    {
        QString text;
        // A check-in whose answer was lost: confirmed from the registration.
        std::optional<ScanResult> unconfirmed;
        // A planned scan that staff admitted after the question.
        std::optional<ScanResult> approved;
        // The history entry the scan completes (a retry's).
        quint64 replaceEntry = 0;
    };
    struct LastInput
    {
        QString text;
        qint64 atMs = 0;
        quint64 scanId = 0;
    };

    // Starts a scan: the newest one, which the panel speaks of.
    void start(ScanStart scan);
    // Runs it in the background; the caller has put `scanId` in m_inFlight.
    void launch(quint64 scanId, ScanStart scan);
    QCoro::Task<> run(quint64 scanId, ScanStart scan);
    // The local list's decision: the queue entry is written first.
    ScanResult admitOffline(ScanResult planned);
    // Names the event and a status that does not admit, by the local list;
    // the registration's event id.
    QString annotate(ScanResult &result, const QString &text);
    // What staff are asked before the planned scan is sent; "" for nothing.
    QString questionFor(const ScanResult &planned, const QString &eventId);
    void ask(quint64 scanId, const QString &text, const ScanResult &planned, const QString &question);
    void onConflict(const QueuedCheckIn &entry);
    void finish(quint64 scanId, const QString &text, const std::optional<ScanResult> &result, quint64 replaceEntry);
    quint64 record(const ScanResult &result, quint64 order, quint64 replaceEntry);
    void show(const Outcome &outcome);
    void setPanel(DoorPanel panel);
    void showIdle();
    bool isNewerInFlight(quint64 scanId) const;
    void updateWaiting();
    void notice(const QString &text, bool isError = false);
    void onAuthEvent(bool loggedIn);
    // The same account signed in again: expired-sign-in outcomes are done with.
    void resumeAfterSignIn();
    QCoro::Task<> autoPrint(ScanResult result, quint64 entryId);
    // Prints a scan's badge; a failure is kept in its history entry and
    // named in a notice.
    QCoro::Task<> printBadge(quint64 entryId, QString guestName, QString labelPath, PrintDelivery delivery);
    bool isToggleMode();
    static qint64 nowMs();

    ScannerService &m_scannerService;
    AuthTokenService &m_authTokenService;
    ScannerSettingsService &m_scannerSettingsService;
    SnackbarService &m_snackbarService;
    DomainService &m_domainService;
    PrintService &m_printService;
    OfflineDoor &m_offline;
    ScanUndo m_undo;

    // Grows at every end of the shift; a scan of an earlier shift is dropped.
    quint64 m_generation = 0;
    quint64 m_nextScanId = 0;
    quint64 m_nextPanelSerial = 0;
    // Scans waiting for the server, by id (the order they started in).
    QMap<quint64, qint64> m_inFlight;
    DoorPanel m_panel;
    // The text of the outcome shown, for a retry of its lookup.
    QString m_panelText;
    QList<Outcome> m_queued;
    LastInput m_lastInput;
    // Toggle mode: when each ticket was last started.
    QHash<QString, qint64> m_recentTickets;
    QSet<quint64> m_undoing;
    AttendanceBook m_attendance;
    ScanHistoryModel *m_history;
    QTimer *m_slowTimer;
    bool m_serverSlow = false;
    QString m_printedNote;
    // Whose shift it is; unknown until a sign-in names it.
    SignInAccount m_account;
    ClassLog log;
};
