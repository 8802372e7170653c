#pragma once

#include <QUrl>

// Opens addresses in the system's web browser. Tests record the launches
// with QDesktopServices::setUrlHandler instead of starting a browser.
namespace UrlLauncher {

// Hands the address to the browser; false when the system refused it.
bool launchUrl(const QUrl &url);

} // namespace UrlLauncher
