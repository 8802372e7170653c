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

QString DomainService::currentDomain()
{
    const std::optional<QString> stored = PreferencesStore::instance().getString(kDomainKey);
    return stored && !stored->isEmpty() ? *stored : productionBaseUrl();
}

QCoro::Task<QString> DomainService::getDomain()
{
    const std::optional<QString> stored = PreferencesStore::instance().getString(kDomainKey);
    log.info(QStringLiteral("Local Domain: ") + Logging::orNull(stored));
    const QString domain = stored && !stored->isEmpty() ? *stored : productionBaseUrl();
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
