#pragma once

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
};
