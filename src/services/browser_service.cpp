/*
 * Hands an address to the injected UrlOpener and, when that reports failure, logs the address and
 * shows it in a snack bar.
 */
#include "services/browser_service.h"

#include "locator.h"
#include "platform/async.h"
#include "services/snackbar_service.h"

BrowserService::BrowserService(std::unique_ptr<UrlOpener> opener)
    : m_opener(std::move(opener))
    , m_snackbarService(locate<SnackbarService>())
{
    log.init(QStringLiteral("BrowserService"), QStringLiteral("initLog(): Ready to Log!"));
}

bool BrowserService::openUrl(const QUrl &url)
{
    if (m_opener->openUrl(url))
        return true;
    const QString address = url.toString();
    // Kept until the log handle is ready: a link can be pressed right after the start.
    log.infoWhenReady(QStringLiteral("BrowserService@openUrl: no browser could open ") + address);
    // openUrl() is no coroutine and cannot await the notice, so the task runs detached and false
    // is returned without waiting for it to finish.
    Async::startDetached(m_snackbarService.showSnackBar(QStringLiteral("Kein Browser gefunden: ") + address, true),
                         QStringLiteral("BrowserService@openUrl"));
    return false;
}
