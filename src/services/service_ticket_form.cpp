/*
 * Decides by its form alone whether a scanned text is a ticket address of the service. matches()
 * checks the URL itself, gets the expected path prefix for its origin from pathBeforeCheckin, and
 * then requires an id behind "checkin/". No request is sent.
 */
#include "services/service_ticket_form.h"

#include "app_config.h"
#include "services/domain_service.h"

#include <QUrl>

#include <optional>

namespace ServiceTicketForm {

namespace {

int defaultPort(const QString &scheme)
{
    return scheme == QStringLiteral("https") ? 443 : 80;
}

// The path before "checkin/" in tickets of that address; none when the
// address is not one of the service's ticket origins.
std::optional<QString> pathBeforeCheckin(const QUrl &ticket, const QString &serverBase, const QStringList &ticketHosts)
{
    const QUrl base(serverBase);
    const QString scheme = ticket.scheme();
    const QString host = ticket.host();
    // A base path must end in a slash, as "checkin/" is appended directly: "/app/" gives
    // "/app/checkin/".
    if (scheme == base.scheme() && host.compare(base.host(), Qt::CaseInsensitive) == 0
        && ticket.port(defaultPort(scheme)) == base.port(defaultPort(base.scheme())))
        return base.path().isEmpty() ? QStringLiteral("/") : base.path();
    if (scheme == QStringLiteral("https") && ticket.port(443) == 443 && ticketHosts.contains(host, Qt::CaseInsensitive))
        return QStringLiteral("/");
    return std::nullopt;
}

} // namespace

bool matches(const QString &ticket, const QString &serverBase, const QStringList &ticketHosts)
{
    const QUrl url(ticket.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http"))
        return false;
    const std::optional<QString> before = pathBeforeCheckin(url, serverBase, ticketHosts);
    if (!before)
        return false;
    const QString start = *before + QStringLiteral("checkin/");
    const QString path = url.path();
    // The first segment after the prefix must not be empty: "/checkin/42/x" passes with "42",
    // while "/checkin/" and "/checkin//x" fail.
    return path.startsWith(start) && !path.mid(start.size()).section(QLatin1Char('/'), 0, 0).isEmpty();
}

QStringList ticketHostsOf(const QString &serverBase)
{
    // The whole string is compared, so even a differing trailing slash gives an empty list.
    if (serverBase != DomainService::productionBaseUrl())
        return {};
    QStringList hosts;
    for (const QString &host : QString::fromUtf8(AppConfig::ticketHosts).split(QLatin1Char(','), Qt::SkipEmptyParts))
        hosts << host.trimmed();
    return hosts;
}

} // namespace ServiceTicketForm
