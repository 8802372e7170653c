/*
 * Switches between a progress page, shown while the sign-in state is unknown, and a navigation
 * stack whose routes are built here by name. The constructor and each auth event start
 * getLoginStatus or clearLoginStatus, which mark the state as not loaded, wait, then set
 * m_loggedIn and mark it loaded. Both call redisplay after each change: it takes the stack away in
 * the first case and builds one in the second. The stack calls back into generateRoute, which
 * reads m_loggedIn at the time of the call.
 */
#include "custom_router.h"

#include "locator.h"
#include "modules/animations/fade_route.h"
#include "modules/animations/slide_up_route.h"
#include "modules/app_theme.h"
#include "modules/circular_progress_indicator.h"
#include "modules/custom_button.h"
#include "modules/custom_navbar.h"
#include "modules/door_key_catcher.h"
#include "modules/door_shortcuts.h"
#include "modules/material_icon.h"
#include "modules/navigation_stack.h"
#include "modules/popup_scan_closer.h"
#include "modules/title_bar.h"
#include "pages/check_in_app_page.h"
#include "pages/guest_details_page.h"
#include "pages/guest_web_details_page.h"
#include "pages/login_page.h"
#include "pages/menu_page.h"
#include "pages/search_page.h"
#include "pages/settings_page.h"
#include "platform/async.h"
#include "route_names.h"
#include "services/auth_service.h"
#include "services/domain_service.h"
#include "services/door_session.h"
#include "services/navigation_service.h"
#include "services/snackbar_service.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// For the log only: a missing argument reads "null" and so stays distinct from an empty text.
QString argumentText(const QVariant &argument)
{
    if (!argument.isValid() || argument.isNull())
        return QStringLiteral("null");
    return argument.toString();
}

// Looks at the stored type, because QVariant would convert other values too: a number 5 gives "5"
// from toString() but is no text here, and leads to the error page.
bool isText(const QVariant &argument)
{
    return argument.isValid() && argument.typeId() == QMetaType::QString;
}

// Puts the page inside the navigation bar. The login, settings, web details and error pages are
// routed without it.
std::unique_ptr<Route> framed(QWidget *page)
{
    return std::make_unique<FadeRoute>(new CustomNavbar(page, locate<NavigationService>()));
}

} // namespace

CustomAuthRouter::CustomAuthRouter(QWidget *parent)
    : QWidget(parent)
    , m_authService(std::make_shared<AuthService>())
    , m_layout(new QStackedLayout(this))
    , m_progress(new CircularProgressIndicator(QColor::fromRgba(AppTheme::kGreen)))
    , m_progressPage(new QWidget(this))
{
    setObjectName(QStringLiteral("CustomAuthRouter"));
    auto *centre = new QVBoxLayout(m_progressPage);
    centre->addWidget(m_progress, 0, Qt::AlignCenter);
    m_progressPage->setAutoFillBackground(true);
    m_layout->addWidget(m_progressPage);

    log.init(QStringLiteral("CustomAuthRouter"), QStringLiteral("VantoppScanner@initLog()"));
    log.info(QStringLiteral("CustomAuthRouterState@initState"));
    // A QCoro task runs at once up to its first suspension, so the first redisplay happens inside
    // this call and needs the layout, the progress page and the log from above.
    Async::startDetached(getLoginStatus(), QStringLiteral("CustomAuthRouter@getLoginStatus"));
    subscribeToAuthEvent();
}

CustomAuthRouter::~CustomAuthRouter()
{
    log.info(QStringLiteral("CustomAuthRouterState@dispose"));
    // QObject would disconnect as well, but only after the members of this class are gone.
    disconnect(m_authSubscription);
    // The stack goes first, so that navigatorKey never hands out a stack
    // whose router is half gone.
    delete m_stack.data();
}

void CustomAuthRouter::subscribeToAuthEvent()
{
    log.info(QStringLiteral("CustomAuthRouterState@subscribeToAuthEvent"));
    // Queued: a value arrives after the code that announced it has returned.
    m_authSubscription = connect(&AuthService::authStream(), &AuthEventStream::authEvent, this,
                                 &CustomAuthRouter::handleAuthEvent, Qt::QueuedConnection);
}

