/*
 * Listens on a free loopback port and handles each connection in socket signals: it collects the
 * request head, stores it in m_heads, sends the fixed answer and closes. This runs in the event
 * loop of the peer's thread, so a test that blocks that loop gets no answer. The heads add up over
 * the peer's whole life.
 */
#include "recording_peer.h"

#include <QTcpSocket>

RecordingPeer::RecordingPeer(QByteArray answer)
    : m_answer(std::move(answer))
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("RecordingPeer: cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Wait for the whole head; a GET has no body.
                const QByteArray pending = socket->peek(socket->bytesAvailable());
                // The bytes were only peeked at, so a head that arrives in pieces stays in the
                // socket and is searched again, whole, at the next readyRead.
                const qsizetype end = pending.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                m_heads << socket->read(end + 4);
                socket->write(m_answer);
                // Closing waits until the answer is written out.
                socket->disconnectFromHost();
            });
        }
    });
}

QString RecordingPeer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()) + path;
}

bool RecordingPeer::receivedAuthorization() const
{
    for (const QByteArray &head : m_heads) {
        for (const QByteArray &line : head.split('\n')) {
            // Header names are case-insensitive, so the line is lowered before the comparison.
            if (line.trimmed().toLower().startsWith("authorization:"))
                return true;
        }
    }
    return false;
}

QByteArray RecordingPeer::defaultAnswer()
{
    const QByteArray body = R"({"elsewhere":true})";
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
