#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace UrlLauncher {

bool launchUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace UrlLauncher
