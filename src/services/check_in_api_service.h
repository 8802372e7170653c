#pragma once

#include "entities/check_in_out_list.h"
#include "logging.h"
#include "platform/http_client.h"
#include "services/auth_token_service.h"
#include "services/bearer_api.h"
#include "services/domain_service.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The three HTTP calls of the check-in subsystem. Each answers with the raw
// HTTP reply, whatever its status; CheckInService interprets it. Someone
// waits at the door for each of them: they have the door's time-out.
class CheckInApiService
{
public:
    CheckInApiService();

    // POST "apiExtern/events/visitors/checkinInfos" with the ticket text
    // (UTF-8, then Base64) as {"data": ...}.
    QCoro::Task<HttpReply> requestVisitorInfoFromQrData(QString qrData);
    // GET "apiExtern/events/visitors/<id>/checkin".
    QCoro::Task<HttpReply> sendVisitorInfoRequest(QString visitorId);
    // POST "apiExtern/events/visitors/<id>/checkInOut" naming the persons to
    // check in and to check out, dated now unless `checkinDateMs` says when
    // (a check-in the door made offline).
    QCoro::Task<HttpReply> checkInOutVisitor(QString visitorId, CheckInOutList lists,
                                             std::optional<qint64> checkinDateMs = std::nullopt);
    // The same call with a body built before (a queued offline check-in).
    QCoro::Task<HttpReply> checkInOutVisitorWithBody(QString visitorId, QByteArray body);

    static QByteArray visitorInfoFromQrDataBody(const QString &qrData);
    static QByteArray checkInOutBody(const CheckInOutList &lists, qint64 checkinDateMs);

private:
    // Private instances: both read the preferences store on every call.
    DomainService m_domainService;
    AuthTokenService m_authTokenService;
    ClassLog log;
    BearerApi m_api{m_domainService, m_authTokenService, log};
};
