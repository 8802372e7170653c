/*
 * Watches key presses across the whole application and turns F2, F3 and Ctrl+Z into the search,
 * the scan history and an undo. eventFilter() first rules out presses that belong to other
 * windows, popups, dialogs or screens, then hands over to one of three actions. Returning true
 * consumes the key; returning false lets it go on to its receiver. Opening the history may need a
 * change of page first, so that action can finish in a later round of the event loop.
 */
#include "modules/door_shortcuts.h"

#include "modules/door_scan_field.h"
#include "modules/navigation_stack.h"
#include "modules/scan_history_sheet.h"
#include "modules/scan_key_router.h"
#include "pages/check_in_app_page.h"
#include "platform/async.h"
#include "route_names.h"
#include "services/door_session.h"
#include "services/navigation_service.h"
#include "services/snackbar_service.h"
#include "states/scan_history_model.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>

namespace {

// The route's view may be the check-in page itself or a widget that contains it, so both are
// tried. Null means that another page is on top or the view is not there.
CheckInAppPage *checkInPageOnTop(const NavigationStack &stack)
{
    Route *page = stack.topPage();
    if (!page || page->name() != RouteNames::checkIn || !page->view())
        return nullptr;
    if (auto *checkIn = qobject_cast<CheckInAppPage *>(page->view()))
        return checkIn;
    return page->view()->findChild<CheckInAppPage *>();
}

} // namespace

// The stack becomes the parent, so the shortcuts are destroyed with it at the latest.
DoorShortcuts::DoorShortcuts(NavigationStack *stack, DoorKeyServices services)
    : QObject(stack)
    , m_stack(stack)
    , m_services(std::move(services))
{
    // A filter on the application sees the events of its objects before they do, so the keys work
    // wherever the focus is.
    qApp->installEventFilter(this);
}

DoorShortcuts::~DoorShortcuts()
{
    qApp->removeEventFilter(this);
}

QList<std::pair<QString, QString>> DoorShortcuts::listed()
{
    return {
        {QStringLiteral("F2"), QStringLiteral("Gäste suchen")},
        {QStringLiteral("F3"), QStringLiteral("Letzte Scans")},
        {QStringLiteral("Strg+Z"), QStringLiteral("Letzten Scan rückgängig machen")},
        {QStringLiteral("Esc"), QStringLiteral("Zurück zum Check-in, Fenster schließen")},
        {QStringLiteral("Tab / Umschalt+Tab"), QStringLiteral("Nächstes / voriges Element")},
        {QStringLiteral("Enter / Leertaste"), QStringLiteral("Auswählen")},
    };
}

bool DoorShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses also pass through objects that are not widgets, such as the native window.
    // Skipping those keeps a press from being handled there, and makes the cast below valid.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_stack || !m_stack->isVisible())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    // An open menu or dialog keeps its own keys, as does any other top-level window.
    if (receiver->window() != m_stack->window() || QApplication::activePopupWidget()
        || QApplication::activeModalWidget())
        return false;
    // Signed-in screens only; the login screen and the web page keep their keys.
    Route *page = m_stack->topPage();
    const QString name = page ? page->name().value_or(QString()) : QString();
    const bool door = name == RouteNames::checkIn || name == RouteNames::details || name == RouteNames::menu
                      || name == RouteNames::search || name == RouteNames::settings;
    if (!door)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is removed because the modifiers are compared exactly below. Other extras
    // still count: Ctrl+Shift+Z is not taken as an undo.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && key->key() == Qt::Key_F2) {
        openSearch();
        return true;
    }
    if (modifiers == Qt::NoModifier && key->key() == Qt::Key_F3) {
        openHistory();
        return true;
    }
    if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_Z) {
        // A text field's own undo, except the scan field's: it keeps no
        // history worth going back to.
        if (ScanKeyRouter::isTextInput(receiver) && !DoorScanField::isScanField(receiver))
            return false;
        undoLastScan();
        return true;
    }
    return false;
}

void DoorShortcuts::openSearch()
{
    // With the search already on top, a second F2 adds no further search page; the key is still
    // consumed.
    Route *page = m_stack->topPage();
    if (page && page->name() == RouteNames::search)
        return;
    m_services.navigation().navigateToNamedRoute(RouteNames::search);
}

void DoorShortcuts::openHistory()
{
    // Captures a guarded copy of the stack pointer, since this may run after the current event,
    // when the stack could be gone. The page is looked up again for the same reason: navigation
    // may have ended elsewhere.
    auto open = [stack = m_stack] {
        if (!stack)
            return;
        CheckInAppPage *checkIn = checkInPageOnTop(*stack);
        if (!checkIn)
            return;
        checkIn->openHistory();
        // Opened from the keyboard: the keys go to the list (a scan still
        // reaches the scan field, and the list makes way for its panel).
        if (auto *sheet = qobject_cast<ScanHistorySheet *>(checkIn->historySheet());
            sheet && sheet->listView()->isVisibleTo(sheet))
            sheet->listView()->setFocus(Qt::TabFocusReason);
    };
    if (checkInPageOnTop(*m_stack)) {
        open();
        return;
    }
    // From another screen the check-in page has to come up first. With `this` as the timer's
    // context, the call is dropped if the shortcuts are destroyed before it runs.
    m_services.navigation().navigateToNamedRouteAndRemoveAllPreviousRoutes();
    // The fresh check-in screen is on the stack after this round.
    QTimer::singleShot(0, this, open);
}

void DoorShortcuts::undoLastScan()
{
    DoorSession &session = m_services.session();
    // Row 0 holds the newest scan. The checks run from left to right, so a missing or empty
    // history counts as nothing to undo and no row is read.
    ScanHistoryModel *history = session.history();
    // The newest scan is the only one that can be undone.
    const bool canUndo = history && history->rowCount() > 0
                         && history->index(0, 0).data(ScanHistoryModel::CanUndoRole).toBool();
    if (!canUndo) {
        Async::startDetached(m_services.snackbar().showSnackBar(nothingToUndoText()),
                             QStringLiteral("DoorShortcuts@showSnackBar"));
        return;
    }
    // The id is read now, so a scan arriving while the undo runs does not change which entry it is
    // for.
    Async::startDetached(session.undo(history->idAt(0)), QStringLiteral("DoorShortcuts@undo"));
}
