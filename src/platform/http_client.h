#pragma once

#include "platform/call_timeouts.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// What the server answered: any HTTP status, its headers and the body bytes.
struct HttpReply
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    // The headers as one log text, "name: value" joined by ", "; the values of
    // Set-Cookie, Authorization and Proxy-Authorization show as "<redacted>".
    QString headersText() const;
    // The body as text for the log (lossy for bytes that are not UTF-8).
    QString bodyText() const;
};

// The HTTP client of the process: one QNetworkAccessManager, no retry. A
// reply comes back for every status the server sends; a socket-level problem
// (refused, unknown host, connection dropped, also inside the body) fails
// with ConnectionFailure, a secure connection that cannot be set up (the
// certificate is not trusted; never ignored) with TlsFailure, any other
// transport problem with TransportFailure. Calls speak HTTP/1.1 only.
// A GET follows redirects, one that carries "authorization" only within its
// origin (scheme, host, port; a redirect elsewhere fails with
// TransportFailure); a POST gets a redirect as its reply and reaches the
// server at most once.
//
// Every call has the time-out of its kind (CallTimeouts): when nothing
// arrives for that long, before or inside the answer, the call is aborted,
// which frees its connection, and fails with a ConnectionFailure whose
// isTimeOut() holds. An answer that keeps flowing is never cut, however long
// it takes in all.
namespace HttpClient {

QCoro::Task<HttpReply> get(QString url, HttpHeaders headers, CallKind kind = CallKind::Other);
QCoro::Task<HttpReply> post(QString url, HttpHeaders headers, QByteArray body, CallKind kind = CallKind::Other);

// A form body ("a=1&b=2"), every name and value percent-encoded.
QByteArray formBody(const QList<QPair<QString, QString>> &fields);

// The same POST, received on a network thread of the client's own: the
// answer's bytes never pass through the calling thread, which only gets the
// finished reply. For lists of many megabytes, which would hold the UI
// thread while they are copied.
QCoro::Task<HttpReply> postOffThread(QString url, HttpHeaders headers, QByteArray body,
                                     CallKind kind = CallKind::Other);

// Closes the kept connections, so that the next call sets up a new one (with
// the TLS configuration of that moment).
void forgetConnections();

} // namespace HttpClient
