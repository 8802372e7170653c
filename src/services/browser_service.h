#pragma once

#include "logging.h"
#include "platform/url_opener.h"

#include <QUrl>

#include <memory>

class SnackbarService;

// Opens the service's web pages in the system's browser. Where none can be
// started (no xdg-open and no browser on the machine), a notice says so and
// names the address, so that a link never silently does nothing.
class BrowserService
{
public:
    explicit BrowserService(std::unique_ptr<UrlOpener> opener);

    // True when a browser took the address.
    bool openUrl(const QUrl &url);

private:
    std::unique_ptr<UrlOpener> m_opener;
    SnackbarService &m_snackbarService;
    ClassLog log;
};
