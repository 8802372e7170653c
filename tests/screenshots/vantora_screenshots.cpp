// Saves screenshots of the real application window in chosen states, for
// looking at the screens without clicking through them:
//   vantora_screenshots [output folder] [name filter]
// scripts/screenshots runs it on a virtual X display.

#include "app_fixture.h"
#include "locator.h"
#include "modules/custom_navbar.h"
#include "modules/sexy_textfield.h"
#include "modules/app_theme.h"
#include "modules/navigation_stack.h"
#include "named_widget.h"
#include "pages/login_page.h"
#include "platform/async.h"
#include "screenshot_scene.h"
#include "server_fixture.h"
#include "vantora_scanner.h"
#include "window_screen_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdio>

// Each scene puts its own address into the shared list while it is constructed, so a constant in
// another source file is listed by the time main reads the list, without being named here. The
// list does not own the scenes and no entry is taken out again, so a scene has to live until the
// program ends.
ScreenshotScene::ScreenshotScene(QString sceneName, Start sceneStart, Prepare scenePrepare)
    : name(std::move(sceneName))
    , start(sceneStart)
    , prepare(std::move(scenePrepare))
{
    all().push_back(this);
}

// The list is created at the first call. Scenes in different source files are constructed in no
// fixed order, and a plain global vector might not exist yet when the first one registers.
std::vector<const ScreenshotScene *> &ScreenshotScene::all()
{
    static std::vector<const ScreenshotScene *> scenes;
    return scenes;
}

SceneContext::SceneContext(ServerFixture &server, VantoraScanner &window)
    : m_server(server)
    , m_window(window)
{
}

bool SceneContext::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Asks for the stack anew at each poll, so one that appears only during the wait still counts.
// False means there was no stack or it was still moving when the time ran out.
bool SceneContext::settle(int timeoutMs)
{
    return waitFor([this] { return stack() && !stack()->isTransitioning(); }, timeoutMs);
}

void SceneContext::pause(int milliseconds)
{
    QTest::qWait(milliseconds);
}

// Does not wait for the new screen: call settle() before topScreen(). Without a stack the request
// is dropped silently, and settle() then fails.
void SceneContext::navigate(const QString &route, const QVariant &argument)
{
    if (stack())
        stack()->pushNamed(route, argument);
}

// Searches from the last route back and skips those that are no page: with page A, page B and a
// non-page on top, the result is B's. A CustomNavbar is unwrapped, because callers such as
// loginPage() cast the result to the page's own class.
QWidget *SceneContext::topScreen()
{
    if (!stack())
        return nullptr;
    const QList<Route *> routes = stack()->routes();
    for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
        if (!(*it)->isPage())
            continue;
        QWidget *view = (*it)->view();
        if (auto *navbar = qobject_cast<CustomNavbar *>(view))
            return navbar->page();
        return view;
    }
    return nullptr;
}

LoginPage *SceneContext::loginPage()
{
    return qobject_cast<LoginPage *>(topScreen());
}

// The keys go to whatever has the focus and are lost without it, so a scene must focus a field
// first.
void SceneContext::type(const QString &text)
{
    if (QWidget *target = QApplication::focusWidget())
        QTest::keyClicks(target, text);
}

void SceneContext::pressKey(Qt::Key key)
{
    if (QWidget *target = QApplication::focusWidget())
        QTest::keyClick(target, key);
}

void SceneContext::click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Only the email field is focused directly; the Tab has to carry the focus on to the password, and
// Return is pressed there. Being logged in is not enough for a picture, so the stack must also
// come to rest.
bool SceneContext::logInThroughTheForm()
{
    LoginPage *login = loginPage();
    if (!login)
        return false;
    named<SexyTextField>(login, "emailField")->lineEdit()->setFocus();
    type(SeedCredentials::demoEmail);
    pressKey(Qt::Key_Tab);
    type(SeedCredentials::demoPassword);
    pressKey(Qt::Key_Return);
    return waitFor([this] { return router()->loggedIn() && stack(); }) && settle();
}

namespace {

// The sign-in comes before the window is built, so the window already starts signed in. Locals are
// destroyed in reverse order, so the window goes before the server it was used with.
bool runScene(const ScreenshotScene &scene, const QDir &output)
{
    AppFixture::resetAll();
    ServerFixture server;
    if (scene.start == ScreenshotScene::SignedIn)
        server.signInAs();

    VantoraScanner window;
    // As main opens it: inside the screen, whatever its size and scale.
    new WindowScreenFit(&window);
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    SceneContext context(server, window);
    if (!context.settle()) {
        std::fprintf(stderr, "%s: the first screen did not appear\n", qPrintable(scene.name));
        return false;
    }
    if (!scene.prepare(context)) {
        std::fprintf(stderr, "%s: the scene could not be prepared\n", qPrintable(scene.name));
        return false;
    }
    // Let the last animations and repaints finish.
    (void)context.settle();
    context.pause(150);
    const QString file = output.filePath(scene.name + QStringLiteral(".png"));
    // On a desktop with a window manager the whole screen is saved, frame
    // and all, to show how the window sits on it.
    const bool wholeScreen = qEnvironmentVariableIsSet("VANTORA_SHOTS_WHOLE_SCREEN");
    // grab() renders just the widget, without a frame. The variable counts as soon as it exists,
    // even with an empty value.
    const QPixmap shot = wholeScreen ? window.screen()->grabWindow(0) : window.grab();
    if (!shot.save(file)) {
        std::fprintf(stderr, "%s: could not write %s\n", qPrintable(scene.name), qPrintable(file));
        return false;
    }
    std::printf("saved %s\n", qPrintable(file));
    return true;
}

} // namespace

// Returns 2 when the output folder cannot be created, 1 when at least one scene failed, and
// otherwise 0, even if the filter matched nothing.
int main(int argc, char *argv[])
{
    setupLocator();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantora-checkin"));
    QApplication::setOrganizationName(QStringLiteral("vantora"));
    AppTheme::install(app);

    const QStringList args = QCoreApplication::arguments();
    QDir output(args.value(1, QStringLiteral("build/shots")));
    if (!output.mkpath(QStringLiteral(".")))
        return 2;
    const QString filter = args.value(2);

    std::vector<const ScreenshotScene *> scenes = ScreenshotScene::all();
    // Registration order depends on how the program was linked, so a copy is sorted. Names compare
    // as text: "100-x" would come before "41-x".
    std::sort(scenes.begin(), scenes.end(), [](auto *a, auto *b) { return a->name < b->name; });
    int failed = 0;
    for (const ScreenshotScene *scene : scenes) {
        if (!filter.isEmpty() && !scene->name.contains(filter))
            continue;
        if (!runScene(*scene, output))
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
