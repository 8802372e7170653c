#include "modules/door_field_gate.h"

#include "modules/scan_key_router.h"
#include "modules/scanner_overlay_default.h"
#include "platform/async.h"
#include "platform/sound_output.h"
#include "services/door_session.h"
#include "services/snackbar_service.h"

#include <QApplication>
#include <QLineEdit>

DoorFieldGate::DoorFieldGate(QWidget *page, QLineEdit *field, ScannerOverlayDefault *idle,
                             SnackbarService &snackbarService, bool storeBusy)
    : QObject(page)
    , m_page(page)
    , m_field(field)
    , m_idle(idle)
    , m_router(new ScanKeyRouter(page, field))
    , m_snackbarService(snackbarService)
    , m_storeBusy(storeBusy)
{
    m_idle->setCredentialStoreBusy(storeBusy);
    connect(qApp, &QApplication::focusChanged, this, &DoorFieldGate::updateReady);
}

void DoorFieldGate::setHeld(bool held)
{
    // The router first: a ticket it drops on release is named with the
    // reason it was held for.
    m_router->setHeld(held || m_storeBusy);
    m_held = held;
    updateReady();
}

void DoorFieldGate::setStoreBusy(bool busy)
{
    m_storeBusy = busy;
    m_idle->setCredentialStoreBusy(busy);
    setHeld(m_held);
}

void DoorFieldGate::dropScan(bool withSound)
{
    if (withSound)
        SoundOutput::instance().play(ScanSound::Failure);
    const QString why = m_held ? QStringLiteral("erst „Weiter Scannen“") : DoorSession::storeBusyText();
    Async::startDetached(
        m_snackbarService.showSnackBar(QStringLiteral("Scan nicht verarbeitet – ") + why, true),
        QStringLiteral("CheckInAppPage@showSnackBar"));
}

void DoorFieldGate::updateReady()
{
    // The field takes a scan when it has the keys, or when the keys would
    // be sent to it (no other text input has them).
    QWidget *focused = QApplication::focusWidget();
    const bool ready = !m_held && !m_storeBusy && m_page->window()->isActiveWindow()
        && (focused == m_field || !ScanKeyRouter::isTextInput(focused));
    m_idle->setScannerReady(ready);
}
