#include "app_identity.h"
#include "app_start.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/local_database.h"
#include "platform/memory_policy.h"
#include "platform/single_instance.h"
#include "vantora_scanner.h"
#include "window_geometry_keeper.h"
#include "window_screen_fit.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

// Whether a message box can be shown: not without a display, nor on the
// platforms that draw nowhere.
bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A start while the app already runs for this user and data folder: it
// says so, asks the running app for its window, and ends.
int reportAlreadyRunning(int argc, char *argv[], const SingleInstance &instance)
{
    const QString text = QStringLiteral("vantora-checkin läuft bereits");
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    if (!hasDisplay()) {
        QCoreApplication app(argc, argv);
        instance.askRunningToShow();
        return 1;
    }
    QApplication app(argc, argv);
    AppIdentity::install(app);
    const bool shown = instance.askRunningToShow();
    QMessageBox::information(nullptr, QStringLiteral("vantora Checkin App"),
                             shown ? text + QStringLiteral(": Das Fenster ist jetzt vorn.")
                                   : text + QStringLiteral("."));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    MemoryPolicy::apply();
    setupLocator();

    // Two apps on one data folder would send the same queue twice.
    SingleInstance instance(LocalDatabase::folder());
    if (!instance.acquire())
        return reportAlreadyRunning(argc, argv, instance);

    QApplication app(argc, argv);
    AppStart::prepare(app);
    instance.listen();
    if (!instance.problem().isEmpty())
        std::fprintf(stderr, "SingleInstance: %s\n", instance.problem().toUtf8().constData());

    int exitCode = 0;
    {
        VantoraScanner root;
        new WindowGeometryKeeper(&root);
        // After the stored geometry: one stored on a larger screen fits too.
        new WindowScreenFit(&root);
        QObject::connect(&instance, &SingleInstance::showRequested, &root, &VantoraScanner::bringToFront);
        root.show();
        exitCode = app.exec();
    }
    // The window is gone; what still runs in the background ends now.
    Async::shutdown();
    return exitCode;
}
