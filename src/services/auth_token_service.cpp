#include "services/auth_token_service.h"

#include "platform/async.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"

namespace {
const QString kAccessToken = QStringLiteral("access_token");
const QString kRefreshToken = QStringLiteral("refresh_token");
const QString kExpiresIn = QStringLiteral("expires_in");
const QString kExpirationDate = QStringLiteral("expiration_date");
} // namespace

AuthTokenService::AuthTokenService()
{
    log.init(QStringLiteral("AuthTokenService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<AuthToken> AuthTokenService::getAuthToken()
{
    log.info(QStringLiteral("run AuthTokenService.getAuthToken()"));
    auto &secrets = SecretStore::instance();
    auto &preferences = PreferencesStore::instance();
    AuthToken token;
    token.accessToken = (co_await secrets.read(kAccessToken)).value_or(QString());
    token.refreshToken = (co_await secrets.read(kRefreshToken)).value_or(QString());
    token.expiresIn = preferences.getInt(kExpiresIn).value_or(-1);
    token.expirationDate = QDateTime::fromMSecsSinceEpoch(preferences.getInt(kExpirationDate).value_or(-1));
    co_return token;
}

QCoro::Task<> AuthTokenService::saveAuthToken(AuthToken token)
{
    auto &secrets = SecretStore::instance();
    auto access = secrets.write(kAccessToken, token.accessToken);
    auto refresh = secrets.write(kRefreshToken, token.refreshToken);
    auto &preferences = PreferencesStore::instance();
    preferences.setInt(kExpiresIn, token.expiresIn);
    preferences.setInt(kExpirationDate, token.expirationDate.toMSecsSinceEpoch());
    co_await std::move(access);
    co_await std::move(refresh);
}

QCoro::Task<> AuthTokenService::clearAuthToken()
{
    auto &secrets = SecretStore::instance();
    co_await secrets.remove(kAccessToken);
    co_await secrets.remove(kRefreshToken);
    auto &preferences = PreferencesStore::instance();
    preferences.remove(kExpiresIn);
    preferences.remove(kExpirationDate);
}
