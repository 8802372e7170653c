/*
 * Stores one sign-in in two places: both tokens as a single entry of the secret store, and the
 * lifetime, expiry, email and origin in the preferences. The expiry is written to both and links
 * them: getAuthToken hands out tokens only when the two copies agree. Saving and clearing call the
 * secret store first, change the preferences and only then await, so the preferences are up to
 * date before the first suspension.
 */
#include "services/auth_token_service.h"

#include "platform/preferences_store.h"
#include "platform/secret_store.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kExpiresIn = QStringLiteral("expires_in");
const QString kExpirationDate = QStringLiteral("expiration_date");
const QString kSignInEmail = QStringLiteral("sign_in_email");
const QString kSignInOrigin = QStringLiteral("sign_in_origin");

// The credential-store entry of one sign-in.
const QString kSignInEntry = QStringLiteral("sign_in");
// Entries of builds that kept each token on its own.
const QStringList kFormerEntries = {QStringLiteral("access_token"), QStringLiteral("refresh_token")};

struct TokenPair
{
    QString accessToken;
    QString refreshToken;
    qint64 expirationDate = -1;
};

QString encode(const TokenPair &pair)
{
    // The expiry is written as text, which keeps all 64 bits whatever precision a JSON number has.
    // decode expects text too: a plain number there reads as an empty string and is rejected.
    const QJsonObject object{{QStringLiteral("access_token"), pair.accessToken},
                             {QStringLiteral("refresh_token"), pair.refreshToken},
                             {QStringLiteral("expiration_date"), QString::number(pair.expirationDate)}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<TokenPair> decode(const QString &text)
{
    // Malformed text gives an empty object, whose missing expiry makes the conversion below fail,
    // so the entry counts as absent. A missing token alone comes back as an empty string, which
    // isLoggedIn refuses.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    bool ok = false;
    const qint64 expirationDate = object.value(QStringLiteral("expiration_date")).toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return TokenPair{object.value(QStringLiteral("access_token")).toString(),
                     object.value(QStringLiteral("refresh_token")).toString(), expirationDate};
}
} // namespace

AuthTokenService::AuthTokenService()
{
    log.init(QStringLiteral("AuthTokenService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<AuthToken> AuthTokenService::getAuthToken()
{
    log.info(QStringLiteral("run AuthTokenService.getAuthToken()"));
    auto &preferences = PreferencesStore::instance();
    AuthToken token;
    token.expiresIn = preferences.getInt(kExpiresIn).value_or(-1);
    // Kept as an optional beside the -1 fallback: a missing expiry must not match an entry that
    // itself carries -1.
    const std::optional<qint64> expirationDate = preferences.getInt(kExpirationDate);
    token.expirationDate = QDateTime::fromMSecsSinceEpoch(expirationDate.value_or(-1));

    // The preferences were read before this suspension. If another sign-in is saved meanwhile, its
    // entry carries a different expiry and its tokens are left out below.
    const std::optional<QString> entry = co_await SecretStore::instance().read(kSignInEntry);
    const std::optional<TokenPair> pair = entry ? decode(*entry) : std::nullopt;
    // Tokens whose expiry is not the stored one belong to another sign-in.
    if (pair && expirationDate && pair->expirationDate == *expirationDate) {
        token.accessToken = pair->accessToken;
        token.refreshToken = pair->refreshToken;
    }
    co_return token;
}

QCoro::Task<> AuthTokenService::saveAuthToken(AuthToken token)
{
    const qint64 expirationDate = token.expirationDate.toMSecsSinceEpoch();
    // Called here but awaited last. Awaiting at once could let a listener of the login event find
    // the new tokens beside the old expiry, which getAuthToken treats as no match.
    auto secret = SecretStore::instance().write(kSignInEntry,
                                                encode({token.accessToken, token.refreshToken, expirationDate}));
    auto &preferences = PreferencesStore::instance();
    preferences.setInt(kExpiresIn, token.expiresIn);
    preferences.setInt(kExpirationDate, expirationDate);
    co_await std::move(secret);
}

QCoro::Task<> AuthTokenService::clearAuthToken()
{
    auto &secrets = SecretStore::instance();
    // Every in-memory copy goes before the first suspension; the credential
    // store is then asked to forget each entry, one after the other.
    auto signIn = secrets.remove(kSignInEntry);
    auto &preferences = PreferencesStore::instance();
    preferences.remove(kExpiresIn);
    preferences.remove(kExpirationDate);
    // Only what is there: a sign-in of an earlier build left none.
    for (const QString &key : {kSignInEmail, kSignInOrigin}) {
        if (preferences.getString(key))
            preferences.remove(key);
    }
    // Even if this fails, the stored expiry is already gone, and without it getAuthToken hands out
    // no tokens.
    co_await std::move(signIn);
    for (const QString &former : kFormerEntries)
        co_await secrets.remove(former);
}

void AuthTokenService::saveSignInAccount(const SignInAccount &account)
{
    auto &preferences = PreferencesStore::instance();
    preferences.setString(kSignInEmail, account.email);
    preferences.setString(kSignInOrigin, account.origin);
}

SignInAccount AuthTokenService::signInAccount() const
{
    auto &preferences = PreferencesStore::instance();
    // A value that was not stored comes back as an empty string, so the caller has to test for
    // that before using the account.
    return {preferences.getString(kSignInEmail).value_or(QString()),
            preferences.getString(kSignInOrigin).value_or(QString())};
}
