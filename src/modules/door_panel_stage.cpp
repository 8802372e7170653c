#include "modules/door_panel_stage.h"

#include "modules/door_panel_content.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "platform/clock.h"
#include "services/door_session.h"
#include "states/scan_history_model.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace {
bool isOutcomePanel(DoorPanel::Kind kind)
{
    return kind != DoorPanel::Kind::Idle && kind != DoorPanel::Kind::Checking;
}
} // namespace

DoorPanelStage::DoorPanelStage(DoorSession &session, ScannerOverlayDefault *idle, ScannerOverlaySuccess *success,
                               ScannerOverlayFailure *failure, QLabel *hint, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_idle(idle)
    , m_success(success)
    , m_failure(failure)
    , m_hint(hint)
    , m_swapTimer(new QTimer(this))
{
    m_swapTimer->setSingleShot(true);
    // A coarse timer may fire 5 ms early or late: every panel should come
    // after the same pause.
    m_swapTimer->setTimerType(Qt::PreciseTimer);
    m_swapTimer->setInterval(kSwapDelayMs);
    connect(m_swapTimer, &QTimer::timeout, this, &DoorPanelStage::show);
}

void DoorPanelStage::start()
{
    m_shownSerial = m_session.panel().serial;
    show();
}

void DoorPanelStage::follow()
{
    const DoorPanel &panel = m_session.panel();
    if (panel.serial == m_shownSerial) {
        // The same panel with news (answers waiting behind it).
        if (!m_swapTimer->isActive())
            redisplay();
        return;
    }
    m_shownSerial = panel.serial;
    if (!isOutcomePanel(panel.kind)) {
        // A new ticket is being checked, or the door is idle again: at once,
        // so that no earlier outcome stays up meanwhile.
        m_swapTimer->stop();
        show();
        return;
    }
    // A new outcome: every panel goes, the new one comes after the pause.
    // A swap still pending is replaced: only the newest panel comes up.
    m_showIdle = m_showSuccess = m_showFailure = false;
    redisplay();
    m_swapTimer->start();
}

void DoorPanelStage::show()
{
    const DoorPanel &panel = m_session.panel();
    m_showIdle = !isOutcomePanel(panel.kind);
    m_showSuccess = panel.kind == DoorPanel::Kind::Success;
    m_showFailure = isOutcomePanel(panel.kind) && !m_showSuccess;
    m_currentResult = panel.result;
    emit panelShown();
    redisplay();
    // A screen reader hears the outcome as it comes up; the focus stays in
    // the scan field.
    if (m_showSuccess)
        m_success->announce();
    else if (m_showFailure)
        m_failure->announce();
}

void DoorPanelStage::redisplay()
{
    const DoorPanel &panel = m_session.panel();
    // How to take the field back; after an expired sign-in the way on is
    // the panel's own button.
    m_hint->setVisible(m_showFailure && m_fieldHeld && panel.kind != DoorPanel::Kind::SignInExpired);
    if (m_showSuccess) {
        const ScanHistoryEntry *entry = m_session.history()->entry(panel.entryId);
        ScannerOverlaySuccessContent content =
            DoorPanelContent::success(panel, m_session.attendanceText(), entry && entry->canBeUndone());
        content.printedNote = m_session.printedNote();
        m_success->setContent(content);
    }
    if (m_showFailure) {
        m_failure->setContent(
            DoorPanelContent::failure(panel, m_session.waitingBehindPanel(), Clock::current().now()));
    }
    m_idle->setChecking(panel.kind == DoorPanel::Kind::Checking);
    m_idle->setAttendance(m_session.attendanceText());
    m_idle->setPrintedNote(m_session.printedNote());

    m_idle->setShown(m_showIdle);
    m_success->setShown(m_showSuccess);
    m_failure->setShown(m_showFailure);
}
