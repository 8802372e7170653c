/*
 * Reduces a server address to a comparable origin, and matches two sign-ins by that origin plus
 * their e-mail address.
 */
#include "entities/sign_in_account.h"

#include <QUrl>

QString SignInAccount::originOf(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host().toLower();
    if (scheme.isEmpty() || host.isEmpty())
        return {};
    // The default port written out, so that "https://a/" and "https://a:443/" agree.
    const int port = parsed.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port);
}

bool SignInAccount::isSameAs(const SignInAccount &other) const
{
    return isKnown() && other.isKnown() && origin == other.origin
        && email.trimmed().compare(other.email.trimmed(), Qt::CaseInsensitive) == 0;
}
