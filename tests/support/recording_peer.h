#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A second HTTP peer on loopback, another origin than the stand-in server
// (same host, other port). It records the head of every request it gets
// and answers each with fixed bytes, then closes the connection.
class RecordingPeer : public QObject
{
public:
    // `answer` is the whole HTTP message; the default is a 200 with a small JSON body.
    explicit RecordingPeer(QByteArray answer = defaultAnswer());

    QString url(const QString &path) const;
    quint16 port() const { return m_server.serverPort(); }

    // The request heads received so far (request line and headers).
    const QList<QByteArray> &requestHeads() const { return m_heads; }
    // Whether any request carried an "authorization" header.
    bool receivedAuthorization() const;

    static QByteArray defaultAnswer();

private:
    QTcpServer m_server;
    QByteArray m_answer;
    QList<QByteArray> m_heads;
};
