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
    // The same read without its log lines: for the door's checks around a
    // scan, whose plan logs the settings it reads.
    ScannerSettings peekScannerSettings();
    QCoro::Task<> setScannerSettings(ScannerSettings settings);

private:
    ScannerSettings read(bool logged);

    ClassLog log;
};
