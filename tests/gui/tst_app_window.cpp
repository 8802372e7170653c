// The application window as the desktop sees it: its name, icon and desktop
// entry, and the size and position it gets back at the next start from the
// real preferences file.
#include "app_config.h"
#include "app_fixture.h"
#include "app_identity.h"
#include "modules/app_theme.h"
#include "platform/preferences_store.h"
#include "shell_test_support.h"
#include "vantora_scanner.h"
#include "window_geometry_keeper.h"
#include "window_screen_fit.h"
#include "test_main.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

// One run of the app's window: the root as main makes it, with its keeper.
struct AppRun
{
    AppRun()
        : window(std::make_unique<VantoraScanner>())
    {
        new WindowGeometryKeeper(window.get());
        new WindowScreenFit(window.get());
        window->show();
    }

    std::unique_ptr<VantoraScanner> window;
};

// A new process reads the preferences file afresh.
void startNextRun()
{
    PreferencesStore::resetForTests();
}

// The upright phone size, as much of it as the screen has room for.
bool hasThePhoneSize(const QWidget &window)
{
    const QRect available = window.screen()->availableGeometry();
    return window.width() == VantoraScanner::kWidth
           && (window.height() == VantoraScanner::kHeight
               || (window.height() < VantoraScanner::kHeight && window.height() > available.height() - 60))
           && available.contains(window.geometry());
}

std::optional<QString> storedGeometry()
{
    return PreferencesStore::instance().getString(WindowGeometryKeeper::kGeometryKey);
}

} // namespace

class TestAppWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { AppFixture::resetAll(); }

    void namesItselfToTheDesktop();
    void windowHasTheIconAndTitle();
    void firstStartKeepsThePhoneSize();
    void closedWindowComesBackWhereItWas();
    void movedWindowIsKeptWithoutClosing();
    void unreadableStoredGeometryIsIgnored_data();
    void unreadableStoredGeometryIsIgnored();
    void windowLeftOffScreenComesBackOnScreen();
    void fittedGeometryLiesInTheRoom_data();
    void fittedGeometryLiesInTheRoom();
};

void TestAppWindow::initTestCase()
{
    ShellTest::installTheme();
    AppIdentity::install(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestAppWindow::namesItselfToTheDesktop()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("vantora-checkin"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("vantora"));
    QCOMPARE(QCoreApplication::applicationVersion(), QString::fromUtf8(AppConfig::appVersion));
    // The desktop entry is installed under this name.
    QCOMPARE(QGuiApplication::desktopFileName(), QString::fromUtf8(AppConfig::desktopId));
    QCOMPARE(QString::fromUtf8(AppConfig::desktopId), QStringLiteral("de.vantora.checkin"));
    // The preferences file stays where the app has always kept it.
    QVERIFY2(PreferencesStore::instance().filePath().endsWith(QStringLiteral("/vantora/vantora-checkin.ini")),
             qPrintable(PreferencesStore::instance().filePath()));
}

void TestAppWindow::windowHasTheIconAndTitle()
{
    AppRun run;
    QCOMPARE(run.window->windowTitle(), QStringLiteral("vantora Checkin App"));
    const QIcon icon = run.window->windowIcon();
    QVERIFY(!icon.isNull());
    // The icon is the green tile of the app, not a generic one.
    const QImage image = icon.pixmap(64, 64).toImage();
    QVERIFY(!image.isNull());
    QVERIFY(ShellTest::pixelsOf(image, AppTheme::color(AppTheme::kGreen)) > 64 * 64 / 3);
    QVERIFY(ShellTest::pixelsOf(image, Qt::white) > 64);
}

void TestAppWindow::firstStartKeepsThePhoneSize()
{
    AppRun run;
    // (tst_window_on_screens checks it on laptop screens.)
    QVERIFY2(hasThePhoneSize(*run.window), qPrintable(QStringLiteral("%1x%2").arg(run.window->width()).arg(run.window->height())));
    QVERIFY(!storedGeometry());
}

void TestAppWindow::closedWindowComesBackWhereItWas()
{
    const QRect chosen(57, 28, 372, 560);
    {
        AppRun run;
        run.window->setGeometry(chosen);
        QTRY_COMPARE(run.window->geometry(), chosen);
        QVERIFY(run.window->close());
        QVERIFY(storedGeometry());
    }
    // The value is in the file itself, under its own key.
    QFile file(AppFixture::preferencesFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("window_geometry="));

    startNextRun();
    AppRun next;
    QCOMPARE(next.window->geometry(), chosen);
}

void TestAppWindow::movedWindowIsKeptWithoutClosing()
{
    // A window that is never closed (the process is ended) keeps where it
    // was last left.
    const QRect chosen(91, 24, 350, 570);
    {
        AppRun run;
        run.window->setGeometry(chosen);
        QTRY_VERIFY(storedGeometry());
    }
    startNextRun();
    AppRun next;
    QCOMPARE(next.window->geometry(), chosen);
}

void TestAppWindow::unreadableStoredGeometryIsIgnored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << QString();
    QTest::newRow("not base64 of a geometry") << QStringLiteral("AAAA");
    QTest::newRow("text") << QStringLiteral("400x820+10+10");
}

