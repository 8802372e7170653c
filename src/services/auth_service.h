#pragma once

#include "entities/auth_token.h"
#include "logging.h"
#include "platform/http_client.h"
#include "services/auth_api_service.h"
#include "services/auth_token_service.h"
#include "services/snackbar_service.h"

#include <QCoroTask>
#include <QObject>

#include <exception>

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
    // Valid when the access token is present and the lifetime known, and
    // then either a refresh token is present (the sign-in is renewed before
    // it runs out, SessionRenewal) or the expiry lies strictly more than
    // 7200 s after now.
    bool isLoggedIn(const AuthToken &token);
    bool isLoggedIn(const AuthToken &token, qint64 nowMsSinceEpoch);
    // A sign-in that cannot last the two hours of the rule above: no refresh
    // token, and an expiry at most 7200 s ahead.
    static bool expiresTooSoon(const AuthToken &token, qint64 nowMsSinceEpoch);
    QCoro::Task<> clearAuthTokenFromLocalStorage();

    // Completes with the server's reply, or with a local reply of status 400
    // and {"error": code}; never fails. The codes: "NoInternet",
    // "InsecureConnection" (the server's certificate is not trusted),
    // "ProxyAuthenticationRequired" (a proxy on the way wants credentials),
    // "NetworkLoginRequired" (a 200 that is no JSON: a captive portal's
    // page), "SignInExpiresTooSoon" (see expiresTooSoon; nothing is stored)
    // and "UnexpectedError".
    QCoro::Task<HttpReply> authenticateWithPw(QString username, QString password, QString tfaCode);
    // Headers, status and, except for a 200 reply (it carries the tokens),
    // the body, with `password` and the client secret blanked out should a
    // server echo them.
    void printRes(const HttpReply &reply, const QString &password = {});
    // Returns at once: shows the notice, removes the stored token and then
    // announces false.
    void logOut();
    void triggerAuthEvent(bool value);

private:
    enum class LoginFailure {
        NoInternet,
        InsecureConnection,
        ProxyAuthenticationRequired,
        NetworkLoginRequired,
        SignInExpiresTooSoon,
        UnexpectedError
    };
    static HttpReply localFailureReply(LoginFailure failure);
    // The token of a 200 reply; fails when the body is not a JSON object
    // with text tokens and an integer (or absent) lifetime.
    static AuthToken tokenFromReply(const HttpReply &reply);
    // What a sign-in that got no answer to read failed of; logged.
    LoginFailure loginFailureOf(std::exception_ptr error);
    // `text` with the password and the client secret blanked out.
    static QString withoutSecrets(QString text, const QString &password);
    // The refusal's "error" and "error_description" in one log line; staff
    // see only the screen's German words for the code.
    void logRefusal(const HttpReply &reply, const QString &password);
    QCoro::Task<> logOutSteps();

    AuthApiService m_authApiService;
    AuthTokenService m_authTokenService;
    SnackbarService m_snackbarService;
    ClassLog log;
};
