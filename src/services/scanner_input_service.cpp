#include "services/scanner_input_service.h"

ScannerInputService::ScannerInputService()
{
    log.init(QStringLiteral("ScannerInputService"), QStringLiteral("initLog(): Ready to Log!"));
}
