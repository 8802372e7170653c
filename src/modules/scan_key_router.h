#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QWidget;

// Keeps a keyboard-wedge scanner from typing into nowhere on the check-in
// screen. Watches the keys of the screen's window:
// - while the field is open, printable keys that reach anything but a text
//   input (a button, the window itself) go to the field, which takes the
//   focus, so the rest of the scan follows;
// - while the field is held after a failure, the keys reach nothing: a whole
//   scan (text ended by Enter) is reported, and Escape or Space on their
//   own ask for the acknowledgement (Tab, and Enter or Space on a focused
//   button, stay staff's: the held field is passed over by Tab); focus
//   handed back by the window does not reopen the field, a click into it
//   does;
// - the field belongs to the typist: a hold leaves the text in it as it is.
//   A ticket that was being typed when the hold began and goes on (or ends)
//   while held is dropped whole and reported, its part in the field
//   included, so that the next scan is never glued to it; when the hold
//   ends inside such a ticket, the rest of it is dropped too;
// - while a panel can be put away, Escape (or Space before any text) in the
//   field asks for that;
// - a scan typed while a window of the print path has the keys (a print
//   dialog, its question whether to overwrite a file) goes to the field
//   whole, Enter included; the dialog keeps Enter, Escape, Tab, the arrows
//   and its own text inputs for staff.
class ScanKeyRouter : public QObject
{
    Q_OBJECT
public:
    // Keys further apart than this are a person's, not one scan's.
    static constexpr int kScanKeyGapMs = 500;

    // `screen`: only keys within its window count, and only while it is visible.
    ScanKeyRouter(QWidget *screen, QLineEdit *field);
    ~ScanKeyRouter() override;

    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    void setDismissable(bool dismissable) { m_dismissable = dismissable; }

    // Whether a key for `receiver` could be lost: it is no text input.
    static bool isTextInput(const QWidget *receiver);

Q_SIGNALS:
    // A scan was typed (or ended) while the field was held; it was not
    // processed.
    void heldScanDropped();
    // Escape or Space while the field is held.
    void acknowledgePressed();
    // Escape or Space in the open field while a panel can be put away.
    void dismissPressed();
    // A click into the field handed it the keys again.
    void fieldClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleHeld(QKeyEvent *event);
    // Drops the ticket the hold took keys of, with its part in the field.
    void dropHeldTicket();
    // Whether the key is the rest of a ticket dropped when the hold ended.
    bool swallowDroppedRest(const QKeyEvent *event);
    bool divertFromPrintWindow(QWidget *receiver, QKeyEvent *event);
    void forwardToField(const QKeyEvent &event);
    bool filterField(QEvent *event);
    bool isOnScreen(const QWidget *receiver) const;
    // Compares plain QObject pointers: a field in its destructor is no
    // longer a QLineEdit, and its last events still pass this filter.
    bool isField(const QObject *object) const { return !m_field.isNull() && object == m_fieldObject; }

    QPointer<QWidget> m_screen;
    QPointer<QLineEdit> m_field;
    const QObject *m_fieldObject;
    bool m_held = false;
    bool m_dismissable = false;
    // What the scanner typed since the field was held, until its Enter.
    QString m_heldText;
    // The hold ended inside a ticket: its rest is dropped, up to its Enter.
    bool m_droppingRest = false;
    // Since the last key of a held or dropped ticket.
    QElapsedTimer m_sinceHeldKey;
    // A scan is being taken from a print window to the field, until its Enter.
    bool m_divertingScan = false;
    QElapsedTimer m_sinceDivertedKey;
};
