/*
 * Checks six spellings of the proxy variables one by one and turns each address with the scheme
 * https into a log line.
 */
#include "platform/proxy_environment.h"

#include <QUrl>

namespace ProxyEnvironment {

QStringList unusedSettings()
{
    QStringList lines;
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        const QUrl address(qEnvironmentVariable(name));
        if (address.scheme() != QLatin1String("https"))
            continue;
        // QUrl::port() returns -1 when the address names no port; the host then stands alone,
        // without a colon.
        const QString hostAndPort =
            address.host() + (address.port() > 0 ? u':' + QString::number(address.port()) : QString());
        lines << QStringLiteral("Proxy setting not used: %1 names https://%2; a proxy is spoken to in plain HTTP, "
                                "write http://%2 (credentials as user:password@ before the host)")
                     .arg(QLatin1String(name), hostAndPort);
    }
    return lines;
}

} // namespace ProxyEnvironment
