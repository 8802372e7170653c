/*
 * Replaces an access token that is expired, refused or close to expiry. Callers test a token or a
 * reply with the static checks and then await renew() or renewAhead(). The first renew() call does
 * the work through refresh(), while later ones wait for renewalEnded and then read m_lastFailure
 * or the stored token. Since m_running and m_lastFailure have no lock, the calls must all come
 * from one thread.
 */
#include "services/session_renewal.h"

#include "entities/server_error_failure.h"
#include "entities/sign_in_account.h"
#include "entities/sign_in_expired_failure.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "services/auth_api_service.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"

#include <QCoroSignal>

SessionRenewal::SessionRenewal()
    : m_authApiService(locate<AuthApiService>())
    , m_authTokenService(locate<AuthTokenService>())
    , m_domainService(locate<DomainService>())
{
    log.init(QStringLiteral("SessionRenewal"), QStringLiteral("initLog(): Ready to Log!"));
}

bool SessionRenewal::hasExpired(const AuthToken &token)
{
    // The -1 stands for an unknown lifetime. tokenFromReply then computes a date one second in the
    // past, so without this test such a token would expire at once.
    return !token.accessToken.isEmpty() && token.expiresIn != -1 && token.expirationDate <= Clock::current().now();
}

bool SessionRenewal::isDueForRenewal(const AuthToken &token)
{
    if (token.accessToken.isEmpty() || token.refreshToken.isEmpty() || token.expiresIn <= 0)
        return false;
    // A token of 86400 s is due 7200 s before its end, one of 3600 s already 1800 s before it.
    const qint64 aheadSeconds = qMin<qint64>(7200, token.expiresIn / 2);
    return token.expirationDate <= Clock::current().now().addSecs(aheadSeconds);
}

QCoro::Task<AuthToken> SessionRenewal::renewAhead(AuthToken current)
{
    // Any failed attempt blocks further ones ahead of time until the refresh token changes.
    // renew() does not look at this field, so a renewal after expiry is still tried.
    if (current.refreshToken == m_refusedAhead)
        co_return current;
    try {
        co_return co_await renew(current);
    } catch (...) {
        // The access token still works; the call goes on with it, and the
        // renewal after its expiry reports what went wrong.
        log.info(QStringLiteral("renewAhead(): not renewed: ") + failureDisplayText(std::current_exception()));
        m_refusedAhead = current.refreshToken;
    }
    co_return current;
}

bool SessionRenewal::rejectsToken(const HttpReply &reply)
{
    if (reply.status != 401)
        return false;
    try {
        // A 401 whose body does not parse as a JSON object throws here and counts as no rejection.
        const std::optional<QString> error = JsonObjectReader(Json::parseObject(reply.body)).string("error");
        return error == QStringLiteral("invalid_token");
    } catch (const Failure &) {
        return false;
    }
}

QCoro::Task<AuthToken> SessionRenewal::renew(AuthToken stale)
{
    if (m_running) {
        co_await qCoro(this, &SessionRenewal::renewalEnded);
        if (m_lastFailure)
            std::rethrow_exception(m_lastFailure);
        co_return co_await m_authTokenService.getAuthToken();
    }
    // Set before the first co_await: with no suspension between the test above and this line, a
    // second call cannot start its own renewal.
    m_running = true;
    AuthToken renewed;
    std::exception_ptr failure;
    try {
        const AuthToken stored = co_await m_authTokenService.getAuthToken();
        // A call that went out before an earlier renewal ended: the new
        // token is there already.
        if (!stored.accessToken.isEmpty() && stored.accessToken != stale.accessToken && !hasExpired(stored))
            renewed = stored;
        else
            renewed = co_await refresh(stored);
    } catch (...) {
        // Held back instead of thrown on, so that the flag is reset and the waiting calls are
        // woken after a failure too.
        failure = std::current_exception();
    }
    m_running = false;
    // Both fields are set before the signal, because waiting calls can resume during the emit and
    // read the outcome right away.
    m_lastFailure = failure;
    Q_EMIT renewalEnded();
    if (failure)
        std::rethrow_exception(failure);
    co_return renewed;
}

