#pragma once

#include "platform/url_opener.h"

#include <QUrl>

#include <functional>

// Opens addresses in the system's web browser (through xdg-open, or a
// browser found on the PATH). Tests put a recording double in its place.
namespace UrlLauncher {

// Hands the address to the browser; false when no browser could be started.
bool launchUrl(const QUrl &url);

// Replaces the system's launch until reset with an empty function; the
// double's result stands for whether a browser took the address.
void setLaunchForTests(std::function<bool(const QUrl &)> launch);

} // namespace UrlLauncher

// The browser service's way to the system's browser, through launchUrl.
class SystemUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override { return UrlLauncher::launchUrl(url); }
};
