/*
 * Checks that NavigationService acts on the live route stack and, when there is none, retries on a
 * timer up to a fixed number of times. Constructing a RecordingNavigator is all a test does to
 * provide a stack, so the place of that line decides whether a call finds one at once, late or not
 * at all. The tests then compare the recorded routes and the retry counter that navigation calls
 * share.
 */
#include "app_fixture.h"
#include "locator.h"
#include "services/navigation_service.h"
#include "test_main.h"

#include <QTest>
#include <QTimer>

class TestNavigationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppFixture::resetAll(); }

    void pushesOnTheLiveStack();
    void backOnSingleRouteLeavesOnlyTheStart();
    void navigationWaitsForALateStack();
    void removeAllRetriesAsAPlainPush();
    void givesUpAfterFiveRetriesAndStartsAfreshLater();
    void currentRouteWithoutStackIsNone();
};

void TestNavigationService::pushesOnTheLiveStack()
{
    RecordingNavigator stack;
    auto &navigation = locate<NavigationService>();
    // Brings the stack to its start route "/", the base on which the next push lands.
    navigation.navigateToNamedRouteAndRemoveAllPreviousRoutes();
    navigation.navigateToNamedRoute(QStringLiteral("/details"), QStringLiteral("v-1"));
    QCOMPARE(stack.routes, QStringList({"/", "/details"}));
    QCOMPARE(stack.arguments.last(), QVariant(QStringLiteral("v-1")));
    QCOMPARE(navigation.getCurrentRoute(), std::optional<QString>(QStringLiteral("/details")));
    navigation.navigateBack();
    QCOMPARE(stack.routes, QStringList({"/"}));
}

void TestNavigationService::backOnSingleRouteLeavesOnlyTheStart()
{
    RecordingNavigator stack;
    // Fills the stack directly, with one argument per route so that both lists stay the same
    // length.
    stack.routes = {QStringLiteral("/search")};
    stack.arguments = {QVariant()};
    locate<NavigationService>().navigateBack();
    // Going back from the last route does not empty the stack: the start route takes its place.
    QCOMPARE(stack.routes, QStringList({"/"}));
}

void TestNavigationService::navigationWaitsForALateStack()
{
    auto &navigation = locate<NavigationService>();
    navigation.navigateToNamedRoute(QStringLiteral("/search"));
    // The first failed attempt is counted at once, before the event loop has run.
    QCOMPARE(navigation.retryCount(), 1);

    std::unique_ptr<RecordingNavigator> stack;
    // The stack appears after 450 ms, while retries are under way. The pointer is null until then,
    // so the check below tests it before reading the routes.
    QTimer::singleShot(450, [&stack] { stack = std::make_unique<RecordingNavigator>(); });
    QTRY_VERIFY(stack && stack->routes == QStringList({"/search"}));
    // Finding the stack resets the shared counter.
    QCOMPARE(navigation.retryCount(), 0);
}

void TestNavigationService::removeAllRetriesAsAPlainPush()
{
    auto &navigation = locate<NavigationService>();
    navigation.navigateToNamedRouteAndRemoveAllPreviousRoutes();
    // Created after the call, so the first attempt has already missed it and a retry does the
    // work.
    RecordingNavigator stack;
    stack.routes = {QStringLiteral("/menu")};
    stack.arguments = {QVariant()};
    // The retry pushes "/" on top and does not repeat the clearing, so "/menu" stays underneath.
    QTRY_COMPARE(stack.routes, QStringList({"/menu", "/"}));
}

void TestNavigationService::givesUpAfterFiveRetriesAndStartsAfreshLater()
{
    auto &navigation = locate<NavigationService>();
    navigation.navigateToNamedRoute(QStringLiteral("/menu"));
    // The counter reaches its maximum while the last retry is still pending, which is why a
    // further wait follows before the stack is created.
    QTRY_COMPARE_WITH_TIMEOUT(navigation.retryCount(), NavigationService::kMaxRetries, 3000);
    // The fifth retry fails too and schedules nothing more; a stack that
    // appears now does not receive the dropped navigation.
    QTest::qWait(2 * NavigationService::kRetryDelayMs + 50);
    RecordingNavigator stack;
    // Leaves time for a stray retry to reach the new stack, so that the empty route list means
    // something.
    QTest::qWait(2 * NavigationService::kRetryDelayMs);
    QVERIFY(stack.routes.isEmpty());

    // A later call finds the stack and resets the counter.
    navigation.navigateToNamedRoute(QStringLiteral("/search"));
    QCOMPARE(stack.routes, QStringList({"/search"}));
    QCOMPARE(navigation.retryCount(), 0);
}

void TestNavigationService::currentRouteWithoutStackIsNone()
{
    auto &navigation = locate<NavigationService>();
    QCOMPARE(navigation.getCurrentRoute(), std::optional<QString>());
    // Asking for the current route without a stack gives no value and, unlike a navigation call,
    // starts no retry.
    QCOMPARE(navigation.retryCount(), 0);
}

VANTORA_TEST_GUILESS_MAIN(TestNavigationService)
#include "tst_navigation_service.moc"
