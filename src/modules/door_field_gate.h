#pragma once

#include <QObject>

class QLineEdit;
class QWidget;
class ScanKeyRouter;
class ScannerOverlayDefault;
class SnackbarService;

// The scan field's gate: keeps the scanner's keys from the field while the
// door's panel waits for staff or the credential store has a job open, drops
// a ticket that arrives meanwhile whole (with a sound and a notice that says
// why), and shows on the idle panel whether the field takes a scan now.
class DoorFieldGate : public QObject
{
    Q_OBJECT
public:
    DoorFieldGate(QWidget *page, QLineEdit *field, ScannerOverlayDefault *idle, SnackbarService &snackbarService,
                  bool storeBusy);

    ScanKeyRouter *router() const { return m_router; }
    // The panel waits for staff.
    bool isHeld() const { return m_held; }
    bool isStoreBusy() const { return m_storeBusy; }
    void setHeld(bool held);
    void setStoreBusy(bool busy);
    // A ticket came while the gate is shut; `withSound` unless the
    // settings turned the sounds off.
    void dropScan(bool withSound);
    void updateReady();

private:
    QWidget *m_page;
    QLineEdit *m_field;
    ScannerOverlayDefault *m_idle;
    ScanKeyRouter *m_router;
    SnackbarService &m_snackbarService;
    bool m_held = false;
    bool m_storeBusy = false;
};