void TestAppWindow::unreadableStoredGeometryIsIgnored()
{
    QFETCH(QString, stored);
    PreferencesStore::instance().setString(WindowGeometryKeeper::kGeometryKey, stored);
    startNextRun();

    AppRun run;
    QVERIFY(hasThePhoneSize(*run.window));
}

void TestAppWindow::windowLeftOffScreenComesBackOnScreen()
{
    // Stored on a second monitor that is gone by the next start.
    {
        AppRun run;
        run.window->setGeometry(QRect(4000, 3000, 360, 560));
        QTRY_VERIFY(run.window->x() > 3000 && run.window->y() > 2000);
        QVERIFY(run.window->close());
    }
    startNextRun();
    AppRun next;
    const QRect screen = next.window->screen()->availableGeometry();
    QVERIFY2(screen.intersects(next.window->geometry()),
             qPrintable(QStringLiteral("%1,%2").arg(next.window->x()).arg(next.window->y())));
    QCOMPARE(next.window->size(), QSize(360, 560));
}

void TestAppWindow::fittedGeometryLiesInTheRoom_data()
{
    // A laptop's free area below a 27-point panel, and a window manager's
    // frame of a 20-point title bar and 1-point borders.
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("fitted");
    QTest::newRow("fits: stays") << QRect(100, 60, 400, 600) << QRect(100, 60, 400, 600);
    QTest::newRow("too tall: as tall as the room, moved up")
        << QRect(100, 60, 400, 820) << QRect(100, 48, 400, 719);
    QTest::newRow("under the panel: moved below it")
        << QRect(100, 0, 400, 600) << QRect(100, 48, 400, 600);
    QTest::newRow("off the right edge: moved in")
        << QRect(1200, 60, 400, 600) << QRect(965, 60, 400, 600);
    QTest::newRow("wider and taller than the room")
        << QRect(-50, -50, 2000, 1000) << QRect(1, 48, 1364, 719);
}

void TestAppWindow::fittedGeometryLiesInTheRoom()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, fitted);
    const QRect available(0, 27, 1366, 741);
    const QMargins frame(1, 21, 1, 1);
    QCOMPARE(WindowScreenFit::fitted(wanted, frame, available), fitted);
    QVERIFY(available.contains(fitted.marginsAdded(frame)));
    // A minimum taller than the room is cut to it; one that fits is kept.
    QCOMPARE(WindowScreenFit::boundedMinimum(QSize(320, 560), frame, available), QSize(320, 560));
    QCOMPARE(WindowScreenFit::boundedMinimum(QSize(320, 1120), frame, available), QSize(320, 719));
}

VANTORA_TEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"
