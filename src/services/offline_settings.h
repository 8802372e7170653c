#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Whether the door admits guests from its local guest list when the server
// cannot be reached: never (the default), or whenever the connection fails.
enum class OfflineMode { Off, Automatic };

// The offline settings in the preferences store: "offline_mode" ("off" or
// "auto") and "door_events", the ids of the events this door admits,
// separated by ","; absent or empty means the events that are running. Announces
// each change, so that the door starts or stops keeping its list at once.
class OfflineSettings : public QObject
{
    Q_OBJECT
public:
    static OfflineSettings &instance();

    // An unknown stored text counts as "off".
    OfflineMode mode() const;
    void setMode(OfflineMode mode);
    bool isAutomatic() const { return mode() == OfflineMode::Automatic; }

    QStringList doorEventIds() const;
    void setDoorEventIds(const QStringList &eventIds);
    static QString modeText(OfflineMode mode);

Q_SIGNALS:
    void modeChanged(OfflineMode mode);
    void doorEventsChanged();

private:
    OfflineSettings() = default;
};
