#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

// A desktop of its own for a test: a virtual X display of the given size
// (Xvfb) with a window manager (openbox) that frames, places and maximises
// windows as on a laptop. Both end with it.
class VirtualDesktop
{
public:
    explicit VirtualDesktop(QSize screenSize);
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop &) = delete;
    VirtualDesktop &operator=(const VirtualDesktop &) = delete;

    // The programs a desktop needs, or what is missing (for a skip).
    static QString missingPrograms();

    bool isRunning() const { return m_running; }
    QString problem() const { return m_problem; }
    // ":N", for DISPLAY.
    QString display() const { return m_display; }

private:
    static void stop(QProcess &process);

    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    bool m_running = false;
    QString m_problem;
};
