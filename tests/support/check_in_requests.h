#pragma once

// Reading the check-in requests that the stand-in server received, for the
// tests of the check-in service and of scan processing.

#include "demo_server.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace CheckInRequests {

inline const QString lookupRoute = QStringLiteral("apiExtern/events/visitors/checkinInfos");
inline const QString lookupByIdRoute = QStringLiteral("apiExtern/events/visitors/{visitor}/checkin");
inline const QString checkInOutRoute = QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut");

// The ticket lookup body the server must receive for a scanned text.
inline QByteArray lookupBody(const QString &ticketText)
{
    return QByteArrayLiteral("{\"data\":\"") + ticketText.toUtf8().toBase64() + QByteArrayLiteral("\"}");
}

// One list of a check-in/out body as "m" (main guest) and escort positions,
// joined by ","; an entry of another shape shows as "?". The entries must
// hold exactly the three keys in their order.
inline QString describeGuests(const nlohmann::ordered_json &guests)
{
    static const nlohmann::ordered_json mainGuest =
        nlohmann::ordered_json::parse(R"({"mainGuest":true,"escortPerson":null,"escortPersonNumber":null})");
    QStringList parts;
    for (const auto &entry : guests) {
        if (entry.dump() == mainGuest.dump()) {
            parts << QStringLiteral("m");
            continue;
        }
        const bool escortShape = entry.is_object() && entry.size() == 3 && entry.begin().key() == "mainGuest"
                                 && entry["mainGuest"] == false && entry["escortPerson"] == true
                                 && entry["escortPersonNumber"].is_number_integer()
                                 && std::next(entry.begin(), 2).key() == "escortPersonNumber";
        parts << (escortShape ? QString::number(entry["escortPersonNumber"].get<qint64>()) : QStringLiteral("?"));
    }
    return parts.join(u',');
}

// A check-in/out body as "in:<guests> out:<guests>", or a text starting with
// "malformed" when its keys are not exactly "printLabels", "internalNote",
// "checkinDate", "checkinGuests", "checkoutGuests" in this order with
// printLabels true, an empty note and an integer date.
inline QString describeBody(const QByteArray &body)
{
    const auto json = nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
    if (!json.is_object())
        return QStringLiteral("malformed: no object");
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expectedKeys{"printLabels", "internalNote", "checkinDate", "checkinGuests",
                                                "checkoutGuests"};
    if (keys != expectedKeys)
        return QStringLiteral("malformed: keys ") + QString::fromStdString(json.dump());
    if (json["printLabels"] != true || json["internalNote"] != "" || !json["checkinDate"].is_number_integer()
        || !json["checkinGuests"].is_array() || !json["checkoutGuests"].is_array())
        return QStringLiteral("malformed: values ") + QString::fromStdString(json.dump());
    return QStringLiteral("in:") + describeGuests(json["checkinGuests"]) + QStringLiteral(" out:")
           + describeGuests(json["checkoutGuests"]);
}

// Every check-in/out request the server received, described as above and
// prefixed with its visitor id: "v-1001 in:m,0 out:".
inline QStringList sentCheckInOuts(const DemoServer &server)
{
    QStringList sent;
    for (const RecordedRequest &request : server.requestsTo(checkInOutRoute)) {
        const QString id = request.path.section(u'/', 3, 3);
        sent << id + u' ' + describeBody(request.body);
    }
    return sent;
}

} // namespace CheckInRequests
