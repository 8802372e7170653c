#include "services/guest_service.h"

#include "entities/search_page.h"
#include "platform/json.h"
#include "services/list_answer_log.h"

#include <QUrl>

#include <nlohmann/json.hpp>

const QStringList GuestService::searchedStatuses = {
    QStringLiteral("CONFIRMED"), QStringLiteral("APPEARED"), QStringLiteral("OPEN"),
    QStringLiteral("ADDED"),     QStringLiteral("INVITED"),  QStringLiteral("DECLINED"),
};

GuestService::GuestService()
{
    log.init(QStringLiteral("GuestService"), QStringLiteral("initLog(): Ready to Log!"));
}

QByteArray GuestService::searchBody(const QString &searchText)
{
    nlohmann::ordered_json statuses = nlohmann::ordered_json::array();
    for (const QString &status : searchedStatuses)
        statuses.push_back(status.toStdString());
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["status"] = statuses;
    body["name"] = searchText.toStdString();
    body["paging"] = {{"perPage", kSearchPageSize}};
    return QByteArray::fromStdString(body.dump());
}

QString GuestService::searchPath(const QString &eventId)
{
    // The id comes from the server; encoded as one path segment, so that a
    // "/", "?" or "#" in it cannot point the call elsewhere. An empty id
    // leaves two slashes in a row, and the call is still made.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(eventId));
    return QStringLiteral("apiExtern/events/") + segment + QStringLiteral("/visitors/search");
}

QCoro::Task<QList<Guest>> GuestService::searchGuests(QString eventId, QString searchText)
{
    const HttpReply reply =
        co_await m_api.post(searchPath(eventId), QByteArrayLiteral("application/json"), searchBody(searchText));
    QList<Guest> guests;
    ListAnswerLog::readItems(log, QStringLiteral("GuestsRes"), reply,
                             [&guests](simdjson::dom::object item) { guests.append(Guest::fromJson(item)); });
    co_return guests;
}

QCoro::Task<QByteArray> GuestService::searchAnswer(QString eventId, QString searchText)
{
    const HttpReply reply = co_await m_api.postOffThread(searchPath(eventId), QByteArrayLiteral("application/json"),
                                                         searchBody(searchText));
    // Read later, on a worker: no count of items here.
    ListAnswerLog::write(log, QStringLiteral("GuestsRes"), reply, std::nullopt);
    co_return reply.body;
}
