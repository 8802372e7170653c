#pragma once

#include "logging.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class CustomSelect;
class NavigationService;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class ScannerSettingsService;
struct SelectItem;

// The scanner settings screen ("/settings"): four dropdowns, each stored
// the moment it changes. Its round close button leads to a fresh check-in
// screen.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);

    void initDropDowns();
    QCoro::Task<> loadSelectedOptions();
    void onSelect1Changed(const QString &value);
    void onSelect2Changed(const QString &value);
    void onSelect3Changed(const QString &value);
    // "on" or "off".
    void onSoundChanged(const QString &value);
    void saveCurrentScannerSettings();
    void onPressBackButton();

    QString selectedCheckinMode() const { return m_selectedCheckinMode; }
    QString selectedEscortCheckinMode() const { return m_selectedEscortCheckinMode; }
    QString selectedPrintMode() const { return m_selectedPrintMode; }
    QString selectedSound() const { return m_selectedSound; }
    // The four dropdowns once the settings are read; empty before.
    QList<CustomSelect *> selects() const { return m_selects; }
    QAbstractButton *closeButton() const { return m_closeButton; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void redisplay();
    void placeCloseButton();

    ScannerSettingsService &m_scannerSettingsService;
    NavigationService &m_navigationService;
    QString m_selectedCheckinMode;
    QString m_selectedEscortCheckinMode;
    QString m_selectedPrintMode;
    QString m_selectedSound;
    QList<SelectItem> m_checkinModeItems;
    QList<SelectItem> m_escortCheckinModeItems;
    QList<SelectItem> m_printModeItems;

    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    QList<CustomSelect *> m_selects;
    QAbstractButton *m_closeButton;
    ClassLog log;
};
