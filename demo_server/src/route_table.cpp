/*
 * Compares a path with the stored templates segment by segment, in the order they were added. The
 * first fit wins, so a fixed template must be added before one whose placeholder would also match.
 */
#include "route_table.h"

int RouteTable::add(const QString &routeTemplate)
{
    m_templates << routeTemplate;
    m_segments << routeTemplate.split(QLatin1Char('/'));
    // Both lists grow together and lose nothing, so this index stays valid.
    return int(m_templates.size()) - 1;
}

RouteTable::Match RouteTable::match(const QString &path) const
{
    const QStringList parts = path.split(QLatin1Char('/'));
    for (int i = 0; i < m_segments.size(); ++i) {
        const QStringList &segments = m_segments[i];
        if (segments.size() != parts.size())
            continue;
        QStringList args;
        bool ok = true;
        for (int s = 0; s < segments.size() && ok; ++s) {
            const QString &segment = segments[s];
            if (segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}')))
                args << parts[s];
            else
                ok = segment == parts[s];
        }
        if (ok)
            return Match{i, m_templates[i], args};
    }
    return {};
}
