#pragma once

#include "entities/scan_result.h"
#include "logging.h"
#include "modules/door_field_gate.h"
#include "modules/door_panel_stage.h"
#include "platform/wake_lock.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class CameraScanView;
class DoorSession;
class DoorFieldGate;
class DoorFocusReturn;
class DoorLayout;
class DoorSheets;
class DoorSideColumn;
class NavigationService;
class PrintService;
class DomainService;
class QLabel;
class QTimer;
class ScanHistoryModel;
class ScanKeyRouter;
class ScannerOverlayDefault;
class ScannerOverlayFailure;
class ScannerOverlayPanel;
class ScannerOverlaySuccess;
class SexyTextField;

// The check-in screen ("/"), a view of the door session: a keyboard-wedge
// scanner (or a person) types the ticket text into the "QR-Code Input" field
// and ends it with Enter; the session processes it and the screen shows the
// session's panel in one of three panels that slide up from the bottom edge,
// with the sounds. The screen holds nothing that must outlive it: it can be
// rebuilt at any moment. The display stays awake while it exists.
class CheckInAppPage : public QWidget
{
    Q_OBJECT
public:
    // The pause with no panel between two outcomes.
    static constexpr int kSwapDelayMs = DoorPanelStage::kSwapDelayMs;
    // An Enter on the empty field this soon after a submission is the end of
    // the scanner's suffix (CR LF arrives as two Enters), not a person's.
    static constexpr int kScannerSuffixMs = 1500;

    explicit CheckInAppPage(QWidget *parent = nullptr);
    ~CheckInAppPage() override;

    // Hands one submitted text to the door session.
    void onScanSubmitted(const QString &text);
    // "Weiter Scannen", Escape or Space on a panel.
    void reset();
    QCoro::Task<> printNameBadge();
    void focusTextfield();
    void navigateToGuestDetails();
    void navigateToSettings();
    // The sheet of this shift's scans, newest first.
    void openHistory();
    // The camera sheet; a code it reads is submitted like a scanner's text.
    void openCameraScan();

    // The outcome on the panel shown (none on the idle panel).
    const std::optional<ScanResult> &currentResult() const;
    QString lastScannerInput() const;
    // True while typed keys are kept from the field: a red or grey panel
    // waits for "Weiter Scannen" (or a click into the field).
    bool isInputHeld() const { return m_gate->isHeld(); }
    // True while the credential store has a job open: the field takes no
    // scan until it ends.
    bool isWaitingForCredentialStore() const { return m_gate->isStoreBusy(); }
    // "Neu anmelden" on the expired sign-in's panel: the login screen, with
    // the e-mail address of the sign-in filled in.
    void openSignIn();

    bool isWideLayout() const;
    bool isKeepingDisplayAwake() const { return m_wakeLock.isEnabled(); }
    ScanHistoryModel *history() const;
    QWidget *historySheet() const;
    CameraScanView *cameraView() const;
    QString attendanceText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the panels' and sheets' buttons, the keys at the field and the
    // door session lead to on this screen.
    void connectPanels();
    void connectKeys(ScanKeyRouter *keys);
    void followSession();
    void onInputSubmitted(const QString &text);
    void emptyField();
    // A panel came up: the field is held or takes the next ticket.
    void onPanelShown();
    void onOutcomeArrived(const ScanResult &result);
    void onWaitingChanged();
    void updateOfflineStatus();
    void layoutChildren();
    // Back to front: idle, success, failure.
    std::array<ScannerOverlayPanel *, 3> panels() const;
    void setInputHeld(bool held);
    void onCredentialStoreBusyChanged(bool busy);
    void onHeldScanDropped();
    void undoShown();
    void onCameraScanned(const QString &text);

    DoorSession &m_session;
    NavigationService &m_navigationService;
    DomainService &m_domainService;
    PrintService &m_printService;

    DoorPanelStage *m_stage = nullptr;
    QElapsedTimer m_sinceSubmission;
    DoorSheets *m_sheets;
    DoorFieldGate *m_gate = nullptr;

    SexyTextField *m_input;
    QLabel *m_hint;
    DoorSideColumn *m_side = nullptr;
    std::unique_ptr<DoorLayout> m_layout;
    ScannerOverlayDefault *m_defaultOverlay;
    ScannerOverlaySuccess *m_successOverlay;
    ScannerOverlayFailure *m_failureOverlay;
    WakeLock m_wakeLock;
    // The field gets the keys whenever the screen is in view again.
    DoorFocusReturn *m_focusReturn = nullptr;
    ClassLog log;
};
