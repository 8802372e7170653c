#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

// No popup swallows a scan. A dropdown's list (or any popup window) that is
// open in the app's window takes the keys, and would use a scanner's text to jump
// between its entries and its Enter to choose one. The first printable key
// that reaches such a popup (Space and the arrows still operate it) closes
// every open popup and goes on to the window's focused control, so that the
// scan is handled as on that screen without a popup: at the door it goes to
// the scan field, on the other screens to the door (DoorKeyCatcher), in a
// print dialog to the field (ScanKeyRouter).
class PopupScanCloser : public QObject
{
    Q_OBJECT
public:
    // Lives as long as `owner` (the navigation stack), and acts while it is
    // shown: on popups opened from its window or from a print dialog.
    explicit PopupScanCloser(QWidget *owner);
    ~PopupScanCloser() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window a popup was opened from.
    static QWidget *openerWindow(const QWidget *popup);
    static void closeAllPopups();

    QPointer<QWidget> m_owner;
    // The popup closed for a scan, until the scan's Enter.
    QPointer<QWidget> m_closedForScan;
    QElapsedTimer m_sinceForwarded;
};
