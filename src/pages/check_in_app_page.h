#pragma once

#include "entities/scan_result.h"
#include "logging.h"
#include "pages/attendance_count.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "services/scan_undo.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class DomainService;
class NavigationService;
class PrintService;
class CameraScanView;
class QLabel;
class ScanHistoryModel;
class QTimer;
class ScannerOverlayDefault;
class ScannerOverlayFailure;
class ScannerOverlayPanel;
class ScannerOverlaySuccess;
class ScannerService;
class ScanKeyRouter;
class ScannerSettingsService;
class SexyTextField;
class SnackbarService;

// The check-in screen ("/"): a keyboard-wedge scanner (or a person) types
// the ticket text into the "QR-Code Input" field and ends it with Enter;
// the outcome shows in one of three panels that slide up from the bottom
// edge. The field takes the next ticket at once: on Enter the submitted
// text leaves it and the focus stays, so that a ticket scanned while the
// previous one is still being processed is neither lost nor glued to it.
// The display stays awake while the screen exists.
class CheckInAppPage : public QWidget
{
    Q_OBJECT
public:
    // The pause with no panel between two outcomes.
    static constexpr int kSwapDelayMs = 100;
    // An Enter on the empty field this soon after a submission is the end of
    // the scanner's suffix (CR LF arrives as two Enters), not a person's.
    static constexpr int kScannerSuffixMs = 1500;
    // In check-in-and-out mode the same ticket again after this long is a
    // guest going out or back in, not a double read.
    static constexpr int kToggleRescanMs = 5000;
    // A scan waiting longer than this shows "Warte auf Server …".
    static constexpr int kSlowServerMs = 1500;

    explicit CheckInAppPage(QWidget *parent = nullptr);
    ~CheckInAppPage() override;

    // Processes one submitted text: refuses an empty one and a repeat of
    // the previous one, otherwise hands it to scan processing.
    QCoro::Task<> onScanSubmitted(QString text);
    void showSuccess(ScanResult result);
    // `submittedText` comes back into the field unless something new has
    // been typed meanwhile.
    void showFailure(ScanResult result, QString submittedText = {});
    QCoro::Task<> autoPrint();
    QCoro::Task<> printNameBadge();
    void focusTextfield();
    void reset();
    void navigateToGuestDetails();
    void navigateToSettings();
    // "Erneut versuchen" after the server was not reached.
    void onRetryPressed();
    // The sheet of this run's scans, newest first.
    void openHistory();
    // The camera sheet; a code it reads is submitted like a scanner's text.
    void openCameraScan();
    // Takes back a scan of this run (from the success panel or the history).
    QCoro::Task<> undoScan(quint64 entryId);

    QString getGuestName() const;
    QString getGuestSubtitle() const;
    QString getSuccessActionName() const;

    bool showDefaultOverlay() const { return m_showDefaultOverlay; }
    bool showSuccessOverlay() const { return m_showSuccessOverlay; }
    bool showFailureOverlay() const { return m_showFailureOverlay; }
    const std::optional<ScanResult> &currentResult() const { return m_currentResult; }
    const QString &lastScannerInput() const { return m_lastScannerInput; }
    // True while typed keys are kept from the field (after a failure, and
    // after the guest details were opened instead), until "Weiter Scannen"
    // or a click into the field.
    bool isInputHeld() const { return m_inputHeld; }

    SexyTextField *inputField() const { return m_input; }
    QLabel *failureHint() const { return m_hint; }
    ScannerOverlayDefault *defaultOverlay() const { return m_defaultOverlay; }
    ScannerOverlaySuccess *successOverlay() const { return m_successOverlay; }
    ScannerOverlayFailure *failureOverlay() const { return m_failureOverlay; }
    bool isKeepingDisplayAwake() const { return m_wakeLock.isEnabled(); }
    ScanHistoryModel *history() const { return m_history; }
    QWidget *historySheet() const { return m_historySheet; }
    CameraScanView *cameraView() const;
    QString attendanceText() const { return m_attendance.text(); }

