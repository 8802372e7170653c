#include "engine/door/ticket_address.h"

#include "engine/door/us_scanner_on_german_layout.h"

#include <QUrl>

bool TicketAddress::isTicket(const QString &text)
{
    // Tickets hold the address of their registration's check-in page.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http"))
        && url.path().contains(QStringLiteral("/checkin/"));
}

qsizetype TicketAddress::startOfTrailingTicket(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype lead = text.indexOf(trimmed);
    // The leftmost start that leaves a whole ticket: a searched text may hold
    // "http" itself.
    for (qsizetype at = trimmed.indexOf(QStringLiteral("http"), 0, Qt::CaseInsensitive); at >= 0;
         at = trimmed.indexOf(QStringLiteral("http"), at + 1, Qt::CaseInsensitive)) {
        const QString rest = trimmed.mid(at);
        if (isTicket(rest) || UsScannerOnGermanLayout::hasSignature(rest))
            return lead + at;
    }
    return -1;
}
