#include "platform/http_client.h"

#include "entities/failure.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace {

struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, LaterDeleter>;

bool isConnectionProblem(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

QNetworkRequest makeRequest(const QString &url, const HttpHeaders &headers)
{
    QNetworkRequest request{QUrl(url)};
    // Every call waits as long as the server takes; nothing is cached.
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

QCoro::Task<HttpReply> finish(ReplyPtr reply)
{
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const QString detail = reply->errorString();
        if (isConnectionProblem(reply->error()))
            throw ConnectionFailure(detail);
        throw TransportFailure(detail);
    }
    HttpReply result;
    result.status = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    result.body = reply->readAll();
    co_return result;
}

} // namespace

QByteArray HttpReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString HttpReply::headersText() const
{
    QStringList parts;
    for (const auto &[key, value] : headers)
        parts << QString::fromLatin1(key) + QStringLiteral(": ") + QString::fromLatin1(value);
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

QString HttpReply::bodyText() const
{
    return QString::fromUtf8(body);
}

namespace HttpClient {

QNetworkAccessManager &networkAccessManager()
{
    // Lives for the whole process; never destroyed after a reply was awaited.
    static auto *manager = new QNetworkAccessManager;
    return *manager;
}

QCoro::Task<HttpReply> get(QString url, HttpHeaders headers)
{
    ReplyPtr reply(networkAccessManager().get(makeRequest(url, headers)));
    co_return co_await finish(std::move(reply));
}

QCoro::Task<HttpReply> post(QString url, HttpHeaders headers, QByteArray body)
{
    ReplyPtr reply(networkAccessManager().post(makeRequest(url, headers), body));
    co_return co_await finish(std::move(reply));
}

QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace HttpClient
