#pragma once

#include "modules/route.h"
#include "services/navigation_service.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// The application's navigation stack: routes addressed by name, each a page
// or an overlay, drawn in stack order. While it exists it is the stack that
// `navigatorKey` hands out; it detaches itself when it is destroyed.
//
// Keyboard focus: a page pushed on top gets the focus (its autofocus field,
// or the page itself); a covered page keeps note of its focused field and
// gets it back when it is on top again. Overlays never move the focus,
// except a bottom sheet opened by keyboard (from a focused button): its first
// control takes the keys, and they go back when it closes.
class NavigationStack : public QWidget, public NavigatorState
{
    Q_OBJECT
public:
    // Builds the route for a name and its argument (the router's generateRoute).
    using RouteFactory = std::function<std::unique_ptr<Route>(const QString &name, const QVariant &argument)>;

    explicit NavigationStack(RouteFactory routeFactory, const QString &initialRoute = QStringLiteral("/"),
                             QWidget *parent = nullptr);
    ~NavigationStack() override;

    // The live stack (the one `navigatorKey` hands out), or nullptr.
    static NavigationStack *current();

    // NavigatorState
    void pushNamed(const QString &name, const QVariant &argument) override;
    void pushNamedAndRemoveAll(const QString &name) override;
    bool canPop() const override;
    void pop() override;
    std::optional<QString> currentRouteName() const override;
    bool showNotice(const QString &message, bool isError, std::function<void()> removed) override;

    // Pushes a route built elsewhere (a notice, a bottom sheet) and returns it;
    // it stays valid until its removed() signal.
    Route *push(std::unique_ptr<Route> route);
    // Removes the given route wherever it lies; on top it leaves with its
    // transition. Does nothing for a route that is not on this stack.
    void removeRoute(Route *route);

    // The route on this stack whose view holds `widget`, or nullptr.
    Route *routeHolding(const QWidget *widget) const;

    int routeCount() const { return int(m_routes.size()); }
    Route *topRoute() const;
    // The topmost page, or nullptr. Routes that are leaving are no longer on
    // the stack, so whatever these two return still takes input.
    Route *topPage() const;
    // The topmost route, notices passed over (they come and go above
    // everything, the route below them decides), or nullptr.
    Route *topRouteBelowNotices() const;
    QList<Route *> routes() const;
    // The names of the routes, bottom first; "" for an unnamed one.
    QStringList routeNames() const;
    // True while any route is still entering or leaving.
    bool isTransitioning() const;

Q_SIGNALS:
    // The list of routes changed (push, pop, removal).
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Route *pushRoute(std::unique_ptr<Route> route, bool animated, std::function<void()> entered = {});
    std::unique_ptr<Route> takeRoute(Route *route);
    void retire(std::unique_ptr<Route> route, bool animated);
    void updateVisibility();
    int topPageIndex() const;
    bool anyEntering() const;
    // Hides, marks and deletes (later) a route that has finished leaving.
    void disposeLeaving(Route *route);
    bool focusIsInside(const QWidget *view) const;
    // Gives the keys to the first control of `view` that Tab reaches.
    static void focusFirstControlOf(QWidget *view);
    // Gives the keys back to the topmost page (its remembered field).
    void restoreFocusToTopPage();

    RouteFactory m_routeFactory;
    std::vector<std::unique_ptr<Route>> m_routes;
    // Routes that left the list and are still running their leaving transition.
    std::vector<std::unique_ptr<Route>> m_leaving;
    bool m_destroying = false;
};
