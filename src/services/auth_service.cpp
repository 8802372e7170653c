#include "services/auth_service.h"

#include "entities/failure.h"
#include "entities/sign_in_account.h"
#include "platform/async.h"
#include "platform/json.h"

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
    return isLoggedIn(token, QDateTime::currentMSecsSinceEpoch());
}

bool AuthService::isLoggedIn(const AuthToken &token, qint64 nowMsSinceEpoch)
{
    log.info(QStringLiteral("ExpiresIn: ") + QString::number(token.expiresIn));
    log.info(QStringLiteral("Current Date: ") + QString::number(nowMsSinceEpoch));
    if (token.accessToken.isEmpty() || token.refreshToken.isEmpty() || token.expiresIn == -1)
        return false;
    return token.expirationDate.toMSecsSinceEpoch() > nowMsSinceEpoch + 7200LL * 1000;
}

QCoro::Task<> AuthService::clearAuthTokenFromLocalStorage()
{
    log.info(QStringLiteral("Deleting Auth Token..."));
    co_await m_authTokenService.clearAuthToken();
}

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
        printRes(reply);
        if (reply.status != 200)
            co_return reply;
        token = tokenFromReply(reply);
    } catch (const ConnectionFailure &error) {
        log.error(QStringLiteral("Error: Failed to Connect with Auth Server!"), error.displayText());
        failure = LoginFailure::NoInternet;
    } catch (const TlsFailure &error) {
        log.error(QStringLiteral("Error: Failed to Connect with Auth Server!"), error.detail());
        failure = LoginFailure::InsecureConnection;
    } catch (...) {
        log.error(QStringLiteral("Error: Failed to Authenticate with Pw!"), failureDisplayText(std::current_exception()));
        failure = LoginFailure::UnexpectedError;
    }
    if (failure)
        co_return localFailureReply(*failure);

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

AuthToken AuthService::tokenFromReply(const HttpReply &reply)
{
    return AuthToken::fromTokenReply(reply.body, QDateTime::currentDateTime());
}

HttpReply AuthService::localFailureReply(LoginFailure failure)
{
    HttpReply reply;
    reply.status = 400;
    switch (failure) {
    case LoginFailure::NoInternet:
        reply.body = QByteArrayLiteral(R"({"error":"NoInternet"})");
        break;
    case LoginFailure::InsecureConnection:
        reply.body = QByteArrayLiteral(R"({"error":"InsecureConnection"})");
        break;
    case LoginFailure::UnexpectedError:
        reply.body = QByteArrayLiteral(R"({"error":"UnexpectedError"})");
        break;
    }
    return reply;
}

void AuthService::printRes(const HttpReply &reply)
{
    log.info(QStringLiteral("Headers: ") + reply.headersText());
    log.info(QStringLiteral("Status: ") + QString::number(reply.status));
    if (reply.status != 200)
        log.info(QStringLiteral("Body: ") + reply.bodyText());
}

void AuthService::logOut()
{
    Async::startDetached(logOutSteps(), QStringLiteral("AuthService@logOut"));
}

QCoro::Task<> AuthService::logOutSteps()
{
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
    Q_EMIT authStream().authEvent(value);
}
