/*
 * Maps the scanner settings to four entries of the preferences store and back. The three reading
 * methods share read(), where they differ only in whether they log, so they fall back and fail
 * alike. The modes are stored as the texts that toText gives and parsed again by the matching
 * ...FromText functions, so both directions must agree on the names.
 */
#include "services/scanner_settings_service.h"

#include "platform/preferences_store.h"

namespace {
const QString kCheckinModeKey = QStringLiteral("scanner_checkin_mode");
const QString kEscortCheckinModeKey = QStringLiteral("scanner_escort_checkin_mode");
const QString kPrintModeKey = QStringLiteral("scanner_print_mode");
// Kept apart from the three modes: absent means on, and it is read whatever
// the modes hold.
const QString kSoundKey = QStringLiteral("scanner_sound");

bool presentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}
} // namespace

ScannerSettingsService::ScannerSettingsService()
{
    log.init(QStringLiteral("ScannerSettingsService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<ScannerSettings> ScannerSettingsService::getScannerSettings()
{
    co_return readScannerSettings();
}

ScannerSettings ScannerSettingsService::readScannerSettings()
{
    return read(true);
}

ScannerSettings ScannerSettingsService::peekScannerSettings()
{
    return read(false);
}

ScannerSettings ScannerSettingsService::read(bool logged)
{
    auto &store = PreferencesStore::instance();
    const auto checkinText = store.getString(kCheckinModeKey);
    const auto escortText = store.getString(kEscortCheckinModeKey);
    const auto printText = store.getString(kPrintModeKey);
    if (logged) {
        log.info(QStringLiteral("LocalScannerCheckinMode: ") + Logging::orNull(checkinText));
        log.info(QStringLiteral("LocalScannerEscortCheckinMode: ") + Logging::orNull(escortText));
        log.info(QStringLiteral("LocalScannerPrintMode: ") + Logging::orNull(printText));
    }

    ScannerSettings settings = ScannerSettings::defaults();
    // The modes count only as a set: with check-in and escort stored but print missing or empty,
    // all three keep their defaults. Parsing happens only inside this branch, so a text that names
    // no mode goes unnoticed while one of the other two is absent.
    if (presentAndNotEmpty(checkinText) && presentAndNotEmpty(escortText) && presentAndNotEmpty(printText)) {
        settings.checkinMode = checkinModeFromText(*checkinText);
        settings.escortCheckinMode = escortCheckinModeFromText(*escortText);
        settings.printMode = printModeFromText(*printText);
    }
    // Stored as a number: absent gives 1 and so true, and any value but 0 counts as on.
    settings.soundEnabled = store.getInt(kSoundKey).value_or(1) != 0;
    if (logged) {
        log.info(QStringLiteral("Current ScannerSettings: ") + toText(settings.checkinMode) + QStringLiteral(" - ")
                 + toText(settings.escortCheckinMode));
    }
    return settings;
}

QCoro::Task<> ScannerSettingsService::setScannerSettings(ScannerSettings settings)
{
    log.info(QStringLiteral("Save ScannerSettings: ") + toText(settings.checkinMode) + QStringLiteral(" - ")
             + toText(settings.escortCheckinMode) + QStringLiteral(" - ") + toText(settings.printMode));
    auto &store = PreferencesStore::instance();
    store.setString(kCheckinModeKey, toText(settings.checkinMode));
    store.setString(kEscortCheckinModeKey, toText(settings.escortCheckinMode));
    store.setString(kPrintModeKey, toText(settings.printMode));
    store.setInt(kSoundKey, settings.soundEnabled ? 1 : 0);
    co_return;
}
