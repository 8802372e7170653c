/*
 * Spoils finished answers on request. The functions that change a body parse it as JSON, alter the
 * tree and write it out again in compact form, so a JSON answer stays valid JSON; they return a
 * new body and leave the input alone. writeCut() works on the connection instead: it sends only
 * part of a serialized message and closes the socket once that part is out.
 */
#include "answer_faults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>

#include <sys/socket.h>

namespace AnswerFaults {

namespace {

// Recurses through lists and objects and keeps their shape: {"n":3,"ok":true} becomes
// {"n":"17","ok":true}. Booleans and null stay as they are.
QJsonValue mistypedValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return 17;
    case QJsonValue::Double:
        return QStringLiteral("17");
    case QJsonValue::Array: {
        QJsonArray list;
        for (const QJsonValue item : value.toArray())
            list.append(mistypedValue(item));
        return list;
    }
    case QJsonValue::Object: {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = mistypedValue(it.value());
        return object;
    }
    default:
        return value;
    }
}

} // namespace

QByteArray padded(const QByteArray &body, qsizetype bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QString filler(bytes, QLatin1Char('x'));
    if (document.isObject()) {
        QJsonObject object = document.object();
        object.insert(QStringLiteral("padding"), filler);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    if (document.isArray() && !document.array().isEmpty() && document.array().first().isObject()) {
        QJsonArray list = document.array();
        QJsonObject first = list.first().toObject();
        first.insert(QStringLiteral("padding"), filler);
        list.replace(0, first);
        return QJsonDocument(list).toJson(QJsonDocument::Compact);
    }
    // JSON allows blanks after the value, so a list that is empty or does not start with an object
    // still parses.
    return body + QByteArray(bytes, ' ');
}

QByteArray mistyped(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return QJsonDocument(mistypedValue(document.object()).toObject()).toJson(QJsonDocument::Compact);
    if (document.isArray())
        return QJsonDocument(mistypedValue(document.array()).toArray()).toJson(QJsonDocument::Compact);
    return R"({"errorType":17,"errorMessage":17})";
}

QByteArray withoutMember(const QByteArray &body, const QString &member)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return body;
    QJsonObject object = document.object();
    object.remove(member);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void writeCut(QTcpSocket *socket, const QByteArray &message, qsizetype bodySize, bool reset)
{
    // A message of 300 bytes with a body of 100 is cut to 300 - 100 + 50 = 250, so all headers
    // arrive along with half the body.
    const qsizetype keep = message.size() - bodySize + bodySize / 2;
    socket->write(message.left(keep));
    QPointer<QTcpSocket> guard(socket);
    // bytesWritten can come several times for one message. Closing has to wait for an empty
    // buffer, or a reset could cut the message earlier than intended.
    auto closeWhenSent = [guard, reset] {
        if (!guard || guard->bytesToWrite() > 0)
            return;
        if (reset) {
            // Linger zero: closing sends a reset instead of an orderly end.
            const linger abortive {1, 0};
            ::setsockopt(int(guard->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            guard->abort();
        } else {
            guard->disconnectFromHost();
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, closeWhenSent);
    // The buffer may be empty already, and then no further signal would close the connection.
    closeWhenSent();
}

} // namespace AnswerFaults
