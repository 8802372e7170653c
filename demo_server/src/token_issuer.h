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
    // What the token endpoint hands out at a sign-in and a refresh: tokens
    // of this lifetime in seconds (the answer's "expires_in"; 43199 unless
    // told), and a refresh token or none.
    void setSignInLifetime(qint64 seconds) { m_signInLifetime = seconds; }
    qint64 signInLifetime() const { return m_signInLifetime; }
    void setIssuesRefreshTokens(bool issues) { m_issuesRefreshTokens = issues; }
    bool issuesRefreshTokens() const { return m_issuesRefreshTokens; }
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
    qint64 m_signInLifetime = 43199;
    bool m_issuesRefreshTokens = true;
};
