#include "modules/door_key_catcher.h"

#include "engine/door/ticket_address.h"
#include "modules/bottom_sheet_route.h"
#include "modules/navigation_stack.h"
#include "modules/scan_key_router.h"
#include "platform/pdf_printer.h"
#include "route_names.h"
#include "services/door_session.h"
#include "services/navigation_service.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The name of the topmost page of the stack ("" when none has a name).
QString topPageName(const NavigationStack &stack)
{
    const Route *page = stack.topPage();
    return page ? page->name().value_or(QString()) : QString();
}
} // namespace

DoorKeyCatcher::DoorKeyCatcher(NavigationStack *stack, DoorKeyServices services)
    : QObject(stack)
    , m_stack(stack)
    , m_services(std::move(services))
{
    qApp->installEventFilter(this);
}

DoorKeyCatcher::~DoorKeyCatcher()
{
    qApp->removeEventFilter(this);
}

bool DoorKeyCatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::InputMethod)
        return takeComposedText(watched, *static_cast<QInputMethodEvent *>(event));
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_stack || !m_stack->isVisible())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    // A print dialog, or a question it asks, never takes a scan; another
    // window (a popup) keeps its keys.
    const bool fromPrintWindow = PdfPrinter::isPrintWindow(receiver->window());
    if (!fromPrintWindow
        && (receiver->window() != m_stack->window() || QApplication::activePopupWidget()
            || QApplication::activeModalWidget()))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!fromPrintWindow && key->key() == Qt::Key_Escape && m_typed.isEmpty())
        return closeTopOnEscape();

    // The screens around the door; the web page keeps its keys for its own
    // forms, the login screen for the sign-in.
    const QString page = topPageName(*m_stack);
    const bool awayFromDoor = page == RouteNames::details || page == RouteNames::menu || page == RouteNames::search
                              || page == RouteNames::settings;
    if (!awayFromDoor)
        return false;
    if (m_sinceLastKey.isValid() && m_sinceLastKey.elapsed() > ScanKeyRouter::kScanKeyGapMs)
        m_typed.clear();
    if (ScanKeyRouter::isTextInput(receiver)) {
        // A print dialog's own fields are staff's, unless a scan is under way.
        if (fromPrintWindow && m_typed.isEmpty())
            return false;
        if (!fromPrintWindow)
            return takeTicketTypedInto(receiver, *key);
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_typed.isEmpty()) {
        submitTyped();
        return true;
    }
    // Space, Enter and the arrows keep operating the focused control; the
    // first printable character starts a scan.
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || (text == QStringLiteral(" ") && m_typed.isEmpty()))
        return false;
    m_typed += text;
    m_sinceLastKey.start();
    return true;
}

bool DoorKeyCatcher::closeTopOnEscape()
{
    Route *route = m_stack->topRouteBelowNotices();
    if (!route)
        return false;
    if (dynamic_cast<BottomSheetRoute *>(route)) {
        m_stack->removeRoute(route);
        return true;
    }
    if (route->isPage() && route->name() == RouteNames::details && m_stack->canPop()) {
        m_stack->removeRoute(route);
        return true;
    }
    // The settings and the search are left for the door.
    if (route->isPage() && (route->name() == RouteNames::settings || route->name() == RouteNames::search)) {
        m_services.navigation().navigateToNamedRouteAndRemoveAllPreviousRoutes();
        return true;
    }
    return false;
}

bool DoorKeyCatcher::takeTicketTypedInto(QWidget *input, const QKeyEvent &key)
{
    // The search field has the keys when its screen opens, so a scanner
    // types there, after the text the field kept; nobody searches for a
    // ticket's address.
    auto *field = qobject_cast<QLineEdit *>(input);
    if (!field || (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter))
        return false;
    const QString text = field->text();
    const qsizetype cursor = field->cursorPosition();
    const QString upToCursor = text.left(cursor);
    const qsizetype start = TicketAddress::startOfTrailingTicket(upToCursor);
    if (start < 0)
        return false;
    m_typed = upToCursor.mid(start).trimmed();
    // The field keeps what was there before the ticket.
    field->setText(upToCursor.left(start) + text.mid(cursor));
    field->setCursorPosition(int(start));
    submitTyped();
    return true;
}

bool DoorKeyCatcher::takeComposedText(QObject *receiver, const QInputMethodEvent &event)
{
    // Where the desktop composes a dead key with the next key ("=m" of a
    // scanner with the US layout arrives as "ḿ" on a German one), the text
    // comes as an input method event to the focused control.
    if (m_typed.isEmpty() || event.commitString().isEmpty() || !receiver->isWidgetType()
        || ScanKeyRouter::isTextInput(static_cast<QWidget *>(receiver))
        || m_sinceLastKey.elapsed() > ScanKeyRouter::kScanKeyGapMs)
        return false;
    m_typed += event.commitString();
    m_sinceLastKey.start();
    return true;
}

void DoorKeyCatcher::submitTyped()
{
    const QString text = std::exchange(m_typed, QString());
    // The door takes the scan at once; the check-in screen comes back to
    // show it.
    m_services.session().submit(text);
    m_services.navigation().navigateToNamedRouteAndRemoveAllPreviousRoutes();
}
