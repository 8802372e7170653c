/*
 * Acts as an HTTP proxy on the local machine that demands Basic credentials. Each connection's
 * request head is collected and checked, then either answered with 407 or joined to a second
 * socket that copies bytes both ways. CONNECT goes to the tunnel port and other requests go to the
 * upstream port; the host the client names is never contacted. Everything runs on socket signals,
 * so the owning thread needs a running event loop.
 */
#include "login_proxy.h"

#include <QTcpSocket>
#include <QUrl>

namespace {

// Extra headers must be empty or end with a line break of their own, because the next header
// follows directly.
QByteArray answer(const QByteArray &statusLine, const QByteArray &extraHeaders)
{
    const QByteArray body = "<html><body><h1>" + statusLine + "</h1></body></html>\n";
    return "HTTP/1.1 " + statusLine + "\r\n" + extraHeaders + "Content-Type: text/html\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

LoginProxy::LoginProxy(QByteArray user, QByteArray password, quint16 upstreamPort, quint16 tunnelPort)
    : m_user(std::move(user))
    , m_password(std::move(password))
    , m_upstreamPort(upstreamPort)
    , m_tunnelPort(tunnelPort)
{
    // Port 0 lets the system pick a free port, which address() then reports.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("LoginProxy: cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, hence the loop.
        while (QTcpSocket *client = m_server.nextPendingConnection())
            take(client);
    });
}

QByteArray LoginProxy::address(bool withCredentials) const
{
    const QByteArray credentials = withCredentials ? m_user + ':' + m_password + '@' : QByteArray();
    return "http://" + credentials + "127.0.0.1:" + QByteArray::number(port());
}

void LoginProxy::take(QTcpSocket *client)
{
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QTcpSocket::readyRead, client, [this, client] {
        // After the hand-over, pipe() has its own reader on this client. Without this check, body
        // or tunnel bytes would be searched for another request head.
        if (client->property("passedOn").toBool())
            return;
        // A head may arrive in pieces. Peeking leaves them in the socket until the blank line is
        // there; whatever follows it stays unread for pipe().
        const QByteArray pending = client->peek(client->bytesAvailable());
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = client->read(end + 4);
        m_requestLines << head.left(head.indexOf("\r\n"));
        const QByteArray expected = "Basic " + (m_user + ':' + m_password).toBase64();
        bool authorized = false;
        for (const QByteArray &line : head.split('\n')) {
            // The request line may contain a colon too, as in "CONNECT host:443 HTTP/1.1", but the
            // text before it never equals the header name. Trimming removes the carriage return
            // that the split leaves.
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "proxy-authorization")
                authorized = line.mid(colon + 1).trimmed() == expected;
        }
        if (!authorized) {
            client->write(
                answer("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"Firmennetz\"\r\n"));
            // Closes only after the pending answer is written, so the client has to retry on a new
            // connection.
            client->disconnectFromHost();
            return;
        }
        ++m_authorized;
        if (head.startsWith("CONNECT ")) {
            client->setProperty("passedOn", true);
            pipe(client, m_tunnelPort, {}, "HTTP/1.1 200 Connection established\r\n\r\n");
            return;
        }
        client->setProperty("passedOn", true);
        passOn(client, head);
    });
}

void LoginProxy::passOn(QTcpSocket *client, QByteArray head)
{
    // "POST http://host:port/path HTTP/1.1" becomes "POST /path HTTP/1.1",
    // and the server closes the connection after its answer.
    QList<QByteArray> lines = head.trimmed().split('\n');
    QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    requestLine[1] = target.path(QUrl::FullyEncoded).toLatin1()
        + (target.hasQuery() ? '?' + target.query(QUrl::FullyEncoded).toLatin1() : QByteArray());
    QByteArray forwarded = requestLine.join(' ') + "\r\n";
    for (const QByteArray &line : lines) {
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        // These headers concern only the hop to the proxy. Closing after one answer matters
        // because later requests on this connection would be copied on without a check or rewrite.
        if (name != "proxy-authorization" && name != "proxy-connection" && name != "connection")
            forwarded += line.trimmed() + "\r\n";
    }
    forwarded += "Connection: close\r\n\r\n";

    pipe(client, m_upstreamPort, forwarded, {});
}

void LoginProxy::pipe(QTcpSocket *client, quint16 port, QByteArray first, QByteArray greeting)
{
    // The client owns the upstream socket, so both go together.
    auto *upstream = new QTcpSocket(client);
    connect(upstream, &QTcpSocket::connected, upstream, [upstream, client, first, greeting] {
        if (!greeting.isEmpty())
            client->write(greeting);
        // Bytes that came before the connection stood were left in the client by the handler
        // below; they are sent here, after the rewritten head.
        upstream->write(first + client->readAll());
    });
    connect(client, &QTcpSocket::readyRead, upstream, [upstream, client] {
        if (upstream->state() == QAbstractSocket::ConnectedState)
            upstream->write(client->readAll());
    });
    connect(upstream, &QTcpSocket::readyRead, client, [upstream, client] { client->write(upstream->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    // The client may be in its destructor, which disconnects it and is no
    // longer a QTcpSocket then: the upstream's end stops reaching back to it,
    // named by the plain QObject pointer taken now.
    const QObject *clientObject = client;
    connect(client, &QTcpSocket::disconnected, upstream, [upstream, clientObject] {
        QObject::disconnect(upstream, nullptr, clientObject, nullptr);
        upstream->disconnectFromHost();
    });
    upstream->connectToHost(QHostAddress::LocalHost, port);
}
