#pragma once

#include "logging.h"
#include "modules/navigation_stack.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

class AuthService;
class CircularProgressIndicator;
class QStackedLayout;
class Route;

// The root router: decides between the signed-out world (the login screen)
// and the signed-in world (the main screens) and owns the one navigation
// stack. Every change of the login state removes the stack, shows a
// progress indicator for 200 ms and then builds a fresh stack that holds
// only "/".
class CustomAuthRouter : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStatusDelayMs = 200;

    explicit CustomAuthRouter(QWidget *parent = nullptr);
    ~CustomAuthRouter() override;

    bool loggedIn() const { return m_loggedIn; }
    bool loginStatusLoaded() const { return m_loginStatusLoaded; }
    // The live stack; nullptr while the login status is being determined.
    NavigationStack *navigationStack() const { return m_stack; }
    CircularProgressIndicator *progressIndicator() const { return m_progress; }

    QCoro::Task<> getLoginStatus();
    QCoro::Task<> clearLoginStatus();
    void subscribeToAuthEvent();
    void handleAuthEvent(bool value);
    std::unique_ptr<Route> generateRoute(const QString &name, const QVariant &argument);

Q_SIGNALS:
    // The router shows something else: the indicator or a new stack.
    void displayChanged();

private:
    std::unique_ptr<Route> _errorRoute();
    void redisplay();

    // Shared with the running login-status checks, which may outlive the router.
    std::shared_ptr<AuthService> m_authService;
    QMetaObject::Connection m_authSubscription;
    bool m_loggedIn = false;
    bool m_loginStatusLoaded = false;
    QStackedLayout *m_layout;
    CircularProgressIndicator *m_progress;
    QWidget *m_progressPage;
    QPointer<NavigationStack> m_stack;
    ClassLog log;
};
