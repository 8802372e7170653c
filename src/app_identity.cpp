#include "app_identity.h"

#include "app_config.h"

#include <QApplication>

namespace AppIdentity {

void install(QApplication &app)
{
    Q_UNUSED(app);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
    QApplication::setApplicationVersion(QString::fromUtf8(AppConfig::appVersion));
    // Ties the windows to the installed desktop entry (icon and name in task
    // bars on Wayland); on X11 the window class is the application name.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(AppConfig::desktopId));
    QApplication::setWindowIcon(icon());
}

QIcon icon()
{
    return QIcon::fromTheme(QString::fromUtf8(AppConfig::desktopId),
                            QIcon(QStringLiteral(":/assets/icons/vantora-checkin.svg")));
}

} // namespace AppIdentity
