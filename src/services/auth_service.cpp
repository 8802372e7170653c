/*
 * Signs the user in and out and tells the app about it through one process-wide event stream. A
 * sign-in sends the password request, checks the answer and the token's lifetime, and only then
 * stores the account and token, keeps the server address for the shift and emits the event.
 * Problems found on this side are turned into replies shaped like a server refusal, so the caller
 * handles a single result type. A logout deletes the token first and then emits its event, even if
 * the deletion failed.
 */
#include "services/auth_service.h"

#include "app_config.h"
#include "entities/failure.h"
#include "entities/sign_in_account.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "services/bearer_api.h"

namespace {

// A sign-in without a refresh token must last a shift's two hours.
constexpr qint64 kShortestSignInMs = 7200LL * 1000;

} // namespace

// Created at first use and never deleted, so it stays valid while static objects are being
// destroyed at exit.
AuthEventStream &AuthEventStream::instance()
{
    static auto *stream = new AuthEventStream;
    return *stream;
}

AuthService::AuthService()
{
    log.init(QStringLiteral("AuthService"), QStringLiteral("initLog(): Ready to Log!"));
}

AuthEventStream &AuthService::authStream()
{
    return AuthEventStream::instance();
}

QCoro::Task<AuthToken> AuthService::getAuthTokenFromLocalStorage()
{
    log.info(QStringLiteral("AuthService@getAuthTokenFromLocalStorage"));
    co_return co_await m_authTokenService.getAuthToken();
}

bool AuthService::isLoggedIn(const AuthToken &token)
{
    return isLoggedIn(token, Clock::current().now().toMSecsSinceEpoch());
}

// An access token past its date still counts as signed in when there is a refresh token, because
// expiresTooSoon applies only without one. An expiresIn of -1 counts as not signed in, whatever
// else the token holds.
bool AuthService::isLoggedIn(const AuthToken &token, qint64 nowMsSinceEpoch)
{
    log.info(QStringLiteral("ExpiresIn: ") + QString::number(token.expiresIn));
    log.info(QStringLiteral("Current Date: ") + QString::number(nowMsSinceEpoch));
    if (token.accessToken.isEmpty() || token.expiresIn == -1)
        return false;
    return !expiresTooSoon(token, nowMsSinceEpoch);
}

// The limit itself is too soon: at 10:00 a token without a refresh token that expires at 12:00 is
// refused, and one that expires a millisecond later passes.
bool AuthService::expiresTooSoon(const AuthToken &token, qint64 nowMsSinceEpoch)
{
    return token.refreshToken.isEmpty() && token.expiresIn != -1
        && token.expirationDate.toMSecsSinceEpoch() <= nowMsSinceEpoch + kShortestSignInMs;
}

QCoro::Task<> AuthService::clearAuthTokenFromLocalStorage()
{
    log.info(QStringLiteral("Deleting Auth Token..."));
    co_await m_authTokenService.clearAuthToken();
}

// Returns the server's own reply for a success or a refusal, and a made-up one with status 400 for
// a failure found here. Exceptions from the request or the decoding are caught and mapped to such
// a reply. Only a reply that passes every check reaches the storing steps at the end.
QCoro::Task<HttpReply> AuthService::authenticateWithPw(QString username, QString password, QString tfaCode)
{
    HttpReply reply;
    AuthToken token;
    std::optional<LoginFailure> failure;
    // A sign-in begins a shift: the address is read anew. The server the
    // request goes to (read here in the same turn as the request reads it)
    // is the origin that issues the tokens, and the address the door keeps
    // for its shift.
    DomainService::endShift();
    const QString domain = DomainService::currentDomain();
    const QString origin = SignInAccount::originOf(domain);
    try {
        reply = co_await m_authApiService.sendManagerPwAuthRequest(username, password, tfaCode);
        // The password is handed along only so that it can be blotted out, should the server echo
        // it in its answer.
        printRes(reply, password);
        if (reply.status != 200) {
            logRefusal(reply, password);
            co_return reply;
        }
        // Checked before decoding, so that a login page is reported as NetworkLoginRequired and
        // not as an unexpected error.
        if (!BearerApi::isJsonBody(reply.body)) {
            // No token endpoint answers a page: a captive portal took the
            // request.
            log.error(QStringLiteral("Error: Failed to Authenticate with Pw!"));
            log.info(QStringLiteral("The token answer is no JSON (a network login page?): ")
                     + QString::fromLatin1(reply.header("content-type")));
            co_return localFailureReply(LoginFailure::NetworkLoginRequired);
        }
        token = tokenFromReply(reply);
        // Checked before anything is saved, so a sign-in that is too short leaves no token behind
        // to be found at the next start.
        if (expiresTooSoon(token, Clock::current().now().toMSecsSinceEpoch())) {
            log.error(QStringLiteral("Error: Failed to Authenticate with Pw!"));
            log.info(QStringLiteral("Not signed in: the sign-in expires in %1 s and has no refresh token")
                         .arg(token.expiresIn));
            co_return localFailureReply(LoginFailure::SignInExpiresTooSoon);
        }
    } catch (...) {
        failure = loginFailureOf(std::current_exception());
    }
    if (failure)
        co_return localFailureReply(*failure);

    // This method stores nothing before this point, so a failed attempt does not overwrite the
    // saved account or token. The origin comes from the address read before the request, not from
    // one that may have changed while it ran.
    m_authTokenService.saveSignInAccount({username, origin});
    DomainService::keepForShift(domain);
    // saveAuthToken updates the stores' in-memory view before it first
    // suspends, so listeners of the true event below read the new token.
    Async::startDetached(m_authTokenService.saveAuthToken(token), QStringLiteral("AuthService@saveAuthToken"));
    Async::startDetached(m_snackbarService.showSnackBar(QStringLiteral("Erfolgreich eingelogt.")),
                         QStringLiteral("AuthService@authenticateWithPw notice"));
    triggerAuthEvent(true);
    co_return reply;
}

