#include "modules/navigation_stack.h"

#include "modules/bottom_sheet_route.h"
#include "modules/notice_route.h"

#include <QAbstractButton>
#include <QApplication>
#include <QResizeEvent>

#include <algorithm>

NavigationStack::NavigationStack(RouteFactory routeFactory, const QString &initialRoute, QWidget *parent)
    : QWidget(parent)
    , m_routeFactory(std::move(routeFactory))
{
    setObjectName(QStringLiteral("NavigationStack"));
    setFocusPolicy(Qt::NoFocus);
    NavigationService::navigatorKey().attach(this);
    // The first route is simply there, without a transition.
    auto route = m_routeFactory(initialRoute, QVariant());
    route->setName(initialRoute);
    pushRoute(std::move(route), false);
}

NavigationStack::~NavigationStack()
{
    m_destroying = true;
    NavigationService::navigatorKey().detach(this);
    // Top first, so that every route below still exists while one above is
    // told that it is gone.
    while (!m_leaving.empty()) {
        auto route = std::move(m_leaving.back());
        m_leaving.pop_back();
        route.reset();
    }
    while (!m_routes.empty()) {
        auto route = std::move(m_routes.back());
        m_routes.pop_back();
        route.reset();
    }
}

NavigationStack *NavigationStack::current()
{
    return dynamic_cast<NavigationStack *>(NavigationService::navigatorKey().currentState());
}

void NavigationStack::pushNamed(const QString &name, const QVariant &argument)
{
    auto route = m_routeFactory(name, argument);
    route->setName(name);
    route->setArgument(argument);
    pushRoute(std::move(route), true);
}

void NavigationStack::pushNamedAndRemoveAll(const QString &name)
{
    std::vector<std::unique_ptr<Route>> previous;
    previous.swap(m_routes);
    auto route = m_routeFactory(name, QVariant());
    route->setName(name);
    // The old routes stay drawn beneath the new one until it has entered.
    std::vector<Route *> beneath;
    for (auto &old : previous)
        beneath.push_back(old.get());
    for (auto &old : previous)
        m_leaving.push_back(std::move(old));
    pushRoute(std::move(route), true, [this, beneath] {
        for (Route *old : beneath)
            disposeLeaving(old);
    });
    // After the push, so that the keys could still move on to the new page.
    for (Route *old : beneath)
        old->stopTakingInput();
}

bool NavigationStack::canPop() const
{
    return m_routes.size() > 1;
}

void NavigationStack::pop()
{
    if (m_routes.empty())
        return;
    removeRoute(m_routes.back().get());
}

