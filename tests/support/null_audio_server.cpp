#include "null_audio_server.h"

#include "ends_with_test.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

NullAudioServer::NullAudioServer()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        m_problem = QStringLiteral("no pulseaudio program (scripts/install-deps installs it)");
        return;
    }
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Its cookie, runtime and state files stay in the folder of this run.
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_server.setProcessEnvironment(environment);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
    endWithTest(m_server);
    m_server.start(program,
                   {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no"),
                    QStringLiteral("--disable-shm=yes"), QStringLiteral("-n"),
                    QStringLiteral("--load=module-null-sink sink_name=null_output"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    if (!m_server.waitForStarted(5000)) {
        m_problem = QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socket) && m_server.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(20);
    if (!QFileInfo::exists(socket)) {
        m_problem = QStringLiteral("pulseaudio did not open its socket");
        return;
    }
    qputenv("PULSE_SERVER", QByteArrayLiteral("unix:") + socket.toLocal8Bit());
    m_running = true;
}

NullAudioServer::~NullAudioServer()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // The process must end here, before the members go: m_server is destroyed first, then m_dir
    // removes the folder the server writes to.
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}
