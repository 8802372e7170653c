#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The sign-in token as stored. Empty texts, lifetime -1 and the instant one
// millisecond before the epoch stand for "nothing stored".
struct AuthToken
{
    QString accessToken;
    QString refreshToken;
    qint64 expiresIn = -1;
    QDateTime expirationDate = QDateTime::fromMSecsSinceEpoch(-1);

    bool operator==(const AuthToken &other) const = default;

    // Reads the token endpoint's answer of a successful sign-in: the access
    // token must be a text, the refresh token a text or absent (empty then),
    // "expires_in" an integer (-1 when absent); the expiry is
    // `now` plus the lifetime. Fails with JsonDecodeFailure or
    // TypeMismatchFailure.
    static AuthToken fromTokenReply(const QByteArray &body, const QDateTime &now);
};
