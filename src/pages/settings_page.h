#pragma once

#include "logging.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class CheckRow;
class CustomSelect;
class NavigationService;
class OfflineDoor;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ScannerSettingsService;
struct ScannerSettings;
class PrintQueue;
struct SelectItem;

// The scanner settings screen ("/settings"): five dropdowns, each stored
// the moment it changes, and while the offline mode is on, the events this
// door admits from its local guest list. Its round close button leads to a
// fresh check-in screen.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);

    void initDropDowns();
    void loadSelectedOptions();
    void showSelectedOptions(const ScannerSettings &settings);
    void onSelect1Changed(const QString &value);
    void onSelect2Changed(const QString &value);
    void onSelect3Changed(const QString &value);
    // "on" or "off".
    void onSoundChanged(const QString &value);
    // "off" or "auto".
    void onOfflineModeChanged(const QString &value);
    // A check box of the door's events was tapped.
    void onDoorEventClicked();
    void saveCurrentScannerSettings();
    void onPressBackButton();

    QString selectedCheckinMode() const { return m_selectedCheckinMode; }
    QString selectedEscortCheckinMode() const { return m_selectedEscortCheckinMode; }
    QString selectedPrintMode() const { return m_selectedPrintMode; }
    QString selectedSound() const { return m_selectedSound; }
    QString selectedOfflineMode() const { return m_selectedOfflineMode; }
    // The five dropdowns once the settings are read; empty before.
    QList<CustomSelect *> selects() const { return m_selects; }
    // The rows of "Events an diesem Eingang", one per event of the local
    // list, in its order.
    QList<CheckRow *> doorEventRows() const { return m_doorEventRows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void redisplay();
    QWidget *buildDoorEventsSection();
    // Follows the mode, the local list and the stored choice.
    void showDoorEvents();
    QWidget *buildBadgePrinterSection();
    void showBadgePrinter();
    QCoro::Task<> onChangePrinterPressed();
    // The last checked event cannot be unchecked: a door admits something.
    void lockLastCheckedEvent();
    void placeCloseButton();

    ScannerSettingsService &m_scannerSettingsService;
    NavigationService &m_navigationService;
    OfflineDoor &m_offlineDoor;
    QString m_selectedCheckinMode;
    QString m_selectedEscortCheckinMode;
    QString m_selectedPrintMode;
    QString m_selectedSound;
    QString m_selectedOfflineMode;
    QList<SelectItem> m_checkinModeItems;
    QList<SelectItem> m_escortCheckinModeItems;
    QList<SelectItem> m_printModeItems;
    QList<SelectItem> m_offlineModeItems;

    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    QList<CustomSelect *> m_selects;
    QWidget *m_doorEvents = nullptr;
    QVBoxLayout *m_doorEventRowsLayout = nullptr;
    QLabel *m_doorEventsPending = nullptr;
    CheckRow *m_runningEventsRow = nullptr;
    QList<CheckRow *> m_doorEventRows;
    // The event id of each row.
    QStringList m_doorEventIds;
    QAbstractButton *m_closeButton;
    PrintQueue &m_printQueue;
    QLabel *m_badgePrinter = nullptr;
    QAbstractButton *m_changePrinterButton = nullptr;
    ClassLog log;
};