    // "Eingecheckt um 19:42" for a check-in date today (local time), with
    // the date for an earlier day.
    static QString checkedInSinceText(qint64 checkinDateMs, const QDateTime &now);

    // Tests: the milliseconds clock behind the re-scan rule of toggle mode.
    // An empty function restores the real clock.
    static void setClockForTests(std::function<qint64()> clock);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onInputSubmitted(const QString &text);
    // Hides every panel; after the swap delay `show` brings in the next one.
    // Only one swap is pending: a newer outcome replaces an older one's.
    void swapPanels(std::function<void()> show);
    void cancelPendingSwap();
    void redisplay();
    void layoutChildren();
    // Back to front: idle, success, failure.
    std::array<ScannerOverlayPanel *, 3> panels() const;
    // Shows a submitted text in the field again, unless something new has
    // been typed there meanwhile.
    void restoreSubmittedText(const QString &text);
    void clearShownAgainText();
    // Takes the focus away from the field and keeps what is typed out of it.
    void holdInput();
    void setInputHeld(bool held);
    // Whether a repeat of the previous text is processed after all: in
    // check-in-and-out mode once the guest had time to go through the door.
    QCoro::Task<bool> acceptsRepeat();
    // Hands a text to scan processing and shows its outcome.
    QCoro::Task<> processScan(QString text);
    QCoro::Task<> retryCheckInOut(ScanResult previous);
    void showOutcome(const std::optional<ScanResult> &result, const QString &text);
    void playSoundFor(const ScanResult &result, bool success);
    void onHeldScanDropped();
    void updateScannerReady();
    void scanStarted();
    void scanFinished();
    QString failureDetail(const ScanResult &result) const;
    // Puts a scan's outcome into the history; returns its entry.
    quint64 recordInHistory(const ScanResult &result);
    void onCameraScanned(const QString &text);
    static QString guestNameOf(const ScanResult &result);
    static qint64 nowMs();

    NavigationService &m_navigationService;
    ScannerService &m_scannerService;
    ScannerSettingsService &m_scannerSettingsService;
    SnackbarService &m_snackbarService;
    DomainService &m_domainService;
    PrintService &m_printService;

    bool m_showDefaultOverlay = true;
    bool m_showSuccessOverlay = false;
    bool m_showFailureOverlay = false;
    std::optional<ScanResult> m_currentResult;
    QString m_lastScannerInput;
    bool m_inputHeld = false;
    // The submitted text the field shows again (after a failure, or when
    // the guest details opened instead), as long as it is unchanged.
    QString m_shownAgainText;
    QTimer *m_swapTimer;
    std::function<void()> m_pendingSwap;
    QElapsedTimer m_sinceSubmission;
    // When the text in m_lastScannerInput was submitted (nowMs()).
    qint64 m_lastInputAtMs = 0;
    // The text of a scan whose lookup did not reach the server.
    QString m_retryText;
    AttendanceCount m_attendance;
    ScanHistoryModel *m_history;
    ScanUndo m_undo;
    // The history entry of the outcome on the success panel.
    quint64 m_currentEntryId = 0;
    QPointer<QWidget> m_historySheet;
    QPointer<CameraScanView> m_cameraView;
    bool m_scannedOnce = false;
    bool m_soundEnabled = true;
    int m_pendingScans = 0;
    QTimer *m_slowServerTimer;
    ScanKeyRouter *m_keyRouter = nullptr;
    // How printNameBadge delivers: the dialog for a press of "Namesschild",
    // otherwise what the print mode asks for.
    PrintDelivery m_autoPrintDelivery = PrintDelivery::Dialog;

    SexyTextField *m_input;
    QLabel *m_hint;
    ScannerOverlayDefault *m_defaultOverlay;
    ScannerOverlaySuccess *m_successOverlay;
    ScannerOverlayFailure *m_failureOverlay;
    WakeLock m_wakeLock;
    ClassLog log;
};
