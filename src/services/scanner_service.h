#pragma once

#include "logging.h"
#include "services/check_in_service.h"
#include "services/navigation_service.h"
#include "services/scanner_input_service.h"
#include "services/scanner_settings_service.h"

// TODO: operations of this service.
class ScannerService
{
public:
    ScannerService();

private:
    ScannerSettingsService &m_scannerSettingsService;
    ScannerInputService &m_scannerInputService;
    CheckInService &m_checkInService;
    NavigationService &m_navigationService;
    ClassLog log;
};
