#include "virtual_desktop.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

QString VirtualDesktop::missingPrograms()
{
    QStringList missing;
    for (const QString &program : {QStringLiteral("Xvfb"), QStringLiteral("openbox")}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    }
    return missing.join(QStringLiteral(", "));
}

VirtualDesktop::VirtualDesktop(QSize screenSize)
{
    if (const QString missing = missingPrograms(); !missing.isEmpty()) {
        m_problem =
            QStringLiteral("not installed: ") + missing + QStringLiteral(" (scripts/install-deps installs them)");
        return;
    }
    // Xvfb picks a free display and writes its number to standard output.
    m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("xvfb.log")));
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height())});
    const QDeadlineTimer deadline(15000);
    while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning && !deadline.hasExpired())
        m_server.waitForReadyRead(100);
    const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
    if (number.isEmpty()) {
        m_problem = QStringLiteral("Xvfb did not start");
        return;
    }
    m_display = QLatin1Char(':') + number;

    // openbox runs its start-up command once it manages the screen.
    const QString ready = m_dir.filePath(QStringLiteral("ready"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.setStandardErrorFile(m_dir.filePath(QStringLiteral("openbox.log")));
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    while (!QFileInfo::exists(ready) && m_windowManager.state() != QProcess::NotRunning && !deadline.hasExpired())
        QThread::msleep(20);
    if (!QFileInfo::exists(ready)) {
        m_problem = QStringLiteral("openbox did not start");
        return;
    }
    m_running = true;
}

VirtualDesktop::~VirtualDesktop()
{
    stop(m_windowManager);
    stop(m_server);
}

void VirtualDesktop::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