// A true value is not taken as the state itself: the stored token is read and judged again. A
// false value skips the token and goes straight to signed out.
void CustomAuthRouter::handleAuthEvent(bool value)
{
    log.info(QStringLiteral("CustomAuthRouterState@handleAuthEvent: ") + Logging::boolText(value));
    if (value)
        Async::startDetached(getLoginStatus(), QStringLiteral("CustomAuthRouter@getLoginStatus"));
    else
        Async::startDetached(clearLoginStatus(), QStringLiteral("CustomAuthRouter@clearLoginStatus"));
}

QCoro::Task<> CustomAuthRouter::getLoginStatus()
{
    // The router may be destroyed while the coroutine waits. The QPointer then turns null and is
    // checked after each wait before a member is touched; the copied shared_ptr keeps the service
    // alive for the call in progress.
    QPointer<CustomAuthRouter> self(this);
    std::shared_ptr<AuthService> authService = m_authService;
    log.info(QStringLiteral("CustomAuthRouterState@getLoginStatus"));
    m_loginStatusLoaded = false;
    redisplay();

    const AuthToken token = co_await authService->getAuthTokenFromLocalStorage();
    if (!self)
        co_return;
    const bool decision = authService->isLoggedIn(token);
    log.info(QStringLiteral("Is Logged In: ") + Logging::boolText(decision));
    // A signed-in door keeps its server for the shift: the address read now
    // at start, or the one a sign-in just kept.
    if (!decision)
        DomainService::endShift();
    else if (!DomainService::shiftDomain())
        DomainService::keepForShift(DomainService::currentDomain());

    // The decision stays in a local variable during the delay, so the progress page is seen for at
    // least this long and m_loggedIn changes only together with the loaded flag.
    co_await Async::delay(std::chrono::milliseconds(kStatusDelayMs));
    if (!self)
        co_return;
    m_loggedIn = decision;
    m_loginStatusLoaded = true;
    redisplay();
}

// Takes the same course as getLoginStatus without reading a token. The shift ends before the first
// wait, so the kept server is given up even if the router is destroyed during the delay.
QCoro::Task<> CustomAuthRouter::clearLoginStatus()
{
    DomainService::endShift();
    QPointer<CustomAuthRouter> self(this);
    m_loginStatusLoaded = false;
    redisplay();

    co_await Async::delay(std::chrono::milliseconds(kStatusDelayMs));
    if (!self)
        co_return;
    m_loggedIn = false;
    m_loginStatusLoaded = true;
    redisplay();
}

