#pragma once

#include "entities/scan_result.h"

#include <QObject>

#include <optional>

class DoorSession;
class QLabel;
class QTimer;
class ScannerOverlayDefault;
class ScannerOverlayFailure;
class ScannerOverlaySuccess;

// The check-in screen's three panels as a view of the door's panel: a new
// outcome comes after the swap pause with no panel, anything else at once;
// the panel shown is filled from the door's state whenever it changes.
class DoorPanelStage : public QObject
{
    Q_OBJECT
public:
    // The pause with no panel between two outcomes.
    static constexpr int kSwapDelayMs = 100;

    DoorPanelStage(DoorSession &session, ScannerOverlayDefault *idle, ScannerOverlaySuccess *success,
                   ScannerOverlayFailure *failure, QLabel *hint, QObject *parent);

    // Shows what the door shows now, at once (a rebuilt screen).
    void start();
    // The door's panel changed.
    void follow();
    // The door's state changed beside the panel (counts, history, waiting).
    void redisplay();
    // The field is held: the hint tells how to take it back.
    void setFieldHeld(bool held) { m_fieldHeld = held; }

    // The outcome on the panel shown (none on the idle panel).
    const std::optional<ScanResult> &currentResult() const { return m_currentResult; }

Q_SIGNALS:
    // A panel came up (after the pause, for an outcome).
    void panelShown();

private:
    void show();

    DoorSession &m_session;
    ScannerOverlayDefault *m_idle;
    ScannerOverlaySuccess *m_success;
    ScannerOverlayFailure *m_failure;
    QLabel *m_hint;
    QTimer *m_swapTimer;
    bool m_showIdle = true;
    bool m_showSuccess = false;
    bool m_showFailure = false;
    bool m_fieldHeld = false;
    std::optional<ScanResult> m_currentResult;
    // The serial of the door's panel on screen (or coming, after the swap).
    quint64 m_shownSerial = 0;
};
