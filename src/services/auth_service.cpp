#include "services/auth_service.h"

#include "platform/async.h"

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
    co_return co_await m_authApiService.sendManagerPwAuthRequest(username, password, tfaCode); // TODO(login)
}

void AuthService::printRes(const HttpReply &reply)
{
    Q_UNUSED(reply); // TODO(login)
}

void AuthService::logOut()
{
    // TODO(login)
}

void AuthService::triggerAuthEvent(bool value)
{
    log.info(QStringLiteral("AuthService@triggerAuthEvent: ") + Logging::boolText(value));
    Q_EMIT authStream().authEvent(value);
}
