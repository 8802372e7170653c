/*
 * Hands out pairs of random tokens and remembers in two hash tables which e-mail address each
 * belongs to. Access tokens carry an expiry that is tested on lookup, while refresh tokens stay
 * valid until used, revoked or cleared. Refreshing goes back through issue, so it yields a whole
 * new pair and leaves older access tokens alone.
 */
#include "token_issuer.h"

#include <QRandomGenerator>

static QString randomToken()
{
    // A UUID-like text, as the real service hands out.
    QString text;
    auto *random = QRandomGenerator::global();
    // Four 32-bit numbers, each padded to 8 hex digits, give the 32 digits that are cut into
    // 8-4-4-4-12 below.
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral("%1").arg(random->generate(), 8, 16, QLatin1Char('0'));
    return text.left(8) + QLatin1Char('-') + text.mid(8, 4) + QLatin1Char('-') + text.mid(12, 4)
           + QLatin1Char('-') + text.mid(16, 4) + QLatin1Char('-') + text.mid(20, 12);
}

TokenIssuer::Issued TokenIssuer::issue(const QString &email, qint64 lifetimeSeconds)
{
    Issued issued{randomToken(), randomToken(), lifetimeSeconds};
    m_tokens.insert(issued.accessToken,
                    Entry{email, QDateTime::currentDateTimeUtc().addSecs(lifetimeSeconds)});
    m_refreshTokens.insert(issued.refreshToken, email);
    return issued;
}

std::optional<TokenIssuer::Issued> TokenIssuer::refresh(const QString &refreshToken, qint64 lifetimeSeconds)
{
    // take() removes the entry, so a second try finds an empty address.
    const QString email = m_refreshTokens.take(refreshToken);
    if (email.isEmpty())
        return std::nullopt;
    return issue(email, lifetimeSeconds);
}

void TokenIssuer::revokeRefreshTokens()
{
    m_refreshTokens.clear();
}

QString TokenIssuer::emailFor(const QString &accessToken) const
{
    const auto it = m_tokens.constFind(accessToken);
    if (it == m_tokens.constEnd() || it->expiry <= QDateTime::currentDateTimeUtc())
        return {};
    return it->email;
}

void TokenIssuer::expireAll()
{
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-1);
    for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it)
        it->expiry = past;
}

void TokenIssuer::clear()
{
    m_tokens.clear();
    m_refreshTokens.clear();
}
