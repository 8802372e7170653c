#include "app_identity.h"
#include "locator.h"
#include "logging.h"
#include "modules/app_theme.h"
#include "platform/async.h"
#include "platform/ui_language.h"
#include "vantora_scanner.h"
#include "window_geometry_keeper.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    setupLocator();

    QApplication app(argc, argv);
    AppIdentity::install(app);
    AppTheme::install(app);
    UiLanguage::install(app);

    // The first handle creates the day's log file.
    const auto logger = Async::waitFor(Logging::initLogger(QStringLiteral("VantoraScanner")));
    logger->info(QStringLiteral("This is MAIN!!!"));
    logger->warning(QStringLiteral("This is a Warning"));
    logger->error(QStringLiteral("This is an Error!"));

    Async::startDetached(Logging::deleteOutdatedLogs(), QStringLiteral("deleteOutdatedLogs"));

    int exitCode = 0;
    {
        VantoraScanner root;
        new WindowGeometryKeeper(&root);
        root.show();
        exitCode = app.exec();
    }
    // The window is gone; what still runs in the background ends now.
    Async::shutdown();
    return exitCode;
}
