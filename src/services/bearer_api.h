#pragma once

#include "entities/auth_token.h"
#include "platform/http_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class AuthTokenService;
class ClassLog;
class DomainService;

// The server calls that carry the stored access token, built in one place:
// URL = base URL + path, "Content-Type" and "authorization" = "Bearer " +
// the token read just before the call (even when empty or expired), and the
// "req: " line in the calling service's log. The token never reaches the
// log, and HttpClient follows a redirect of such a call only within its
// origin. The kind of a call picks its time-out.
//
// Only the service's own answer comes back: a redirect, or an error status
// whose body is not JSON (a proxy's page), fails with UncheckedAnswerFailure
// (ServerErrorFailure for a 5xx), so that no caller takes it for a verdict.
//
// A token whose stored expiry has passed, or that runs out within two hours
// (SessionRenewal::isDueForRenewal), is renewed before the call; a call
// whose token the server no longer takes ("invalid_token") is made once
// more after renewing it (SessionRenewal). A renewal that the server
// refuses fails the call with SignInExpiredFailure.
class BearerApi
{
public:
    // All three belong to the calling service and live as long as it.
    BearerApi(DomainService &domainService, AuthTokenService &authTokenService, const ClassLog &log);

    QCoro::Task<HttpReply> get(QString path, QByteArray contentType, CallKind kind = CallKind::Other);
    QCoro::Task<HttpReply> post(QString path, QByteArray contentType, QByteArray body, CallKind kind = CallKind::Other);
    // A POST whose answer may run to many megabytes: received on the HTTP
    // client's network thread (HttpClient::postOffThread), everything else
    // as above.
    QCoro::Task<HttpReply> postOffThread(QString path, QByteArray contentType, QByteArray body,
                                         CallKind kind = CallKind::Other);

    // The two headers of a call made with that token.
    static HttpHeaders headers(const AuthToken &token, const QByteArray &contentType);

    // Fails as described above when the reply is not the service's own.
    static void requireServiceAnswer(const HttpReply &reply, const ClassLog &log);
    static bool isJsonBody(const QByteArray &body);

private:
    // How a call goes out: a GET, a POST, or a POST received off the thread.
    enum class Transfer { Get, Post, PostOffThread };

    QCoro::Task<HttpReply> send(Transfer transfer, QString path, QByteArray contentType, QByteArray body,
                                CallKind kind);
    QCoro::Task<HttpReply> call(Transfer transfer, QString url, HttpHeaders headers, QByteArray body, CallKind kind);

    DomainService &m_domainService;
    AuthTokenService &m_authTokenService;
    const ClassLog &m_log;
};
