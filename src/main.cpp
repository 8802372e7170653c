#include "app_start.h"
#include "locator.h"
#include "platform/async.h"
#include "vantora_scanner.h"
#include "window_geometry_keeper.h"
#include "window_screen_fit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    setupLocator();

    QApplication app(argc, argv);
    AppStart::prepare(app);

    int exitCode = 0;
    {
        VantoraScanner root;
        new WindowGeometryKeeper(&root);
        // After the stored geometry: one stored on a larger screen fits too.
        new WindowScreenFit(&root);
        root.show();
        exitCode = app.exec();
    }
    // The window is gone; what still runs in the background ends now.
    Async::shutdown();
    return exitCode;
}
