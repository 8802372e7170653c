#include "demo_response.h"

#include <QJsonDocument>

DemoResponse DemoResponse::json(int status, const QJsonObject &object)
{
    DemoResponse response;
    response.status = status;
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return response;
}

DemoResponse DemoResponse::json(int status, const QJsonArray &array)
{
    DemoResponse response;
    response.status = status;
    response.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return response;
}

DemoResponse DemoResponse::apiError(int status, const QString &type, const QString &message)
{
    return json(status, QJsonObject{{QStringLiteral("errorType"), type},
                                    {QStringLiteral("errorMessage"), message}});
}

DemoResponse DemoResponse::oauthError(int status, const QString &code, const QString &description)
{
    return json(status, QJsonObject{{QStringLiteral("error"), code},
                                    {QStringLiteral("error_description"), description}});
}

DemoResponse DemoResponse::html(int status, const QString &title, const QString &text)
{
    DemoResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    // Both texts go in through one arg() call, so a "%2" inside the title stays plain text; with
    // chained calls the second value would land there.
    const QString page = QStringLiteral(
                             "<!doctype html>\n<html lang=\"de\">\n<head><meta charset=\"utf-8\">"
                             "<title>%1</title></head>\n<body>\n<h1>%1</h1>\n<p>%2</p>\n</body>\n</html>\n")
                             .arg(title.toHtmlEscaped(), text.toHtmlEscaped());
    response.body = page.toUtf8();
    return response;
}

DemoResponse DemoResponse::pdf(const QByteArray &bytes)
{
    DemoResponse response;
    response.status = 200;
    response.contentType = "application/pdf";
    response.body = bytes;
    return response;
}

QByteArray httpReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // A forced status can be any number, so an unlisted one still gets a phrase: 418 gives
    // "HTTP/1.1 418 Status".
    default: return "Status";
    }
}

QByteArray DemoResponse::serialize(bool closeConnection) const
{
    QByteArray out;
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    // Counts bytes, not characters: an "ü" in UTF-8 adds 2. The body must not change between this
    // line and the append below.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += closeConnection ? QByteArray("Connection: close\r\n") : QByteArray("Connection: keep-alive\r\n");
    out += "Cache-Control: no-store\r\n";
    // Names and values are written as they are, so neither may contain a line break, which would
    // end the header early.
    for (const auto &[name, value] : extraHeaders)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}
