#pragma once

#include "entities/auth_token.h"
#include "logging.h"
#include "platform/http_client.h"
#include "services/auth_api_service.h"
#include "services/auth_token_service.h"
#include "services/snackbar_service.h"

#include <QCoroTask>
#include <QObject>

// The process-wide auth event stream: true after a successful login (the
// token is already readable), false after a logout. Listeners connect with
// Qt::QueuedConnection, so a value arrives after the announcing code has
// returned; nothing is replayed.
class AuthEventStream : public QObject
{
    Q_OBJECT
public:
    static AuthEventStream &instance();

Q_SIGNALS:
    void authEvent(bool loggedIn);
};

// Password login, logout, the auth event stream and the validity of the
// stored token.
class AuthService
{
public:
    AuthService();

    static AuthEventStream &authStream();

    QCoro::Task<AuthToken> getAuthTokenFromLocalStorage();
    // Valid when both tokens are present, the lifetime is known and the
    // expiry lies strictly more than 7200 s after now.
    bool isLoggedIn(const AuthToken &token);
    bool isLoggedIn(const AuthToken &token, qint64 nowMsSinceEpoch);
    QCoro::Task<> clearAuthTokenFromLocalStorage();

    // Completes with the server's reply, or with a local reply of status 400
    // and {"error": "NoInternet" | "InsecureConnection" | "UnexpectedError"}
    // (InsecureConnection: the server's certificate is not trusted); never
    // fails.
    QCoro::Task<HttpReply> authenticateWithPw(QString username, QString password, QString tfaCode);
    // Headers, status and, except for a 200 reply (it carries the tokens),
    // the body.
    void printRes(const HttpReply &reply);
    // Returns at once: shows the notice, removes the stored token and then
    // announces false.
    void logOut();
    void triggerAuthEvent(bool value);

private:
    enum class LoginFailure { NoInternet, InsecureConnection, UnexpectedError };
    static HttpReply localFailureReply(LoginFailure failure);
    // The token of a 200 reply; fails when the body is not a JSON object
    // with text tokens and an integer (or absent) lifetime.
    static AuthToken tokenFromReply(const HttpReply &reply);
    QCoro::Task<> logOutSteps();

    AuthApiService m_authApiService;
    AuthTokenService m_authTokenService;
    SnackbarService m_snackbarService;
    ClassLog log;
};
