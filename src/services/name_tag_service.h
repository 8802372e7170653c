#pragma once

#include "logging.h"
#include "services/domain_service.h"

#include <QCoroTask>
#include <QString>

// Builds the address of a visitor's name tags (the label PDF).
class NameTagService
{
public:
    NameTagService();

    // The base URL is read afresh on every call; the visitor id is inserted
    // as it is. `escortNumber` counts only for an escort that is not the
    // main guest.
    QCoro::Task<QString> getNameTagsUrl(QString visitorId, bool isMainGuest, bool isEscort, qint64 escortNumber);

private:
    DomainService m_domainService;
    ClassLog log;
};
