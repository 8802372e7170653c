/*
 * Every public call funnels into send(), which builds the URL, reads the token, has SessionRenewal
 * renew it where needed and hands the request to call(). call() makes one transfer, puts the reply
 * through requireServiceAnswer() and tells ServiceReachability how it went. A reply that rejects
 * the token makes send() renew it and transfer once more, so one request goes out at most twice.
 * Failures reach the caller as exceptions through the awaited coroutines.
 */
#include "services/bearer_api.h"

#include "entities/server_error_failure.h"
#include "locator.h"
#include "logging.h"
#include "platform/json.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"
#include "services/service_reachability.h"
#include "services/session_renewal.h"

BearerApi::BearerApi(DomainService &domainService, AuthTokenService &authTokenService, const ClassLog &log)
    : m_domainService(domainService)
    , m_authTokenService(authTokenService)
    , m_log(log)
{
}

HttpHeaders BearerApi::headers(const AuthToken &token, const QByteArray &contentType)
{
    return {
        {QByteArrayLiteral("Content-Type"), contentType},
        {QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + token.accessToken.toUtf8()},
    };
}

bool BearerApi::isJsonBody(const QByteArray &body)
{
    // Only a Failure counts as "not JSON"; an exception of another type passes on to the caller.
    try {
        (void)Json::parse(body);
        return true;
    } catch (const Failure &) {
        return false;
    }
}

void BearerApi::requireServiceAnswer(const HttpReply &reply, const ClassLog &log)
{
    const bool redirect = reply.status >= 300 && reply.status <= 399;
    // Every answer of the service is JSON; an error page in another form
    // comes from a proxy in front of it (or a web server in its place).
    const bool foreignError = reply.status >= 400 && !isJsonBody(reply.body);
    // Only the network in front of a server answers these, whatever the body.
    const bool networkAnswer = reply.status == 407 || reply.status == 511;
    // A 404 with a JSON body passes and is left to the caller, while a 404 with an HTML page fails
    // as unchecked and a 502 with one as a server error. A 407 fails even with a JSON body. A 200
    // passes whatever its body, since bodies are examined from 400 up.
    if (!redirect && !foreignError && !networkAnswer)
        return;
    log.info(QStringLiteral("res: %1 is no answer of the service: %2 %3")
                 .arg(reply.status)
                 .arg(QString::fromLatin1(reply.header("content-type")), QString::fromLatin1(reply.header("location")))
                 .trimmed());
    const QByteArray retryAfter = reply.header("retry-after");
    if (ServerErrorFailure::isServerErrorStatus(reply.status))
        throw ServerErrorFailure(reply.status, retryAfter);
    throw UncheckedAnswerFailure(reply.status, retryAfter);
}

QCoro::Task<HttpReply> BearerApi::get(QString path, QByteArray contentType, CallKind kind)
{
    co_return co_await send(Transfer::Get, std::move(path), std::move(contentType), {}, kind);
}

QCoro::Task<HttpReply> BearerApi::post(QString path, QByteArray contentType, QByteArray body, CallKind kind)
{
    co_return co_await send(Transfer::Post, std::move(path), std::move(contentType), std::move(body), kind);
}

QCoro::Task<HttpReply> BearerApi::postOffThread(QString path, QByteArray contentType, QByteArray body, CallKind kind)
{
    co_return co_await send(Transfer::PostOffThread, std::move(path), std::move(contentType), std::move(body), kind);
}

// The parameters come by value so that the coroutine frame owns them across the suspensions; a
// reference could outlive the caller's string.
QCoro::Task<HttpReply> BearerApi::send(Transfer transfer, QString path, QByteArray contentType, QByteArray body,
                                       CallKind kind)
{
    const QString url = (co_await m_domainService.getDomain()) + path;
    m_log.info(QStringLiteral("req: ") + url);
    // Read just before the call, so a token saved a moment ago is used.
    AuthToken token = co_await m_authTokenService.getAuthToken();
    SessionRenewal &renewal = locate<SessionRenewal>();
    // The test for an expired token comes first, so renewAhead() only sees one that has not run
    // out. An exception from either renewal leaves here before the request goes out.
    if (SessionRenewal::hasExpired(token))
        token = co_await renewal.renew(token);
    else if (SessionRenewal::isDueForRenewal(token))
        token = co_await renewal.renewAhead(token);
    // url and body are copied rather than moved, because the second attempt below may need them
    // again.
    const HttpReply reply = co_await call(transfer, url, headers(token, contentType), body, kind);
    // Without a sign-in there is nothing to renew.
    if (token.accessToken.isEmpty() || !SessionRenewal::rejectsToken(reply))
        co_return reply;
    // The server refused the call before handling it: once more with the
    // renewed token.
    token = co_await renewal.renew(token);
    m_log.info(QStringLiteral("req: ") + url);
    // The headers are rebuilt to carry the new token. This reply is not tested for a rejected
    // token again, so a second rejection goes to the caller instead of starting a loop.
    co_return co_await call(transfer, url, headers(token, contentType), body, kind);
}

QCoro::Task<HttpReply> BearerApi::call(Transfer transfer, QString url, HttpHeaders headers, QByteArray body,
                                       CallKind kind)
{
    HttpReply reply;
    std::exception_ptr failure;
    try {
        switch (transfer) {
        case Transfer::Get:
            reply = co_await HttpClient::get(url, headers, kind);
            break;
        case Transfer::Post:
            reply = co_await HttpClient::post(url, headers, body, kind);
            break;
        case Transfer::PostOffThread:
            reply = co_await HttpClient::postOffThread(url, headers, body, kind);
            break;
        }
        // Checked inside the try, so that a proxy's page is handled as a failure and never noted
        // as an answer of the service.
        requireServiceAnswer(reply, m_log);
    } catch (...) {
        failure = std::current_exception();
    }
    // The door's offline mode follows what the calls find.
    ServiceReachability &reachability = ServiceReachability::instance();
    if (!failure) {
        reachability.noteAnswered();
        co_return reply;
    }
    // Other failures leave the reachability state as it was.
    if (ServiceReachability::isUnreachableFailure(failure))
        reachability.noteUnreachable();
    std::rethrow_exception(failure);
}
