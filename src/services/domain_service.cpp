/*
 * Chooses the base URL for server calls and judges addresses against it. A stored preference wins;
 * a missing or empty one falls back to the built-in production address. The redirect and
 * plain-http checks work on their arguments alone and touch no stored state.
 */
#include "services/domain_service.h"

#include "app_config.h"
#include "platform/preferences_store.h"

namespace {
const QString kDomainKey = QStringLiteral("current_domain");
}

DomainService::DomainService()
{
    log.init(QStringLiteral("DomainService"), QStringLiteral("initLog(): Ready to Log!"));
}

QString DomainService::productionBaseUrl()
{
    return QString::fromUtf8(AppConfig::productionBaseUrl);
}

bool DomainService::allowsPlainHttp(const QUrl &base)
{
    const QString host = base.host().toLower();
    return host == QStringLiteral("127.0.0.1") || host == QStringLiteral("::1") || host == QStringLiteral("localhost");
}

std::optional<QString> DomainService::httpsFormAfterRedirect(const QString &base, const QString &path, int status,
                                                             const QByteArray &location)
{
    if (status != 301 && status != 308)
        return std::nullopt;
    const QUrl from(base);
    const QUrl to = from.resolved(QUrl::fromEncoded(location));
    // A relative Location takes scheme and host from the base, so for an http base it stays http
    // and yields nothing.
    if (to.scheme() != QStringLiteral("https") || to.host().compare(from.host(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The base URL is what comes before the call's own path; a redirect
    // elsewhere on the host names only the host.
    QString target = to.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // A target ending in /app/api/x with the path api/x leaves /app/ as the corrected base.
    if (target.endsWith(path))
        return target.chopped(path.size());
    return to.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) + QLatin1Char('/');
}

QString DomainService::currentDomain()
{
    const std::optional<QString> stored = PreferencesStore::instance().getString(kDomainKey);
    return stored && !stored->isEmpty() ? *stored : productionBaseUrl();
}

QCoro::Task<QString> DomainService::getDomain()
{
    // The same choice as in currentDomain(), repeated because the raw stored value is logged
    // first. Change both together, or the two answers drift apart.
    const std::optional<QString> stored = PreferencesStore::instance().getString(kDomainKey);
    log.info(QStringLiteral("Local Domain: ") + Logging::orNull(stored));
    const QString domain = stored && !stored->isEmpty() ? *stored : productionBaseUrl();
    log.info(QStringLiteral("Current Domain: ") + domain);
    co_return domain;
}

QCoro::Task<> DomainService::setDomain(QString domain)
{
    log.info(QStringLiteral("Set Domain: ") + domain);
    // Skipping the empty text keeps the address stored before; it does not reset to production.
    if (!domain.isEmpty())
        PreferencesStore::instance().setString(kDomainKey, domain);
    co_return;
}
