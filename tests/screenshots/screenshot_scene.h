#pragma once

// One screenshot scene: the real window brought into a state and saved as
// a PNG. Add a scene by putting a registration like this into any .cpp file
// of this folder:
//
//   static const ScreenshotScene settingsScene(
//       QStringLiteral("40-settings"), ScreenshotScene::SignedIn, [](SceneContext &scene) {
//           scene.navigate(QStringLiteral("/settings"));
//           return scene.settle();
//       });
//
// Scenes run in the order of their names, each with empty preferences, a
// fresh stand-in server and a new window.

#include "custom_router.h"
#include "modules/navigation_stack.h"
#include "server_fixture.h"
#include "vantora_scanner.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class LoginPage;

// What a scene works with.
class SceneContext
{
public:
    SceneContext(ServerFixture &server, VantoraScanner &window);

    ServerFixture &server() { return m_server; }
    VantoraScanner &window() { return m_window; }
    CustomAuthRouter *router() { return m_window.router(); }
    NavigationStack *stack() { return router()->navigationStack(); }

    // Waits until the router shows a stack and nothing moves any more.
    bool settle(int timeoutMs = 8000);
    // Waits until `condition` holds.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 8000);
    // Lets the event loop run for a while (animations, server answers).
    void pause(int milliseconds);

    void navigate(const QString &route, const QVariant &argument = {});
    // The screen of the topmost page, unwrapped from its navigation bar.
    QWidget *topScreen();
    LoginPage *loginPage();

    // Types into the widget that has the keyboard focus, as a person would.
    void type(const QString &text);
    void pressKey(Qt::Key key);
    void click(QWidget *widget);

    // Signs in through the login screen with the demo account.
    bool logInThroughTheForm();

private:
    ServerFixture &m_server;
    VantoraScanner &m_window;
};

class ScreenshotScene
{
public:
    enum Start { SignedOut, SignedIn };
    using Prepare = std::function<bool(SceneContext &)>;

    ScreenshotScene(QString name, Start start, Prepare prepare);

    QString name;
    Start start;
    Prepare prepare;

    static std::vector<const ScreenshotScene *> &all();
};
