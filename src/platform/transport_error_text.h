#pragma once

#include <QNetworkReply>
#include <QString>

// Short German descriptions of transport and decoding problems, for the texts
// users see. Qt's and the JSON parser's own (English) texts go to the log only.
namespace TransportErrorText {

// What went wrong on the way, for example "Verbindung abgelehnt".
QString forNetworkError(QNetworkReply::NetworkError error);

// A call that received nothing within its time-out.
QString forTimeOut();

// The network in front of the server wants a login first: a captive portal
// (status 511, or its own page in place of the server's answer).
QString forNetworkLogin();
// A proxy on the way wants credentials (status 407).
QString forProxyLogin();

// Why an answer could not be read as JSON.
enum class JsonProblem {
    NotUtf8,
    Empty,
    TooDeep,
    TooLarge,
    Malformed,
    NotAnObject,
    NotAList,
};

// A whole sentence, for example "Antwort des Servers ist kein gültiges JSON".
QString forJsonProblem(JsonProblem problem);

} // namespace TransportErrorText
