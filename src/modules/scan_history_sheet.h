#pragma once

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QListView;
class ScanHistoryModel;

// The body of the history sheet: "Letzte Scans", the scans of this shift
// newest first, or a calm line while there are none. A press on a scan asks
// to open its registration (`entryOpened`); a press on the newest scan's
// "Rückgängig" asks to undo it (`undoRequested`); "Erneut drucken" of a scan
// whose badge did not print asks to print it again (`reprintRequested`).
// From the keyboard: Tab reaches the list, the arrows walk it, Enter opens
// a scan and Ctrl+P prints its badge again.
class ScanHistorySheet : public QWidget
{
    Q_OBJECT
public:
    explicit ScanHistorySheet(ScanHistoryModel *model, QWidget *parent = nullptr);

    QListView *listView() const { return m_list; }
    // The scans of another shift: a new sign-in replaces the old shift and
    // its model with it.
    void setModel(ScanHistoryModel *model);
    QSize sizeHint() const override;

signals:
    void entryOpened(const QString &visitorId);
    void undoRequested(quint64 entryId);
    // "Erneut drucken" of a scan whose badge did not print.
    void reprintRequested(quint64 entryId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onReleased(const QPoint &at);
    // Enter and Ctrl+P on the scan the list's cursor is on.
    bool onListKey(const QKeyEvent &key);
    void updateEmptyState();

    // Gone with its shift before setModel() brings the next one's.
    QPointer<ScanHistoryModel> m_model;
    QListView *m_list;
    QLabel *m_emptyLabel;
    // The entry under the last press, and which of its buttons the press hit.
    quint64 m_pressedEntry = 0;
    bool m_pressedOnUndo = false;
    bool m_pressedOnReprint = false;
    // Where that entry (or its undo button) was drawn at the press.
    QRect m_pressedArea;
};
