#pragma once

#include "entities/event.h"
#include "logging.h"
#include "services/auth_token_service.h"
#include "services/bearer_api.h"
#include "services/domain_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>

// The events of the signed-in account, for the search screen's dropdown:
// every event the server lists, in its order. Which of them to offer is the
// screen's choice.
class EventService
{
public:
    EventService();

    // POST "apiExtern/events/search" for one page of up to 9999 events. The
    // status code is not looked at; fails when the answer is no object with
    // an "items" array of well-typed events (one bad event fails the list).
    QCoro::Task<QList<Event>> getEvents();

    static QByteArray eventsBody();

private:
    DomainService m_domainService;
    AuthTokenService m_authTokenService;
    ClassLog log;
    BearerApi m_api{m_domainService, m_authTokenService, log};
};
