#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// An HTTP proxy on loopback that wants a login, as at a company's network:
// every request without the right "Proxy-Authorization" (Basic user:password)
// gets 407 with a "Proxy-Authenticate" challenge, a CONNECT as well. With it,
// whatever host the request names, a plain-HTTP request is passed on to
// `upstreamPort` on 127.0.0.1 (one request per connection), and a CONNECT
// becomes a tunnel to `tunnelPort` there.
class LoginProxy : public QObject
{
public:
    LoginProxy(QByteArray user, QByteArray password, quint16 upstreamPort, quint16 tunnelPort = 0);

    quint16 port() const { return m_server.serverPort(); }
    // "http://user:password@127.0.0.1:<port>", or without credentials.
    QByteArray address(bool withCredentials) const;

    // The request lines received so far ("CONNECT host:443 HTTP/1.1", ...).
    const QList<QByteArray> &requestLines() const { return m_requestLines; }
    // How many requests came with credentials.
    int authorizedRequests() const { return m_authorized; }

private:
    void take(QTcpSocket *client);
    void passOn(QTcpSocket *client, QByteArray head);
    // Pipes the bytes both ways between `client` and a new connection to
    // `port`, writing `first` to it once it stands and `greeting` back.
    static void pipe(QTcpSocket *client, quint16 port, QByteArray first, QByteArray greeting);

    QTcpServer m_server;
    QByteArray m_user;
    QByteArray m_password;
    quint16 m_upstreamPort;
    quint16 m_tunnelPort;
    QList<QByteArray> m_requestLines;
    int m_authorized = 0;
};
