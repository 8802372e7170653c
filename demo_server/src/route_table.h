#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The endpoint templates of the stand-in server, written as in the endpoint
// table ("apiExtern/events/visitors/{visitor}/checkInOut"). A "{name}" segment
// matches any one path segment, an empty one included.
class RouteTable
{
public:
    struct Match
    {
        int index = -1;      // position in the table, -1 when nothing matched
        QString route;       // the template, empty when nothing matched
        QStringList args;    // the values of the "{...}" segments, in order
    };

    int add(const QString &routeTemplate);
    Match match(const QString &path) const;
    QStringList templates() const { return m_templates; }

private:
    QStringList m_templates;
    QList<QStringList> m_segments;
};
