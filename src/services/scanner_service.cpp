#include "services/scanner_service.h"

#include "locator.h"

ScannerService::ScannerService()
    : m_scannerSettingsService(locate<ScannerSettingsService>())
    , m_scannerInputService(locate<ScannerInputService>())
    , m_checkInService(locate<CheckInService>())
    , m_navigationService(locate<NavigationService>())
{
    log.init(QStringLiteral("ScannerService"), QStringLiteral("initLog(): Ready to Log!"));
}
