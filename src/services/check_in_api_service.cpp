#include "services/check_in_api_service.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace {
const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kForm = QByteArrayLiteral("application/x-www-form-urlencoded");
const QString kVisitorsPath = QStringLiteral("apiExtern/events/visitors/");
} // namespace

CheckInApiService::CheckInApiService()
{
    log.init(QStringLiteral("CheckInApiService"), QStringLiteral("initLog(): Ready to Log!"));
}

QByteArray CheckInApiService::visitorInfoFromQrDataBody(const QString &qrData)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["data"] = qrData.toUtf8().toBase64().toStdString();
    return QByteArray::fromStdString(body.dump());
}

QByteArray CheckInApiService::checkInOutBody(const CheckInOutList &lists, qint64 checkinDateMs)
{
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
    co_return co_await send("POST", kVisitorsPath + QStringLiteral("checkinInfos"), kJson,
                            visitorInfoFromQrDataBody(qrData));
}

QCoro::Task<HttpReply> CheckInApiService::sendVisitorInfoRequest(QString visitorId)
{
    co_return co_await send("GET", kVisitorsPath + visitorId + QStringLiteral("/checkin"), kForm, {});
}

QCoro::Task<HttpReply> CheckInApiService::checkInOutVisitor(QString visitorId, CheckInOutList lists)
{
    const QByteArray body = checkInOutBody(lists, QDateTime::currentMSecsSinceEpoch());
    co_return co_await send("POST", kVisitorsPath + visitorId + QStringLiteral("/checkInOut"), kJson, body);
}

QCoro::Task<HttpReply> CheckInApiService::send(QByteArray method, QString path, QByteArray contentType,
                                               QByteArray body)
{
    const QString domain = co_await m_domainService.getDomain();
    const QString url = domain + path;
    log.info(QStringLiteral("req: ") + url);
    // Read just before the call, so a token saved a moment ago is used.
    const AuthToken token = co_await m_authTokenService.getAuthToken();
    const HttpHeaders headers{
        {QByteArrayLiteral("Content-Type"), contentType},
        {QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + token.accessToken.toUtf8()},
    };
    if (method == "GET")
        co_return co_await HttpClient::get(url, headers);
    co_return co_await HttpClient::post(url, headers, body);
}
