#pragma once

#include "entities/auth_token.h"
#include "logging.h"
#include "platform/http_client.h"

#include <QCoroTask>
#include <QObject>

#include <exception>

class AuthApiService;
class AuthTokenService;
class DomainService;

// Renews the sign-in with the OAuth 2 refresh grant when the server no longer
// takes the access token or its stored expiry has passed, so that a scan goes
// on without the staff noticing; and ahead of time, while the access token
// still works, when it runs out within the next two hours. One renewal at a time: calls that need one
// while it runs wait for it and share its outcome. The refresh token goes
// only to the origin that issued it.
class SessionRenewal : public QObject
{
    Q_OBJECT
public:
    SessionRenewal();

    // A token of a sign-in whose stored expiry has passed (one without a
    // known lifetime never counts as expired here).
    static bool hasExpired(const AuthToken &token);
    // A token with a refresh token that runs out within the next two hours,
    // or (for a server whose tokens live two hours or less) once half of
    // its lifetime has passed: renewing short tokens at each call would
    // double every call.
    static bool isDueForRenewal(const AuthToken &token);
    // The server's word that the access token is no longer valid: a 401
    // whose JSON body has the error "invalid_token".
    static bool rejectsToken(const HttpReply &reply);

    // Completes with a token newer than `stale`: the one that a renewal
    // under way (or just ended) stored, or a new one from the server, which
    // is stored. Fails with SignInExpiredFailure when the server refuses or
    // the refresh cannot be sent (no refresh token, another origin), and
    // with the transport's failure when the server cannot be asked.
    QCoro::Task<AuthToken> renew(AuthToken stale);
    // Renewal of a token that still works (isDueForRenewal): completes with
    // the renewed token, or with `current` when the renewal fails in any
    // way; a refresh token the server refused is not sent again.
    QCoro::Task<AuthToken> renewAhead(AuthToken current);

Q_SIGNALS:
    void renewalEnded();

private:
    QCoro::Task<AuthToken> refresh(AuthToken stored);
    // The token of a 200 answer to the refresh grant; a server that keeps
    // the refresh token may leave it out.
    static AuthToken tokenFromReply(const HttpReply &reply, const QString &previousRefreshToken);

    AuthApiService &m_authApiService;
    AuthTokenService &m_authTokenService;
    DomainService &m_domainService;
    bool m_running = false;
    // The outcome of the last renewal, for the calls that waited for it.
    std::exception_ptr m_lastFailure;
    // The refresh token of the last renewal ahead that failed.
    QString m_refusedAhead;
    ClassLog log;
};