bool NavigationStack::showNotice(const QString &message, bool isError, std::function<void()> removed)
{
    Route *notice = push(std::make_unique<NoticeRoute>(message, isError));
    QObject::connect(
        notice, &Route::removed, QCoreApplication::instance(),
        [removed = std::move(removed)] {
            // After the stack has finished with the route.
            QMetaObject::invokeMethod(QCoreApplication::instance(), removed, Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
    return true;
}

std::optional<QString> NavigationStack::currentRouteName() const
{
    if (m_routes.empty())
        return std::nullopt;
    return m_routes.back()->name();
}

Route *NavigationStack::push(std::unique_ptr<Route> route)
{
    return pushRoute(std::move(route), true);
}

void NavigationStack::removeRoute(Route *route)
{
    const bool wasTop = !m_routes.empty() && m_routes.back().get() == route;
    auto owned = takeRoute(route);
    // Whatever is still drawn leaves with its transition, top or not (a
    // notice below another one, say); a covered page just goes.
    const bool animated = owned && owned->view() && owned->view()->isVisible();
    if (!owned)
        return;
    updateVisibility();
    if (owned->isPage()) {
        // The page below is on top again: it gets its field back.
        if (wasTop)
            restoreFocusToTopPage();
    } else if (focusIsInside(owned->view()) || !QApplication::focusWidget()) {
        // A sheet whose field was clicked into hands the keys back.
        if (owned->savedFocus)
            owned->savedFocus->setFocus(Qt::OtherFocusReason);
        else
            restoreFocusToTopPage();
    }
    Q_EMIT routesChanged();
    retire(std::move(owned), animated);
}

Route *NavigationStack::topRoute() const
{
    return m_routes.empty() ? nullptr : m_routes.back().get();
}

Route *NavigationStack::topPage() const
{
    const size_t index = size_t(topPageIndex());
    return index < m_routes.size() && m_routes[index]->isPage() ? m_routes[index].get() : nullptr;
}

Route *NavigationStack::topRouteBelowNotices() const
{
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if (!qobject_cast<NoticeRoute *>(it->get()))
            return it->get();
    }
    return nullptr;
}

Route *NavigationStack::routeHolding(const QWidget *widget) const
{
    for (const auto &route : m_routes) {
        QWidget *view = route->view();
        if (view && widget && (view == widget || view->isAncestorOf(widget)))
            return route.get();
    }
    return nullptr;
}

QList<Route *> NavigationStack::routes() const
{
    QList<Route *> list;
    for (const auto &route : m_routes)
        list << route.get();
    return list;
}

QStringList NavigationStack::routeNames() const
{
    QStringList names;
    for (const auto &route : m_routes)
        names << route->name().value_or(QString());
    return names;
}

bool NavigationStack::isTransitioning() const
{
    return !m_leaving.empty() || anyEntering();
}

void NavigationStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect area = rect();
    for (auto &route : m_routes)
        route->setArea(area);
    for (auto &route : m_leaving)
        route->setArea(area);
}

Route *NavigationStack::pushRoute(std::unique_ptr<Route> route, bool animated, std::function<void()> entered)
{
    Route *pushed = route.get();
    Route *covered = topRoute();
    QWidget *focused = QApplication::focusWidget();
    const bool focusHere = focused && isAncestorOf(focused);

    if (pushed->isPage() && covered && focusHere)
        covered->savedFocus = focused;
    if (!pushed->isPage() && focusHere)
        pushed->savedFocus = focused;

    connect(pushed, &Route::dismissRequested, this, [this, pushed] { removeRoute(pushed); });
    m_routes.push_back(std::move(route));

    QWidget *view = pushed->view();
    view->setParent(this);
    pushed->setArea(rect());
    view->raise();
    pushed->enter(animated, [this, entered = std::move(entered)] {
        if (entered)
            entered();
        updateVisibility();
    });
    view->show();

    if (pushed->isPage() && focusHere && !focusIsInside(view)) {
        // The new page takes the keys away from the covered one; its
        // autofocus field, if any, has taken them already.
        view->setFocus(Qt::OtherFocusReason);
    }
    // A sheet opened from a focused button was opened by keyboard (a click
    // gives no button the focus): the keys go to the sheet's first control.
    if (qobject_cast<BottomSheetRoute *>(pushed) && qobject_cast<QAbstractButton *>(focused) && focusHere)
        focusFirstControlOf(view);
    Q_EMIT routesChanged();
    return pushed;
}

std::unique_ptr<Route> NavigationStack::takeRoute(Route *route)
{
    auto it = std::find_if(m_routes.begin(), m_routes.end(),
                           [route](const auto &candidate) { return candidate.get() == route; });
    if (it == m_routes.end())
        return nullptr;
    auto owned = std::move(*it);
    m_routes.erase(it);
    return owned;
}

void NavigationStack::retire(std::unique_ptr<Route> route, bool animated)
{
    Route *leaving = route.get();
    disconnect(leaving, &Route::dismissRequested, this, nullptr);
    leaving->stopTakingInput();
    if (!animated || !leaving->view() || !leaving->view()->isVisible()) {
        if (leaving->view())
            leaving->view()->hide();
        leaving->markRemoved();
        // Deleted later: the removal may have been asked for by the route
        // itself, from inside one of its own events.
        route.release()->deleteLater();
        return;
    }
    m_leaving.push_back(std::move(route));
    leaving->leave([this, leaving] { disposeLeaving(leaving); });
}

void NavigationStack::disposeLeaving(Route *route)
{
    auto it = std::find_if(m_leaving.begin(), m_leaving.end(),
                           [route](const auto &candidate) { return candidate.get() == route; });
    if (it == m_leaving.end())
        return;
    auto owned = std::move(*it);
    m_leaving.erase(it);
    if (owned->view())
        owned->view()->hide();
    owned->markRemoved();
    // Deleted later: this may run inside the route's own animation.
    owned.release()->deleteLater();
}

bool NavigationStack::anyEntering() const
{
    return std::any_of(m_routes.begin(), m_routes.end(), [](const auto &route) { return route->isAnimating(); });
}

int NavigationStack::topPageIndex() const
{
    for (int i = int(m_routes.size()) - 1; i >= 0; --i) {
        if (m_routes[size_t(i)]->isPage())
            return i;
    }
    return 0;
}

void NavigationStack::updateVisibility()
{
    if (m_destroying)
        return;
    const int firstShown = topPageIndex();
    for (int i = 0; i < int(m_routes.size()); ++i) {
        QWidget *view = m_routes[size_t(i)]->view();
        if (!view)
            continue;
        if (i >= firstShown)
            view->show();
        else if (!anyEntering())
            view->hide(); // fully covered by a page above
    }
}

void NavigationStack::focusFirstControlOf(QWidget *view)
{
    for (QWidget *next = view->nextInFocusChain(); next && next != view; next = next->nextInFocusChain()) {
        if (view->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled()
            && next->isVisibleTo(view)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool NavigationStack::focusIsInside(const QWidget *view) const
{
    QWidget *focused = QApplication::focusWidget();
    return focused && view && (focused == view || view->isAncestorOf(focused));
}

void NavigationStack::restoreFocusToTopPage()
{
    if (m_routes.empty())
        return;
    const int pageIndex = topPageIndex();
    // The field remembered when the page was covered, possibly noted on an
    // overlay that lay on top of it then.
    for (int i = int(m_routes.size()) - 1; i >= pageIndex; --i) {
        QWidget *saved = m_routes[size_t(i)]->savedFocus;
        if (saved && saved->isVisibleTo(this)) {
            saved->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (QWidget *view = m_routes[size_t(pageIndex)]->view())
        view->setFocus(Qt::OtherFocusReason);
}
