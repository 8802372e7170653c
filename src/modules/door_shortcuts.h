#pragma once

#include "modules/door_key_services.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>

class NavigationStack;
class QKeyEvent;
class QWidget;

// The busy door's keys, on every signed-in screen: F2 the search, F3 the
// check-in screen's "Letzte Scans", Ctrl+Z undoes the last scan (a notice
// says so where there is none to undo). No key a scanner types is taken:
// function keys and Ctrl+Z never come from one. Ctrl+Z in a text field
// other than the scan field stays that field's own undo.
class DoorShortcuts : public QObject
{
    Q_OBJECT
public:
    DoorShortcuts(NavigationStack *stack, DoorKeyServices services);
    ~DoorShortcuts() override;

    // Key and German description, as the menu lists them.
    static QList<std::pair<QString, QString>> listed();
    static QString nothingToUndoText() { return QStringLiteral("Kein Scan zum Rückgängigmachen"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openSearch();
    void openHistory();
    void undoLastScan();

    QPointer<NavigationStack> m_stack;
    DoorKeyServices m_services;
};
