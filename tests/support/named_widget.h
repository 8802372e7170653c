#pragma once

#include <QLatin1String>
#include <QObject>

// The descendant of `parent` of this type with this object name, or nullptr:
// how the tests reach a screen's parts without getters kept for them.
template<typename Widget>
Widget *named(const QObject *parent, const char *objectName)
{
    return parent->findChild<Widget *>(QLatin1String(objectName));
}
