/*
 * Decides which base URL is used, from three sources in this order: the address kept for the
 * shift, the stored preference, the built-in production address. The kept address is a single
 * value in memory that the static methods set and clear, while the preference lives in the store.
 * setDomain writes only the preference, so a new address chosen during a shift counts from
 * endShift on.
 */
#include "services/domain_service.h"

#include "app_config.h"
#include "platform/preferences_store.h"

namespace {
const QString kDomainKey = QStringLiteral("current_domain");

// Built at first use and returned by reference, so callers set and clear the one shared value
// through it.
std::optional<QString> &keptForShift()
{
    static std::optional<QString> domain;
    return domain;
}

// An empty stored address counts as a missing one.
QString storedOrProduction(const std::optional<QString> &stored)
{
    return stored && !stored->isEmpty() ? *stored : DomainService::productionBaseUrl();
}
} // namespace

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
    // A relative Location is completed from the base, so it keeps the base's scheme and fails the
    // https test below when that is http.
    const QUrl to = from.resolved(QUrl::fromEncoded(location));
    if (to.scheme() != QStringLiteral("https") || to.host().compare(from.host(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The base URL is what comes before the call's own path; a redirect
    // elsewhere on the host names only the host.
    QString target = to.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (target.endsWith(path))
        return target.chopped(path.size());
    return to.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) + QLatin1Char('/');
}

QString DomainService::currentDomain()
{
    if (keptForShift())
        return *keptForShift();
    return storedOrProduction(PreferencesStore::instance().getString(kDomainKey));
}

void DomainService::keepForShift(const QString &domain)
{
    keptForShift() = domain;
}

void DomainService::endShift()
{
    keptForShift().reset();
}

std::optional<QString> DomainService::shiftDomain()
{
    return keptForShift();
}

QCoro::Task<QString> DomainService::getDomain()
{
    const std::optional<QString> stored = PreferencesStore::instance().getString(kDomainKey);
    log.info(QStringLiteral("Local Domain: ") + Logging::orNull(stored));
    const QString domain = keptForShift() ? *keptForShift() : storedOrProduction(stored);
    log.info(QStringLiteral("Current Domain: ") + domain);
    co_return domain;
}

QCoro::Task<> DomainService::setDomain(QString domain)
{
    log.info(QStringLiteral("Set Domain: ") + domain);
    if (!domain.isEmpty())
        PreferencesStore::instance().setString(kDomainKey, domain);
    co_return;
}
