#include "platform/http_client.h"

#include "entities/failure.h"
#include "logging.h"
#include "platform/async.h"
#include "platform/later_deleter.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSslError>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace {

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
    // Qt wanted to send a POST again after the connection broke off before
    // any answer; SendOnceBody refused (see below).
    case QNetworkReply::ContentReSendError:
        return true;
    default:
        return false;
    }
}

// The body of a POST, readable from its start exactly once. When the
// connection closes before any answer arrives, Qt sends the request again
// by itself after rewinding the body; this device refuses the rewind, so the
// call fails instead of reaching the server a second time (no retries).
class SendOnceBody : public QIODevice
{
public:
    explicit SendOnceBody(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_data.size(); }
    // Only a seek that stays where the reading is succeeds: rewinding
    // before the first byte went out is harmless, afterwards it is refused.
    bool seek(qint64 position) override { return position == m_offset && QIODevice::seek(position); }
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_data.size()) - m_offset);
        if (count <= 0)
            return 0;
        std::memcpy(data, m_data.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
};

bool hasHeader(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Header values that carry credentials or a session; a log shows them as "<redacted>".
bool isSecretHeader(const QByteArray &name)
{
    for (QByteArrayView secret : {"set-cookie", "authorization", "proxy-authorization"}) {
        if (name.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QNetworkRequest makeRequest(const QString &url, const HttpHeaders &headers, CallKind kind)
{
    QNetworkRequest request{QUrl(url)};
    // Qt counts the time in which no bytes go either way, not the whole call,
    // and aborts the reply when it runs out. Nothing is cached.
    request.setTransferTimeout(int(CallTimeouts::of(kind).count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // HTTP/1.1 only. Qt 6.4 keeps the protocol that a host's first connection
    // chose: when a proxy in front of the server switches between HTTP/1.1
    // and HTTP/2, every later call would fail until a restart. Six parallel
    // HTTP/1.1 connections are plenty for a door.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Qt copies raw headers into a redirected request: a token goes along
    // only to its own scheme, host and port; a redirect elsewhere fails.
    if (hasHeader(headers, "authorization"))
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

// Whether the reply's error comes from the transfer rather than from the
// HTTP status. Qt reports 4xx and 5xx statuses (and 407 as a proxy error)
// as errors too, but those replies are answers of the server.
bool isTransferProblem(const QNetworkReply &reply, int status)
{
    const int code = int(reply.error());
    if (code == 0)
        return false;
    // Network layer: dropped inside the body, too many redirects, ...
    if (code < 100)
        return true;
    if (code < 200)
        return reply.error() != QNetworkReply::ProxyAuthenticationRequiredError;
    // A content error on a success: a body that could not be decompressed.
    return status < 300;
}

ClassLog &clientLog()
{
    static ClassLog log = [] {
        ClassLog created;
        created.init(QStringLiteral("HttpClient"), QStringLiteral("initLog(): Ready to Log!"));
        return created;
    }();
    return log;
}

// Qt's own (English) text goes to the log only; the failure shows a German
// description of the error code.
[[noreturn]] void throwTransferFailure(const QNetworkReply &reply, bool answerStarted, bool timedOut,
                                       const QStringList &certificateErrors)
{
    const QString detail = reply.errorString();
    QString line = QStringLiteral("HttpClient@finish: ") + reply.url().toDisplayString() + QStringLiteral(": ") + detail
        + QStringLiteral(" (network error ") + QString::number(int(reply.error())) + QStringLiteral(")");
    if (timedOut)
        line += QStringLiteral(", time-out: nothing received for %1 ms").arg(reply.request().transferTimeout());
    if (!certificateErrors.isEmpty())
        line += QStringLiteral(", certificate: ") + certificateErrors.join(QStringLiteral("; "));
    clientLog().infoWhenReady(line);
    // Certificate errors are never ignored: the call ends here.
    if (reply.error() == QNetworkReply::SslHandshakeFailedError)
        throw TlsFailure(detail, certificateErrors);
    if (timedOut)
        throw ConnectionFailure::timedOut(detail, answerStarted);
    if (isConnectionProblem(reply.error()))
        throw ConnectionFailure(reply.error(), detail, answerStarted);
    throw TransportFailure(reply.error(), detail);
}

QCoro::Task<HttpReply> finish(ReplyPtr reply)
{
    // At the end of the process a call still under way is cut off, so that
    // the task waiting for it can end. Qt reports that cut like the end of
    // the call's time-out (OperationCanceledError), so it is remembered.
    // (The reply may outlive this frame, hence the shared flag.)
    auto cutAtShutdown = std::make_shared<bool>(false);
    const auto cutOff = [reply = reply.get(), cutAtShutdown] {
        *cutAtShutdown = true;
        reply->abort();
    };
    QObject::connect(&Async::ShutdownNotice::instance(), &Async::ShutdownNotice::started, reply.get(), cutOff);
    if (Async::ShutdownNotice::instance().isShuttingDown())
        cutOff();
    // What the certificate check found, for the failure and the log.
    auto certificateErrors = std::make_shared<QStringList>();
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                     [certificateErrors](const QList<QSslError> &errors) {
                         for (const QSslError &error : errors)
                             *certificateErrors << error.errorString();
                     });
    co_await reply.get();
    const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError && !*cutAtShutdown;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status: the server never answered. A status with a transfer error:
    // for example the connection broke off after the headers.
    if (!status.isValid() || isTransferProblem(*reply, status.toInt()))
        throwTransferFailure(*reply, status.isValid(), timedOut, *certificateErrors);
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
    for (const auto &[key, value] : headers) {
        const QString shown = isSecretHeader(key) ? QStringLiteral("<redacted>") : QString::fromLatin1(value);
        parts << QString::fromLatin1(key) + QStringLiteral(": ") + shown;
    }
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

QString HttpReply::bodyText() const
{
    return QString::fromUtf8(body);
}

namespace {

// The network thread, for answers too large for the UI thread's hands: an
// object living there, or none before the first such call. Started on first
// use, it runs as long as the process.
std::atomic<QObject *> g_networkThreadContext {nullptr};

QObject &networkThreadContext()
{
    static QObject *context = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("HttpClient network"));
        thread->start();
        auto *object = new QObject;
        object->moveToThread(thread);
        g_networkThreadContext = object;
        return object;
    }();
    return *context;
}

// Calls handed to the network thread. Qt's event queue carries only a
// wake-up without state; the calls themselves pass under a std::mutex, a
// hand-off that ThreadSanitizer sees too (Qt's own locks it does not).
struct NetworkThreadCalls
{
    std::mutex mutex;
    std::deque<std::function<void()>> waiting;
};

NetworkThreadCalls &networkThreadCalls()
{
    static NetworkThreadCalls calls;
    return calls;
}

void runOnNetworkThread(std::function<void()> call)
{
    NetworkThreadCalls &calls = networkThreadCalls();
    {
        const std::lock_guard lock(calls.mutex);
        calls.waiting.push_back(std::move(call));
    }
    // One wake-up for each call, so they run in the order they came.
    QMetaObject::invokeMethod(&networkThreadContext(), [] {
        NetworkThreadCalls &calls = networkThreadCalls();
        std::function<void()> next;
        {
            const std::lock_guard lock(calls.mutex);
            next = std::move(calls.waiting.front());
            calls.waiting.pop_front();
        }
        next();
    });
}

QNetworkAccessManager &networkAccessManager()
{
    // One for each thread that makes calls (the UI thread and the network
    // thread). Each lives for the whole process: never destroyed after a
    // reply was awaited.
    thread_local QNetworkAccessManager *manager = nullptr;
    if (!manager)
        manager = new QNetworkAccessManager;
    return *manager;
}

} // namespace

namespace HttpClient {

void forgetConnections()
{
    networkAccessManager().clearConnectionCache();
    if (QObject *context = g_networkThreadContext.load()) {
        QMetaObject::invokeMethod(
            context, [] { networkAccessManager().clearConnectionCache(); }, Qt::BlockingQueuedConnection);
    }
}

QCoro::Task<HttpReply> get(QString url, HttpHeaders headers, CallKind kind)
{
    ReplyPtr reply(networkAccessManager().get(makeRequest(url, headers, kind)));
    co_return co_await finish(std::move(reply));
}

QCoro::Task<HttpReply> post(QString url, HttpHeaders headers, QByteArray body, CallKind kind)
{
    QNetworkRequest request = makeRequest(url, headers, kind);
    // A redirect of a POST comes back as the reply; it is neither turned into
    // a GET nor sent again.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    auto *device = new SendOnceBody(std::move(body));
    ReplyPtr reply(networkAccessManager().post(request, device));
    // The body must live as long as the reply.
    device->setParent(reply.get());
    co_return co_await finish(std::move(reply));
}

QCoro::Task<HttpReply> postOffThread(QString url, HttpHeaders headers, QByteArray body, CallKind kind)
{
    struct Outcome
    {
        HttpReply reply;
        std::exception_ptr failure;
    };
    // The client's log handle is set up on the calling thread, before a
    // failure on the network thread may need it.
    (void)clientLog();
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> received = promise->future();
    promise->start();
    runOnNetworkThread([promise, url, headers, body, kind] {
        // Runs on the network thread, with that thread's manager.
        [](std::shared_ptr<QPromise<Outcome>> promise, QString url, HttpHeaders headers, QByteArray body,
           CallKind kind) -> QCoro::Task<> {
            Outcome outcome;
            try {
                outcome.reply = co_await post(std::move(url), std::move(headers), std::move(body), kind);
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            promise->addResult(std::move(outcome));
            promise->finish();
        }(promise, url, headers, body, kind);
    });
    Outcome outcome = co_await received;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(outcome.reply);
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
