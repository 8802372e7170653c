#pragma once

#include <QIcon>

class QApplication;

// How the application names itself to the desktop: name, organisation and
// version (which also place the preferences file), the desktop entry it
// belongs to and the icon of its windows.
namespace AppIdentity {

inline constexpr const char *kApplicationName = "vantora-checkin";
inline constexpr const char *kOrganizationName = "vantora";

void install(QApplication &app);

// The icon of the installed icon theme where there is one, else the copy
// bundled in the binary.
QIcon icon();

} // namespace AppIdentity