// Must run after every change of the loaded flag, as nothing else swaps the pages. displayChanged
// is emitted only when the display was set, not when an existing stack is kept.
void CustomAuthRouter::redisplay()
{
    if (!m_loginStatusLoaded) {
        if (m_stack) {
            // Gone at once for navigatorKey; deleted once control is back in
            // the event loop, since this may run inside one of its screens.
            NavigationStack *old = m_stack;
            m_stack = nullptr;
            NavigationService::navigatorKey().detach(old);
            m_layout->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
        m_layout->setCurrentWidget(m_progressPage);
        Q_EMIT displayChanged();
        return;
    }
    if (m_stack)
        return; // the stack stays; only later routes see the new state
    // The callback holds a bare pointer to the router, which is sound because the destructor
    // deletes the stack first. The stack starts at the check-in route also when nobody is signed
    // in; generateRoute then answers with the login page.
    auto *stack = new NavigationStack(
        [this](const QString &name, const QVariant &argument) { return generateRoute(name, argument); },
        RouteNames::checkIn, this);
    m_stack = stack;
    // Passed as functions, so each service is looked up when it is needed and not while the stack
    // is being built.
    const DoorKeyServices keys{[]() -> DoorSession & { return locate<DoorSession>(); },
                               []() -> NavigationService & { return locate<NavigationService>(); },
                               []() -> SnackbarService & { return locate<SnackbarService>(); }};
    new DoorKeyCatcher(stack, keys);
    new DoorShortcuts(stack, keys);
    new PopupScanCloser(stack);
    m_layout->addWidget(stack);
    m_layout->setCurrentWidget(stack);
    Q_EMIT displayChanged();
}

// The order of the cases matters. Login is answered first, signed in or not, because it alone
// carries an e-mail address to the login page.
std::unique_ptr<Route> CustomAuthRouter::generateRoute(const QString &name, const QVariant &argument)
{
    log.info(QStringLiteral("CustomRouter@generateRoute"));
    log.info(name);
    log.info(argumentText(argument));

    if (name == RouteNames::login) {
        log.info(QStringLiteral("CASE: LOGIN"));
        // Opened from an expired sign-in: with its e-mail address.
        return std::make_unique<FadeRoute>(new LoginPage(isText(argument) ? argument.toString() : QString()));
    }
    // From here on a sign-in is required. Signed out, every other name ends at an empty login
    // page, unknown names included, so the error page appears only to a signed-in user. A new
    // route belongs below this line unless it may be shown without a sign-in.
    if (!m_loggedIn)
        return std::make_unique<FadeRoute>(new LoginPage);

    if (name == RouteNames::menu) {
        log.info(QStringLiteral("CASE: /MENU"));
        return framed(new MenuPage);
    }
    if (name == RouteNames::search) {
        log.info(QStringLiteral("CASE: /SEARCH"));
        return framed(new SearchPage);
    }
    if (name == RouteNames::settings) {
        log.info(QStringLiteral("CASE: /SETTINGS"));
        return std::make_unique<SlideUpRoute>(new SettingsPage);
    }
    if (name == RouteNames::checkIn) {
        log.info(QStringLiteral("CASE: /CheckIn"));
        return framed(new CheckInAppPage);
    }
    // The argument is handed to the page as text. An empty string still passes the check; a
    // missing argument or another type gets the error page.
    if (name == RouteNames::details) {
        log.info(QStringLiteral("CASE: Details"));
        if (isText(argument))
            return framed(new GuestDetailsPage(argument.toString()));
        return _errorRoute();
    }
    if (name == RouteNames::more) {
        log.info(QStringLiteral("CASE: More"));
        if (isText(argument))
            return std::make_unique<FadeRoute>(new GuestWebDetailsPage(argument.toString()));
        return _errorRoute();
    }
    log.info(QStringLiteral("CASE: DEFAULT"));
    return _errorRoute();
}

std::unique_ptr<Route> CustomAuthRouter::_errorRoute()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("errorScreen"));
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TitleBar(QStringLiteral("ERROR"), page));

    auto *column = new QVBoxLayout;
    column->setContentsMargins(AppTheme::kPagePadding * 2, 0, AppTheme::kPagePadding * 2, 0);
    column->setSpacing(28);
    // This stretch and the one after the button share the spare height equally, which keeps the
    // block centred vertically.
    column->addStretch(1);
    QLabel *icon = MaterialIcon::label(QStringLiteral("error_outline"), QColor::fromRgba(AppTheme::kLightGrey), 72, page);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *message = new QLabel(QStringLiteral("Fehler bei der Navigation."), page);
    message->setObjectName(QStringLiteral("errorMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setFont(AppTheme::baseFont(20));
    // The label's own palette is copied and one role changed, so its other colours stay as they
    // were.
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AppTheme::kGrey));
    message->setPalette(palette);
    column->addWidget(message);
    // The click handler captures nothing and looks the service up when pressed, so it holds no
    // pointer to this router or page.
    auto *back = new CustomButton(
        QStringLiteral("Zurück zur Startseite"),
        [] { locate<NavigationService>().navigateToNamedRouteAndRemoveAllPreviousRoutes(); },
        QColor::fromRgba(AppTheme::kGreen), QColor::fromRgba(AppTheme::kGrey), false, page);
    back->setObjectName(QStringLiteral("backToStartButton"));
    column->addWidget(back);
    column->addStretch(1);
    layout->addLayout(column, 1);
    return std::make_unique<FadeRoute>(page);
}
