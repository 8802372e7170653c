/*
 * Builds and logs the download address of one guest's invitation without requesting it. The path
 * is appended to the domain with no separator, so the domain must end in a slash;
 * guestDocumentSuffix picks the ending for the guest.
 */
#include "services/ticket_service.h"

#include "services/guest_document_suffix.h"

TicketService::TicketService()
{
    log.init(QStringLiteral("TicketService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<QString> TicketService::getIndividualTicketUrl(QString visitorId, bool isMainGuest, bool isEscort,
                                                           qint64 escortNumber)
{
    const QString baseUrl = co_await m_domainService.getDomain();
    const QString url = baseUrl + QStringLiteral("proxy/api/download/visitor/") + visitorId
        + QStringLiteral("/invitation") + guestDocumentSuffix(isMainGuest, isEscort, escortNumber);
    log.info(QStringLiteral("req: ") + url);
    co_return url;
}
