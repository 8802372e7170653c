#pragma once

#include <QStyledItemDelegate>

struct ScanHistoryEntry;

// Draws one scan of the history: the time, the guest's name (plain text,
// elided), a coloured label for the outcome and, under it, "rückgängig
// gemacht" or the failure text. The newest scan, while it can be undone,
// shows a "Rückgängig" button on the right; `undoButtonRect` tells where, so
// that the list can tell a press on it from a press on the row. A scan whose
// badge did not print says why on a line of its own and offers "Erneut
// drucken".
class ScanHistoryDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 80;
    static constexpr int kPrintFailureLineHeight = 24;

    explicit ScanHistoryDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QRect undoButtonRect(const QRect &row, bool canReprint = false);
    // "Erneut drucken" of a scan whose badge did not print: below the undo
    // button when the row has one.
    static QRect reprintButtonRect(const QRect &row, bool canUndo);

private:
    void paintOutcomeLine(QPainter *painter, const ScanHistoryEntry &entry, int left, int top, int right) const;
    void paintButton(QPainter *painter, const QRect &button, const QString &text, QRgb colour) const;
    // The line under a row whose badge did not print.
    void paintPrintFailure(QPainter *painter, const ScanHistoryEntry &entry, const QRect &line) const;

    QFont m_timeFont;
    QFont m_nameFont;
    QFont m_detailFont;
    QFont m_buttonFont;
};
