#pragma once

#include "entities/guest.h"
#include "logging.h"
#include "services/auth_token_service.h"
#include "services/bearer_api.h"
#include "services/domain_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// The guest search of one event: the server matches the text against name,
// e-mail address and company and answers the registrations it found.
class GuestService
{
public:
    // The registration states the search asks for, in this order.
    static const QStringList searchedStatuses;

    GuestService();

    // POST "apiExtern/events/<event id>/visitors/search" for one page of up
    // to 9999 hits. The status code is not looked at; fails when the answer
    // is no object with an "items" array of well-typed guests (one bad guest
    // fails the search).
    QCoro::Task<QList<Guest>> searchGuests(QString eventId, QString searchText);

    // The same call's answer body, received on the HTTP client's network
    // thread and unread, for a worker thread to read (the door's offline
    // list): the UI thread never touches its bytes. Logs one summary line
    // instead of the body.
    QCoro::Task<QByteArray> searchAnswer(QString eventId, QString searchText);

    // {"status": [...], "name": searchText, "paging": {"perPage": 9999}}.
    static QByteArray searchBody(const QString &searchText);
    static QString searchPath(const QString &eventId);

private:
    DomainService m_domainService;
    AuthTokenService m_authTokenService;
    ClassLog log;
    BearerApi m_api{m_domainService, m_authTokenService, log};
};
