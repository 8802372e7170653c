// The application window on a real X display, for the window-size tests:
// made as main makes it (stored geometry, then fitted to the screen), signed
// in at a stand-in server, with a ticket scanned so that the tallest panel
// (a check-in with both notes) is up. It prints what the desktop and the
// user see, once as opened and once maximised, one line each:
//   <state> dpr <ratio> available <rect> frame <rect> window <rect> minimum <w> <h>
//     panel <rect> name <rect> buttons <rect> navbar <rect>
// rects as "x,y,w,h" in the screen's logical coordinates.
#include "app_fixture.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_navbar.h"
#include "modules/scanner_overlay_panel.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "vantora_scanner.h"
#include "window_geometry_keeper.h"
#include "window_screen_fit.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <cstdio>

using namespace DoorScreen;

namespace {

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Where a widget is on the screen (empty for one not shown).
QRect onScreen(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return {};
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The bounding box of the panel's buttons.
QRect buttonsOf(const QWidget *panel)
{
    QRect box;
    for (const char *name : {"guestDetailsButton", "nameBadgeButton"})
        box |= onScreen(panel->findChild<QWidget *>(QLatin1String(name)));
    return box;
}

CheckInAppPage *doorOf(const VantoraScanner &window)
{
    auto *navbar = window.findChild<CustomNavbar *>();
    return navbar ? qobject_cast<CheckInAppPage *>(navbar->page()) : nullptr;
}

void report(const char *state, const VantoraScanner &window, const CheckInAppPage &door)
{
    const QScreen *screen = window.screen();
    const QWidget *panel = successOverlay(&door);
    const QWidget *name = panel->findChild<QWidget *>(QStringLiteral("guestName"));
    const QWidget *bar = window.findChild<QWidget *>(QStringLiteral("bottomNavigationBar"));
    std::printf("%s dpr %g available %s frame %s window %s minimum %d %d panel %s name %s buttons %s navbar %s\n",
                state, screen->devicePixelRatio(), qPrintable(rectText(screen->availableGeometry())),
                qPrintable(rectText(window.frameGeometry())), qPrintable(rectText(window.geometry())),
                window.minimumWidth(), window.minimumHeight(), qPrintable(rectText(onScreen(panel))),
                qPrintable(rectText(onScreen(name))), qPrintable(rectText(buttonsOf(panel))),
                qPrintable(rectText(onScreen(bar))));
    std::fflush(stdout);
}

// The window has come to rest: the window manager's answer is in and the
// panel has slid to its height.
void settle()
{
    QTest::qWait(ScannerOverlayPanel::kHeightAnimationMs + 300);
}

int showAndReport(ServerFixture &server);

} // namespace

int main(int argc, char *argv[])
{
    setupLocator();
    QApplication app(argc, argv);
    AppTheme::install(app);
    WakeLock::setRecorderForTests([](bool) {});
    PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    AppFixture::resetAll();
    ServerFixture server;
    server.signInAs();
    const int code = showAndReport(server);
    // As main ends: what still runs in the background (the door fetching its
    // guest list) ends before the services go.
    Async::shutdown();
    return code;
}

namespace {

int showAndReport(ServerFixture &server)
{
    VantoraScanner window;
    new WindowGeometryKeeper(&window);
    new WindowScreenFit(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitFor([&window] { return doorOf(window); })) {
        std::fprintf(stderr, "window_child: the check-in screen did not come up\n");
        return 1;
    }
    CheckInAppPage *door = doorOf(window);
    QLineEdit *field = inputField(door)->lineEdit();
    window.activateWindow();
    if (!QTest::qWaitFor([field] { return field->hasFocus(); }))
        field->setFocus();
    QTest::keyClicks(field,
                     server.baseUrl() + QStringLiteral("checkin/") + SeedData::withNote + QStringLiteral("?type=main"));
    QTest::keyClick(field, Qt::Key_Return);
    if (!QTest::qWaitFor([door] { return showsSuccessOverlay(door); })) {
        std::fprintf(stderr, "window_child: no success panel\n");
        return 1;
    }
    settle();
    report("opened", window, *door);

    window.showMaximized();
    (void)QTest::qWaitFor([&window] { return window.isMaximized(); });
    settle();
    report("maximised", window, *door);
    return 0;
}

} // namespace
