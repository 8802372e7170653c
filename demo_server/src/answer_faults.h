#pragma once

#include <QByteArray>

class QTcpSocket;

// The ways the stand-in server can spoil an answer on request (DemoServer's
// switches), for tests of what the app makes of a bad server.
namespace AnswerFaults {

// `body` made `bytes` larger: a JSON object gets a member "padding" (in a
// list: its first object), any other body trailing blanks.
QByteArray padded(const QByteArray &body, qsizetype bytes);

// A JSON body with every text turned into the number 17 and every number
// into the text "17"; any other body becomes {"errorType":17,"errorMessage":17}.
QByteArray mistyped(const QByteArray &body);

// A JSON object body without its top-level member `member`; any other body
// as it is.
QByteArray withoutMember(const QByteArray &body, const QString &member);

// Writes `message` up to the middle of its body (which is `bodySize` long at
// the end of it) and closes the connection once that is out: with a TCP
// reset when `reset`, otherwise in order.
void writeCut(QTcpSocket *socket, const QByteArray &message, qsizetype bodySize, bool reset);

} // namespace AnswerFaults
