#pragma once

#include "logging.h"

#include <QUrl>

class SnackbarService;

// Opens the service's web pages in the system's browser. Where none can be
// started (no xdg-open and no browser on the machine), a notice says so and
// names the address, so that a link never silently does nothing.
class BrowserService
{
public:
    BrowserService();

    // True when a browser took the address.
    bool openUrl(const QUrl &url);

private:
    SnackbarService &m_snackbarService;
    ClassLog log;
};
