#pragma once

#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>

class CameraScanView;
class DoorSession;
class ScanHistoryModel;
class ScanHistorySheet;
class QWidget;

// The bottom sheets of the check-in screen: the history of the shift and
// the camera. One of each at a time; each closes itself when it has done
// its job.
class DoorSheets : public QObject
{
    Q_OBJECT
public:
    // Undos and reprints asked for in the history go to `session`.
    DoorSheets(DoorSession &session, QObject *parent);

    // "Letzte Scans" of the shift.
    void openHistory();
    void openCamera();
    // A scan came in from the scanner: the history makes way for its panel.
    void closeHistory();
    // The history as a column of the screen (a wide window), wired as the
    // sheet is.
    ScanHistorySheet *makeHistoryColumn(QWidget *parent);

    QWidget *historySheet() const;
    CameraScanView *cameraView() const { return m_cameraView; }

Q_SIGNALS:
    // A tap on a scan of the history: its registration is to open.
    void entryOpened(const QString &visitorId);
    void undoRequested(quint64 entryId);
    void reprintRequested(quint64 entryId);
    // The camera read a code; the sheet has closed.
    void scanned(const QString &text);

private:
    DoorSession &m_session;
    QPointer<ScanHistorySheet> m_historySheet;
    QList<QPointer<ScanHistorySheet>> m_historyColumns;
    QPointer<CameraScanView> m_cameraView;
};
