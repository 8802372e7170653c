#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// Access and refresh tokens of the stand-in server, in memory only.
class TokenIssuer
{
public:
    struct Issued
    {
        QString accessToken;
        QString refreshToken;
        qint64 lifetimeSeconds = 0;
    };

    Issued issue(const QString &email, qint64 lifetimeSeconds);
    // The OAuth refresh grant: new tokens for a refresh token issued before,
    // which is used up by it. Nothing for an unknown, used or revoked one.
    std::optional<Issued> refresh(const QString &refreshToken, qint64 lifetimeSeconds);
    // The e-mail address the token was issued to, or empty when the token is
    // unknown, expired or revoked.
    QString emailFor(const QString &accessToken) const;
    void expireAll();
    // Every refresh token issued so far is refused from now on.
    void revokeRefreshTokens();
    void clear();

private:
    struct Entry
    {
        QString email;
        QDateTime expiry;
    };
    QHash<QString, Entry> m_tokens;
    // Refresh token -> e-mail address.
    QHash<QString, QString> m_refreshTokens;
};
