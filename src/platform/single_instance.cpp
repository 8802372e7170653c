#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// What a later start sends, and what the running app answers.
constexpr QByteArrayView kShowRequest = "show\n";
constexpr QByteArrayView kShownAnswer = "shown\n";

} // namespace

SingleInstance::SingleInstance(QString dataFolder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(dataFolder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/app.lock");
}

QString SingleInstance::socketName(const QString &dataFolder)
{
    // A path of its own would be too long for a socket address; the folder's
    // hash keeps the name short and unique per folder.
    const QByteArray folder = QFileInfo(dataFolder).absoluteFilePath().toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/vantora-checkin-") + hash + QStringLiteral(".socket");
}

bool SingleInstance::acquire()
{
    if (!QDir().mkpath(m_folder)) {
        m_problem = QStringLiteral("data folder not writable: ") + m_folder;
        return true;
    }
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_lock = std::make_unique<QLockFile>(lockFilePath(m_folder));
    // Only a lock whose process is gone is stale, however old it is: an app
    // runs for days.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError)
        return false;
    m_problem = QStringLiteral("no lock file possible in ") + m_folder;
    return true;
}

void SingleInstance::listen()
{
    const QString name = socketName(m_folder);
    // Holding the lock, this app is the only one: a socket left behind is
    // a killed app's.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(name))
        m_problem = QStringLiteral("later starts cannot reach this one: ") + m_server->errorString();
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // A request is one short line; anything longer is not one.
                if (socket->bytesAvailable() > kShowRequest.size())
                    socket->disconnectFromServer();
                return;
            }
            if (socket->readLine(kShowRequest.size() + 1) == kShowRequest) {
                emit showRequested();
                socket->write(kShownAnswer.data(), kShownAnswer.size());
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askRunningToShow(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(socketName(m_folder));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kShowRequest.data(), kShowRequest.size());
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine(kShownAnswer.size() + 1) == kShownAnswer;
}
