// The token endpoint and the account endpoints.
#include "form_codec.h"
#include "routes.h"

using namespace Qt::StringLiterals;

namespace Routes {

// The decoded credentials are compared as one text, id, colon and secret, so nothing is split and
// a colon inside the secret needs no special case. A missing header reads as empty and fails the
// prefix test.
static bool clientAuthorized(const RouteContext &context)
{
    const QByteArray header = context.request.header("authorization").trimmed();
    if (!header.startsWith("Basic ") && !header.startsWith("basic "))
        return false;
    // Without this option Qt skips characters outside the Base64 alphabet and decodes the rest;
    // with it, malformed input yields no value and the client is refused.
    const auto decoded = QByteArray::fromBase64Encoding(header.mid(6).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QString credentials = QString::fromUtf8(*decoded);
    return credentials == context.clientId + QLatin1Char(':') + context.clientSecret;
}

// The sign-in's lifetime as the endpoint announces it; the token itself
// works a second longer, so that a client that counts from the answer never
// sends one the server already takes for expired.
static DemoResponse tokenReply(const TokenIssuer &tokens, const TokenIssuer::Issued &issued)
{
    // The callers issue the token for one second more than is announced: with the default of
    // 43199, issue gets 43200, and subtracting 1 here gives 43199 again.
    QJsonObject body {
        {"access_token"_L1, issued.accessToken},
        {"token_type"_L1, u"bearer"_s},
        {"expires_in"_L1, issued.lifetimeSeconds - 1},
        {"scope"_L1, u"app"_s},
    };
    if (tokens.issuesRefreshTokens())
        body.insert("refresh_token"_L1, issued.refreshToken);
    return DemoResponse::json(200, body);
}

// Each refresh token works once and gives a new one (rotation).
static DemoResponse refreshGrant(RouteContext &context, const QList<QPair<QString, QString>> &fields)
{
    QString refreshToken;
    FormCodec::value(fields, u"refresh_token"_s, &refreshToken);
    const std::optional<TokenIssuer::Issued> issued =
        context.tokens.refresh(refreshToken, context.tokens.signInLifetime() + 1);
    if (!issued)
        return DemoResponse::oauthError(400, u"invalid_grant"_s, u"Invalid refresh token"_s);
    return tokenReply(context.tokens, *issued);
}

// On the password path the first check that fails decides the answer: client, grant type, scope,
// address, password, second factor. No token is issued before the last one has passed.
DemoResponse token(RouteContext &context)
{
    if (!clientAuthorized(context))
        return DemoResponse::oauthError(401, u"invalid_client"_s, u"Bad client credentials"_s);

    const auto fields = FormCodec::decode(context.request.body);
    QString grantType, scope, username, password, tfaCode;
    FormCodec::value(fields, u"grant_type"_s, &grantType);
    // Branches off before the other fields are read, so a refresh needs neither scope nor user
    // data.
    if (grantType == "refresh_token"_L1)
        return refreshGrant(context, fields);
    FormCodec::value(fields, u"scope"_s, &scope);
    FormCodec::value(fields, u"username"_s, &username);
    FormCodec::value(fields, u"password"_s, &password);
    FormCodec::value(fields, u"tfaCode"_s, &tfaCode);

    if (grantType != "password"_L1)
        return DemoResponse::oauthError(400, u"unsupported_grant_type"_s,
                                        u"Unsupported grant type: %1"_s.arg(grantType));
    if (scope != "app"_L1)
        return DemoResponse::oauthError(400, u"invalid_scope"_s, u"Invalid scope: %1"_s.arg(scope));

    DemoUser *user = context.state.userByEmail(username);
    if (!user)
        return DemoResponse::oauthError(401, u"unauthorized"_s, u"Unbekannte E-Mail-Adresse."_s);
    if (user->password != password)
        return DemoResponse::oauthError(400, u"invalid_grant"_s, u"Bad credentials"_s);
    // Reached only with the right password. An account without a code ignores whatever was sent. A
    // missing and a wrong code share the error tfa_required and differ only in the description.
    if (!user->tfaCode.isEmpty() && tfaCode.trimmed() != user->tfaCode)
        return DemoResponse::oauthError(400, u"tfa_required"_s,
                                        tfaCode.isEmpty() ? u"Two-factor code required"_s
                                                          : u"Invalid two-factor code"_s);

    return tokenReply(context.tokens, context.tokens.issue(user->email, context.tokens.signInLifetime() + 1));
}

// Dereferences the user without a check, as the two handlers below do, so all three belong on
// Bearer routes, where the user is set.
DemoResponse userDetails(RouteContext &context)
{
    return DemoResponse::json(200, context.state.userInfoJson(*context.user));
}

DemoResponse accounts(RouteContext &context)
{
    QJsonArray list;
    // An id without an account in the state is skipped, so the list may come out shorter or empty.
    for (const QString &id : context.user->accountIds) {
        if (const DemoAccount *account = context.state.account(id))
            list.append(context.state.accountJson(*account, *context.user));
    }
    return DemoResponse::json(200, list);
}

DemoResponse selectAccount(RouteContext &context)
{
    const QString id = context.args.value(0);
    const DemoAccount *account = context.state.account(id);
    // An unknown account and one the user does not belong to get the same 403.
    if (!account || !context.user->accountIds.contains(id))
        return DemoResponse::apiError(403, u"FORBIDDEN"_s, u"Sie haben keinen Zugriff auf diesen Account."_s);
    context.user->currentAccountId = id;
    return DemoResponse::json(200, context.state.accountJson(*account, *context.user));
}

} // namespace Routes