// Throws before anything is sent if there is no refresh token or it belongs to another origin.
// Otherwise the reply's status and body decide between a new token, an expired sign-in and a
// failure that leaves the sign-in open.
QCoro::Task<AuthToken> SessionRenewal::refresh(AuthToken stored)
{
    const QString domain = co_await m_domainService.getDomain();
    const SignInAccount account = m_authTokenService.signInAccount();
    if (stored.refreshToken.isEmpty()) {
        log.info(QStringLiteral("refresh(): no refresh token stored"));
        throw SignInExpiredFailure();
    }
    // The refresh token is a credential of the server that issued it.
    if (account.origin.isEmpty() || account.origin != SignInAccount::originOf(domain)) {
        log.info(QStringLiteral("refresh(): not sent: the sign-in was issued by ")
                 + (account.origin.isEmpty() ? QStringLiteral("null") : account.origin) + QStringLiteral(", not by ")
                 + SignInAccount::originOf(domain));
        throw SignInExpiredFailure();
    }

    const HttpReply reply = co_await m_authApiService.sendRefreshTokenRequest(domain, stored.refreshToken);
    log.info(QStringLiteral("refresh(): status ") + QString::number(reply.status));
    if (reply.status == 200) {
        AuthToken token;
        try {
            token = tokenFromReply(reply, stored.refreshToken);
        } catch (const Failure &unreadable) {
            log.info(QStringLiteral("refresh(): unreadable answer: ") + unreadable.displayText());
            // A 200 without a usable access token ends as an expired sign-in, and nothing is
            // saved.
            throw SignInExpiredFailure();
        }
        // The new token is readable at once; the credential store may take
        // a while (or ask the user), and the call goes on meanwhile.
        Async::startDetached(m_authTokenService.saveAuthToken(token), QStringLiteral("SessionRenewal@saveAuthToken"));
        log.info(QStringLiteral("refresh(): sign-in renewed"));
        co_return token;
    }
    // Tokens are only in a 200 answer; any other body may be logged.
    log.info(QStringLiteral("refresh(): ") + reply.bodyText());
    // Parsed just to learn whether the body is a JSON object. A 503 gives ServerErrorFailure
    // whatever its body, a 404 with an HTML page UncheckedAnswerFailure, and a 400 with a JSON
    // object means that the sign-in has expired.
    bool serverAnswer = false;
    try {
        (void)Json::parseObject(reply.body);
        serverAnswer = true;
    } catch (const Failure &) {
    }
    // Not the server's own answer (a 5xx, a proxy's page): the sign-in may
    // still be good, and the call was not checked.
    if (ServerErrorFailure::isServerErrorStatus(reply.status))
        throw ServerErrorFailure(reply.status);
    if (!serverAnswer)
        throw UncheckedAnswerFailure(reply.status);
    throw SignInExpiredFailure();
}

AuthToken SessionRenewal::tokenFromReply(const HttpReply &reply, const QString &previousRefreshToken)
{
    const JsonObjectReader reader(Json::parseObject(reply.body));
    const std::optional<QString> accessToken = reader.string("access_token");
    if (!accessToken || accessToken->isEmpty())
        throw JsonDecodeFailure(QStringLiteral("Antwort des Servers enthält kein Token"));
    AuthToken token;
    token.accessToken = *accessToken;
    // Without this fallback, an answer that leaves out the refresh token would store an empty one,
    // and the next refresh() would fail.
    token.refreshToken = reader.string("refresh_token").value_or(previousRefreshToken);
    token.expiresIn = reader.integer("expires_in").value_or(-1);
    token.expirationDate = Clock::current().now().addSecs(token.expiresIn);
    return token;
}
