#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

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
    // The e-mail address the token was issued to, or empty when the token is
    // unknown, expired or revoked.
    QString emailFor(const QString &accessToken) const;
    void expireAll();
    void clear();

private:
    struct Entry
    {
        QString email;
        QDateTime expiry;
    };
    QHash<QString, Entry> m_tokens;
};
