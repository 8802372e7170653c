/*
 * Joins the base URL, a fixed label path, the visitor id and a suffix for the person into one
 * address; the base URL is awaited, so the address comes from a coroutine.
 */
#include "services/name_tag_service.h"

#include "services/guest_document_suffix.h"

NameTagService::NameTagService()
{
    log.init(QStringLiteral("NameTagService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<QString> NameTagService::getNameTagsUrl(QString visitorId, bool isMainGuest, bool isEscort,
                                                    qint64 escortNumber)
{
    const QString baseUrl = co_await m_domainService.getDomain();
    const QString url = baseUrl + QStringLiteral("proxy/api/labels/visitorLabel/") + visitorId
        + guestDocumentSuffix(isMainGuest, isEscort, escortNumber);
    log.info(QStringLiteral("req: ") + url);
    co_return url;
}
