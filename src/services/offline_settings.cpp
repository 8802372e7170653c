/*
 * Reads both settings from the preferences store on every call and keeps no copy, so a setter
 * compares with what is stored, writes only a difference and then emits its signal.
 */
#include "services/offline_settings.h"

#include "platform/preferences_store.h"

namespace {
const QString kModeKey = QStringLiteral("offline_mode");
const QString kDoorEventsKey = QStringLiteral("door_events");
const QString kOff = QStringLiteral("off");
const QString kAutomatic = QStringLiteral("auto");
} // namespace

OfflineSettings &OfflineSettings::instance()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static auto *settings = new OfflineSettings;
    return *settings;
}

OfflineMode OfflineSettings::mode() const
{
    return PreferencesStore::instance().getString(kModeKey) == kAutomatic ? OfflineMode::Automatic : OfflineMode::Off;
}

void OfflineSettings::setMode(OfflineMode mode)
{
    // An unknown stored text already reads as Off, so setting Off leaves that text in place and
    // emits nothing.
    if (mode == this->mode())
        return;
    PreferencesStore::instance().setString(kModeKey, modeText(mode));
    emit modeChanged(mode);
}

QStringList OfflineSettings::doorEventIds() const
{
    // Empty parts are dropped: "12,,15" gives 12 and 15, and an absent key gives an empty list.
    return PreferencesStore::instance()
        .getString(kDoorEventsKey)
        .value_or(QString())
        .split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void OfflineSettings::setDoorEventIds(const QStringList &eventIds)
{
    // The order counts: 15,12 replaces a stored 12,15 and is announced.
    if (eventIds == doorEventIds())
        return;
    if (eventIds.isEmpty())
        PreferencesStore::instance().remove(kDoorEventsKey);
    else
        PreferencesStore::instance().setString(kDoorEventsKey, eventIds.join(QLatin1Char(',')));
    emit doorEventsChanged();
}

QString OfflineSettings::modeText(OfflineMode mode)
{
    return mode == OfflineMode::Automatic ? kAutomatic : kOff;
}
