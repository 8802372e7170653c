/*
 * Turns the body of a successful token reply into an AuthToken with an absolute expiry.
 */
#include "entities/auth_token.h"

#include "entities/failure.h"
#include "platform/json.h"

AuthToken AuthToken::fromTokenReply(const QByteArray &body, const QDateTime &now)
{
    const JsonObjectReader reader(Json::parseObject(body));
    const auto accessToken = reader.string("access_token");
    const auto refreshToken = reader.string("refresh_token");
    if (!accessToken || !refreshToken)
        throw JsonDecodeFailure(QStringLiteral("Antwort des Servers enthält kein Token"));
    AuthToken token;
    token.accessToken = *accessToken;
    token.refreshToken = *refreshToken;
    token.expiresIn = reader.integer("expires_in").value_or(-1);
    // A lifetime of 3600 at 12:00:00 expires at 13:00:00; an absent one counts as -1 and is
    // already over by a second.
    token.expirationDate = now.addSecs(token.expiresIn);
    return token;
}
