/*
 * Sets up name, theme and language, then waits for the logger before writing the first lines to
 * it.
 */
#include "app_start.h"

#include "app_identity.h"
#include "logging.h"
#include "modules/app_theme.h"
#include "platform/async.h"
#include "platform/proxy_environment.h"
#include "platform/ui_language.h"

#include <QApplication>

namespace AppStart {

void prepare(QApplication &app)
{
    // Comes first, since name and organisation decide where the preferences file lies.
    AppIdentity::install(app);
    AppTheme::install(app);
    UiLanguage::install(app);

    // The first handle creates the day's log file.
    const auto logger = Async::waitFor(Logging::initLogger(QStringLiteral("VantoraScanner")));
    logger->info(QStringLiteral("This is MAIN!!!"));
    logger->warning(QStringLiteral("This is a Warning"));
    logger->error(QStringLiteral("This is an Error!"));
    for (const QString &line : ProxyEnvironment::unusedSettings())
        logger->warning(line);

    // Runs detached, so the start does not wait for old logs to be deleted.
    Async::startDetached(Logging::deleteOutdatedLogs(), QStringLiteral("deleteOutdatedLogs"));
}

} // namespace AppStart
