#pragma once

#include "modules/door_key_services.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class NavigationStack;
class QInputMethodEvent;
class QKeyEvent;

// The keys of the signed-in screens around the door:
// - Escape closes a bottom sheet, leaves the guest details, and leaves the
//   settings and the search for the check-in screen;
// - a scan typed while the guest details, the menu, the search or the
//   settings are open and no text input has the keys is not lost: it goes to
//   the door session, and the check-in screen comes back to show its outcome;
//   so does a ticket's address typed into a text field there (the search
//   field has the keys when its screen opens), also after text the field
//   held, which the field keeps.
// The check-in screen handles its own keys (ScanKeyRouter).
class DoorKeyCatcher : public QObject
{
    Q_OBJECT
public:
    DoorKeyCatcher(NavigationStack *stack, DoorKeyServices services);
    ~DoorKeyCatcher() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool closeTopOnEscape();
    bool takeTicketTypedInto(QWidget *input, const QKeyEvent &key);
    bool takeComposedText(QObject *receiver, const QInputMethodEvent &event);
    void submitTyped();

    QPointer<NavigationStack> m_stack;
    DoorKeyServices m_services;
    // What a scanner typed on another screen, until its Enter.
    QString m_typed;
    QElapsedTimer m_sinceLastKey;
};
