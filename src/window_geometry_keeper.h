#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

// Remembers where the user left the application window: its size and
// position go to the preferences store ("window_geometry") when it is moved,
// resized or closed, and come back at the next start.
class WindowGeometryKeeper : public QObject
{
    Q_OBJECT
public:
    static inline const QString kGeometryKey = QStringLiteral("window_geometry");

    // Restores the stored geometry onto `window` (a window that was never
    // stored keeps its own size) and from then on keeps it up to date.
    explicit WindowGeometryKeeper(QWidget *window);

    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();

    QWidget *m_window;
    // Moving a window sends a stream of events; only where it comes to rest
    // is written.
    QTimer m_saveTimer;
};
