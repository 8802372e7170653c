#pragma once

#include "engine/door/door_panel.h"
#include "engine/door/shift.h"
#include "engine/door/undo_outcome.h"
#include "entities/scan_result.h"
#include "entities/sign_in_account.h"
#include "logging.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

#include <memory>

class AuthTokenService;
class BadgePrinter;
class OfflineDoor;
class OfflineDoorBook;
class OnlineDoorServer;
enum class PrintDelivery;
class QTimer;
class ScanHistoryModel;

// The door of the process: builds the shift (Shift) at each sign-in from the
// process's services and destroys it at logout, a sign-in of another account
// or an account switch; the same account signing in again after its sign-in
// expired keeps it. The screens talk to the shift through this class, which
// stays while shifts come and go, so that their connections hold.
//
// While the credential store has a job open (it may show a system prompt
// that takes the keyboard), the door takes no scan.
class DoorSession : public QObject
{
    Q_OBJECT
public:
    // The same ticket within this of its outcome is the scanner reading twice.
    static constexpr int kRepeatWindowMs = int(RepeatGuard::kWindowMs);
    // A scan waiting longer than this shows "Warte auf Server …".
    static constexpr int kSlowServerMs = 1500;

    enum class Admission {
        Started,
        Empty,
        DoubleRead,
        AlreadyScanned,
        LayoutUnreadable,
        // The credential store has a job open: not taken, a notice says why.
        StoreBusy,
    };

    explicit DoorSession(std::unique_ptr<BadgePrinter> printer);
    ~DoorSession() override;

    Admission submit(const QString &text);
    void acknowledge();
    // A tap into the scan field.
    void tapped();
    void retry();
    void answerQuestion(bool admit);
    QCoro::Task<UndoOutcome> undo(quint64 entryId);
    void reprint(quint64 entryId);
    // A check-in made on the guest details: its badge follows by the print mode.
    bool badgeAfterDetailsCheckIn(const QString &guestName, const QString &labelPath);
    // A badge staff asked for on the guest details.
    void printBadgeOf(const QString &guestName, const QString &labelPath, PrintDelivery delivery);
    const QString &printedNote() const { return m_shift->printedNote(); }
    void noteRegistrationRead(const GuestInfo &info);
    // The amber question before the guest details check guests of this
    // registration in ("" for none), as the door asks at a scan; `done` is
    // not called when the shift ends first.
    void questionBeforeCheckIn(const GuestInfo &info, std::function<void(QString)> done);
    // The end of the shift (logout, account switch): a new, empty one starts.
    void end();

    const DoorPanel &panel() const { return m_shift->panel(); }
    // Keys must not reach the field: the panel waits for staff.
    bool holdsInput() const { return m_shift->holdsInput(); }
    int waitingBehindPanel() const { return m_shift->waitingBehindPanel(); }
    int scansInFlight() const { return m_shift->scansInFlight(); }
    bool isServerSlow() const { return m_serverSlow; }
    static bool isCredentialStoreBusy();
    static QString storeBusyText() { return QStringLiteral("Anmeldung wird gespeichert …"); }
    QString attendanceText() const { return m_shift->attendanceText(); }
    ScanHistoryModel *history() const { return m_shift->history(); }
    // The ticket of the last scan started (as read back from a scanner with
    // the US keyboard layout); "" after an acknowledgement.
    const QString &lastInput() const { return m_lastInput; }
    Shift &shift() const { return *m_shift; }

Q_SIGNALS:
    void panelChanged();
    void waitingChanged();
    void attendanceChanged();
    void outcomeArrived(const ScanResult &result);
    void credentialStoreBusyChanged(bool busy);
    void printedNoteChanged();
    // The door read a registration anew (a scan, the guest details): views
    // that show its figures follow.
    void registrationRead(const GuestInfo &info);
    // A new shift began: its history is another model.
    void shiftReplaced();

private:
    void buildShift();
    void onAuthEvent(bool loggedIn);
    void updateWaiting();
    void notice(const QString &text, bool isError);

    AuthTokenService &m_authTokenService;
    OfflineDoor &m_offline;
    std::unique_ptr<OnlineDoorServer> m_server;
    std::unique_ptr<OfflineDoorBook> m_offlineBook;
    std::unique_ptr<BadgePrinter> m_printer;
    std::unique_ptr<Shift> m_shift;
    QString m_lastInput;
    QTimer *m_slowTimer;
    bool m_serverSlow = false;
    // Whose shift it is; unknown until a sign-in names it.
    SignInAccount m_account;
    ClassLog log;
};
