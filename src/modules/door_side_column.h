#pragma once

#include <QWidget>

class QLabel;
class ScanHistorySheet;

// Beside the result panel in a wide window: the shift's count ("Im Saal:
// 19 / 120") large, and its scans newest first, as the history sheet shows
// them (a tap opens a registration, "Rückgängig" and "Erneut drucken" work
// as there).
class DoorSideColumn : public QWidget
{
    Q_OBJECT
public:
    DoorSideColumn(ScanHistorySheet *history, QWidget *parent = nullptr);

    void setAttendance(const QString &text);
    QString attendance() const;
    ScanHistorySheet *history() const { return m_history; }

private:
    QLabel *m_attendance;
    ScanHistorySheet *m_history;
};
