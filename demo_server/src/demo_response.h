#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// One answer of the stand-in server.
struct DemoResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> extraHeaders;

    static DemoResponse json(int status, const QJsonObject &object);
    static DemoResponse json(int status, const QJsonArray &array);
    // {"errorType": type, "errorMessage": message}, the error shape of the API endpoints.
    static DemoResponse apiError(int status, const QString &type, const QString &message);
    // {"error": code, "error_description": description}, the shape of the OAuth endpoints.
    static DemoResponse oauthError(int status, const QString &code, const QString &description);
    // A small German HTML page whose first line is "<!doctype html>".
    static DemoResponse html(int status, const QString &title, const QString &text);
    static DemoResponse pdf(const QByteArray &bytes);

    // The full HTTP/1.1 message (status line, headers, body).
    QByteArray serialize(bool closeConnection) const;
};

QByteArray httpReasonPhrase(int status);
