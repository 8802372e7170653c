/*
 * Turns the token endpoint's JSON answer into an AuthToken, counting the expiry from the instant
 * the caller passes in.
 */
#include "entities/auth_token.h"

#include "entities/failure.h"
#include "platform/json.h"

AuthToken AuthToken::fromTokenReply(const QByteArray &body, const QDateTime &now)
{
    const JsonObjectReader reader(Json::parseObject(body));
    const auto accessToken = reader.string("access_token");
    const auto refreshToken = reader.string("refresh_token");
    if (!accessToken)
        throw JsonDecodeFailure(QStringLiteral("Antwort des Servers enthält kein Token"));
    AuthToken token;
    token.accessToken = *accessToken;
    // A server may issue no refresh token (the sign-in then cannot be renewed).
    token.refreshToken = refreshToken.value_or(QString());
    token.expiresIn = reader.integer("expires_in").value_or(-1);
    // Without "expires_in" the lifetime is -1, which puts the expiry one second before `now`,
    // already past.
    token.expirationDate = now.addSecs(token.expiresIn);
    return token;
}
