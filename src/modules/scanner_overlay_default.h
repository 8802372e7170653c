#pragma once

#include "entities/scanner_settings.h"
#include "modules/scanner_overlay_panel.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class CircularProgressIndicator;
class QLabel;
class QToolButton;
class ScannerSettingsService;

// The idle panel of the check-in screen: the call to scan and the scanner
// settings in force, with a way to the settings screen. It reads the
// settings once, when it is created.
class ScannerOverlayDefault : public ScannerOverlayPanel
{
    Q_OBJECT
public:
    static constexpr int kShownHeight = 200;
    // Each line of the offline status adds this much.
    static constexpr int kOfflineLineHeight = 24;

    ScannerOverlayDefault(ScannerSettingsService &scannerSettingsService, std::function<void()> onSettingsPressed,
                          QWidget *parent = nullptr);

    const std::optional<ScannerSettings> &settings() const { return m_settings; }
    // "Einchecken  |  Zeige Gäste", or "Läd noch..." for both until loaded.
    QString modesText() const;

    static QString checkinModeName(CheckinMode mode);
    static QString escortCheckinModeName(EscortCheckinMode mode);

    // "Scanner bereit" while the field takes a scan, else the offer to tap.
    void setScannerReady(bool ready);
    // "Warte auf Server …" with a spinner instead of the scanner state.
    void setWaiting(bool waiting);
    // "Anmeldung wird gespeichert …" with a spinner instead of anything
    // else: the credential store has a job open.
    void setCredentialStoreBusy(bool busy);
    // "Prüfe Ticket …" as the title while a submitted ticket has no answer.
    void setChecking(bool checking);
    QString titleText() const;
    bool isChecking() const { return m_checking; }
    // "Im Saal: …", or nothing when empty.
    void setAttendance(const QString &text);
    // The offline mode's lines ("Offline – 3 Check-ins warten auf
    // Übertragung", "Offline-Liste: Stand 19:42"), or nothing when empty.
    void setOfflineStatus(const QString &text);
    QString offlineStatusText() const;
    // "Gedruckt: Anna Schmidt" after the last badge that printed.
    void setPrintedNote(const QString &text);
    QString printedNoteText() const;
    QString statusText() const;
    QString attendanceText() const;
    bool isWaiting() const { return m_waiting; }
    // The camera button: enabled where a camera exists, else dimmed with the
    // hint "Keine Kamera gefunden".
    void setCameraAvailable(bool available);

Q_SIGNALS:
    // The scanner state was tapped: the field is to take the next scan.
    void tapToScanPressed();
    void historyPressed();
    void cameraPressed();

private:
    QCoro::Task<> loadSettings();
    void showStatus();
    // The panel grows by its offline and print lines.
    void fitHeight();
    // A round white-on-glass icon button of the panel's top row.
    QToolButton *roundButton(const QString &objectName, const QString &icon, const QString &toolTip);

    std::optional<ScannerSettings> m_settings;
    ScannerSettingsService &m_scannerSettingsService;
    QLabel *m_title;
    QLabel *m_modes;
    QToolButton *m_settingsButton;
    QToolButton *m_historyButton;
    QToolButton *m_cameraButton;
    QToolButton *m_status;
    CircularProgressIndicator *m_spinner;
    QLabel *m_attendance;
    QLabel *m_offlineStatus;
    QLabel *m_printedNote;
    bool m_ready = true;
    bool m_waiting = false;
    bool m_storeBusy = false;
    bool m_checking = false;
};
