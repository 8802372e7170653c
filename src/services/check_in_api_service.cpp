/*
 * Builds the paths and JSON bodies of the door's calls and sends them through one BearerApi, which
 * adds the base URL and the token. A live check-in and one with a prepared body end in the same
 * method, so both go out alike.
 */
#include "services/check_in_api_service.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace {
const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kForm = QByteArrayLiteral("application/x-www-form-urlencoded");
// Ends with a slash and has none in front; visitor 17 gives
// "apiExtern/events/visitors/17/checkin".
const QString kVisitorsPath = QStringLiteral("apiExtern/events/visitors/");
} // namespace

CheckInApiService::CheckInApiService()
{
    log.init(QStringLiteral("CheckInApiService"), QStringLiteral("initLog(): Ready to Log!"));
}

QByteArray CheckInApiService::visitorInfoFromQrDataBody(const QString &qrData)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // Base64 keeps the JSON plain ASCII whatever the ticket holds: the text abc is sent as
    // {"data":"YWJj"}.
    body["data"] = qrData.toUtf8().toBase64().toStdString();
    return QByteArray::fromStdString(body.dump());
}

QByteArray CheckInApiService::checkInOutBody(const CheckInOutList &lists, qint64 checkinDateMs)
{
    // An ordered_json writes its members in the order they are added here, not sorted by name.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["printLabels"] = true;
    body["internalNote"] = "";
    body["checkinDate"] = checkinDateMs;
    body["checkinGuests"] = CheckInOutList::toJsonArray(lists.checkinGuests);
    body["checkoutGuests"] = CheckInOutList::toJsonArray(lists.checkoutGuests);
    return QByteArray::fromStdString(body.dump());
}

QCoro::Task<HttpReply> CheckInApiService::requestVisitorInfoFromQrData(QString qrData)
{
    co_return co_await m_api.post(kVisitorsPath + QStringLiteral("checkinInfos"), kJson,
                                  visitorInfoFromQrDataBody(qrData), CallKind::Door);
}

QCoro::Task<HttpReply> CheckInApiService::sendVisitorInfoRequest(QString visitorId)
{
    co_return co_await m_api.get(kVisitorsPath + visitorId + QStringLiteral("/checkin"), kForm, CallKind::Door);
}

QCoro::Task<HttpReply> CheckInApiService::checkInOutVisitor(QString visitorId, CheckInOutList lists,
                                                            std::optional<qint64> checkinDateMs)
{
    // Only an absent date falls back to the clock. The time is fixed when the body is built, not
    // when the server receives it.
    const QByteArray body = checkInOutBody(lists, checkinDateMs.value_or(QDateTime::currentMSecsSinceEpoch()));
    co_return co_await checkInOutVisitorWithBody(visitorId, body);
}

QCoro::Task<HttpReply> CheckInApiService::checkInOutVisitorWithBody(QString visitorId, QByteArray body)
{
    co_return co_await m_api.post(kVisitorsPath + visitorId + QStringLiteral("/checkInOut"), kJson, body,
                                  CallKind::Door);
}