// Rethrows the error to sort it by type. The first matching handler decides, so a handler for a
// derived type must stand above that of its base. The last one takes everything else, decoding
// errors included.
AuthService::LoginFailure AuthService::loginFailureOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ConnectionFailure &failure) {
        log.error(QStringLiteral("Error: Failed to Connect with Auth Server!"), failure.displayText());
        return LoginFailure::NoInternet;
    } catch (const TlsFailure &failure) {
        log.error(QStringLiteral("Error: Failed to Connect with Auth Server!"), failure.detail());
        return LoginFailure::InsecureConnection;
    } catch (const TransportFailure &failure) {
        log.error(QStringLiteral("Error: Failed to Authenticate with Pw!"), failure.detail());
        // The proxy's 407 to the tunnel of an https address: no HTTP status.
        return failure.networkError() == QNetworkReply::ProxyAuthenticationRequiredError
            ? LoginFailure::ProxyAuthenticationRequired
            : LoginFailure::UnexpectedError;
    } catch (...) {
        log.error(QStringLiteral("Error: Failed to Authenticate with Pw!"), failureDisplayText(std::current_exception()));
        return LoginFailure::UnexpectedError;
    }
}

AuthToken AuthService::tokenFromReply(const HttpReply &reply)
{
    return AuthToken::fromTokenReply(reply.body, Clock::current().now());
}

// NoInternet, for example, gives status 400 with the body {"error":"NoInternet"}. The code is
// inserted without escaping, so it must stay free of quotes and backslashes.
HttpReply AuthService::localFailureReply(LoginFailure failure)
{
    // Also the result for an enumerator that the switch does not list.
    const char *code = "UnexpectedError";
    switch (failure) {
    case LoginFailure::NoInternet:
        code = "NoInternet";
        break;
    case LoginFailure::InsecureConnection:
        code = "InsecureConnection";
        break;
    case LoginFailure::ProxyAuthenticationRequired:
        code = "ProxyAuthenticationRequired";
        break;
    case LoginFailure::NetworkLoginRequired:
        code = "NetworkLoginRequired";
        break;
    case LoginFailure::SignInExpiresTooSoon:
        code = "SignInExpiresTooSoon";
        break;
    case LoginFailure::UnexpectedError:
        break;
    }
    HttpReply reply;
    reply.status = 400;
    reply.body = QByteArrayLiteral(R"({"error":")") + code + QByteArrayLiteral(R"("})");
    return reply;
}

void AuthService::printRes(const HttpReply &reply, const QString &password)
{
    log.info(QStringLiteral("Headers: ") + reply.headersText());
    log.info(QStringLiteral("Status: ") + QString::number(reply.status));
    // The body of a 200 holds the tokens themselves, so it is kept out of the log.
    if (reply.status != 200)
        log.info(QStringLiteral("Body: ") + withoutSecrets(reply.bodyText(), password));
}

QString AuthService::withoutSecrets(QString text, const QString &password)
{
    for (const QString &secret : {password, QString::fromUtf8(AppConfig::oauthClientSecret)}) {
        // Replacing an empty string would insert the marker between all characters, so an empty
        // secret is skipped.
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("<redacted>"));
    }
    return text;
}

// Adds a readable line when the refusal is the service's JSON: the error "invalid_grant" with the
// description "Bad credentials" is logged as "Login refused: invalid_grant (Bad credentials)".
// With only a description, the error reads "null".
void AuthService::logRefusal(const HttpReply &reply, const QString &password)
{
    try {
        const JsonObjectReader reader(Json::parseObject(reply.body));
        const std::optional<QString> error = reader.string("error");
        const std::optional<QString> description = reader.string("error_description");
        if (!error && !description)
            return;
        log.info(withoutSecrets(QStringLiteral("Login refused: ") + error.value_or(QStringLiteral("null"))
                                    + (description ? QStringLiteral(" (") + *description + u')' : QString()),
                                password));
    } catch (const Failure &) {
        // Not the service's JSON (or members of other types): the body line says it all.
    }
}

// Returns without waiting for the logout to finish; callers learn of its end from the false event.
void AuthService::logOut()
{
    Async::startDetached(logOutSteps(), QStringLiteral("AuthService@logOut"));
}

QCoro::Task<> AuthService::logOutSteps()
{
    // Detached, so the notice does not hold up the deletion of the token.
    Async::startDetached(m_snackbarService.showSnackBar(QStringLiteral("Erfolgreich ausgelogt.")),
                         QStringLiteral("AuthService@logOut notice"));
    // The token goes before anyone hears of the logout, so no listener (and
    // no restart in between) can still find it.
    try {
        co_await clearAuthTokenFromLocalStorage();
    } catch (...) {
        // Not a sign-in failure: the logout goes on.
        log.info(QStringLiteral("Error: Failed to delete Auth Token!"));
    }
    triggerAuthEvent(false);
}

void AuthService::triggerAuthEvent(bool value)
{
    log.info(QStringLiteral("AuthService@triggerAuthEvent: ") + Logging::boolText(value));
    // The stream is shared, so listeners hear the event whichever AuthService object triggers it.
    // Directly connected slots run inside this call, before the sign-in or logout completes.
    Q_EMIT authStream().authEvent(value);
}
