#pragma once

#include "entities/scanner_settings.h"
#include "logging.h"

#include <QCoroTask>

// Keeps the scanner settings in the preferences store. Nothing is cached:
// every read asks the store.
class ScannerSettingsService
{
public:
    ScannerSettingsService();

    // Fails when a stored text names no member of its enumeration.
    QCoro::Task<ScannerSettings> getScannerSettings();
    // The same read, at once: for decisions that must be taken in the order
    // the scans come in.
    ScannerSettings readScannerSettings();
    QCoro::Task<> setScannerSettings(ScannerSettings settings);

private:
    ClassLog log;
};
