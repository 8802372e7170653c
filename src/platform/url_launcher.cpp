/*
 * Opens a URL through QDesktopServices, or through a double when one is set.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace UrlLauncher {

namespace {

// Empty at first; an empty function tests false, which sends launchUrl() to the system.
std::function<bool(const QUrl &)> &launchOverride()
{
    static std::function<bool(const QUrl &)> launch;
    return launch;
}

} // namespace

bool launchUrl(const QUrl &url)
{
    if (launchOverride())
        return launchOverride()(url);
    return QDesktopServices::openUrl(url);
}

void setLaunchForTests(std::function<bool(const QUrl &)> launch)
{
    launchOverride() = std::move(launch);
}

} // namespace UrlLauncher
