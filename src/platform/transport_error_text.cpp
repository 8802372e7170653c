/*
 * Maps Qt's network errors and the JSON problems to fixed German texts, and supplies the texts for
 * a time-out, a network login and a proxy login, which take no argument. The functions keep no
 * state and may be called in any order. Each mapping is one switch whose cases return directly; a
 * default or a final return catches the remaining values, so the caller gets a text to show for
 * any input.
 */
#include "platform/transport_error_text.h"

namespace TransportErrorText {

// Meant for a transfer that failed: NoError has no case and would come back as "Unbekannter
// Übertragungsfehler". So would errors that Qt derives from an HTTP status without a case here,
// such as ContentNotFoundError for 404.
QString forNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Verbindung abgelehnt");
    case QNetworkReply::RemoteHostClosedError:
    // Qt wanted to send a POST again after the connection broke off.
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("Verbindung abgebrochen");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Server nicht gefunden");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Zeitüberschreitung der Verbindung");
    // Qt reports this after abort() or close() on the reply, and also when its own transfer
    // time-out aborts it. The code alone does not tell these apart; the text for a time-out comes
    // from forTimeOut().
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Übertragung abgebrochen");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Sichere Verbindung (TLS) fehlgeschlagen");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Netzwerk nicht verfügbar");
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("Übertragung im Hintergrund nicht erlaubt");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Zu viele Weiterleitungen");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Weiterleitung an eine andere Adresse abgelehnt");
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("Unbekannter Netzwerkfehler");
    case QNetworkReply::ProxyConnectionRefusedError:
        return QStringLiteral("Proxy-Verbindung abgelehnt");
    case QNetworkReply::ProxyConnectionClosedError:
        return QStringLiteral("Proxy-Verbindung abgebrochen");
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("Proxy nicht gefunden");
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Zeitüberschreitung beim Proxy");
    // Shares the text of forProxyLogin(), so a proxy login reads the same whichever of the two
    // functions a caller uses.
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return forProxyLogin();
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("Unbekannter Proxy-Fehler");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("Unbekanntes Protokoll in der Adresse");
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("Anfrage für dieses Protokoll ungültig");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("Antwort des Servers fehlerhaft");
    case QNetworkReply::UnknownContentError:
        return QStringLiteral("Antwort des Servers nicht lesbar");
    default:
        return QStringLiteral("Unbekannter Übertragungsfehler");
    }
}

QString forTimeOut()
{
    return QStringLiteral("Zeitüberschreitung – der Server hat nicht rechtzeitig geantwortet");
}

QString forNetworkLogin()
{
    return QStringLiteral("Netzwerk verlangt eine Anmeldung (WLAN-Portal?) – bitte im Browser anmelden");
}

QString forProxyLogin()
{
    return QStringLiteral("Proxy verlangt eine Anmeldung");
}

QString forJsonProblem(JsonProblem problem)
{
    switch (problem) {
    case JsonProblem::NotUtf8:
        return QStringLiteral("Antwort des Servers ist kein gültiger UTF-8-Text");
    case JsonProblem::Empty:
        return QStringLiteral("Antwort des Servers ist leer");
    case JsonProblem::TooDeep:
        return QStringLiteral("Antwort des Servers ist zu tief verschachtelt");
    case JsonProblem::TooLarge:
        return QStringLiteral("Antwort des Servers ist zu groß");
    case JsonProblem::Malformed:
        return QStringLiteral("Antwort des Servers ist kein gültiges JSON");
    case JsonProblem::NotAnObject:
        return QStringLiteral("Antwort des Servers ist kein JSON-Objekt");
    case JsonProblem::NotAList:
        return QStringLiteral("Antwort des Servers ist keine JSON-Liste");
    }
    // Reached only by a value outside the enumerators, since each of them returns above. As the
    // switch has no default, a compiler's switch warning can point out a new enumerator that lacks
    // a case.
    return QStringLiteral("Antwort des Servers ist kein gültiges JSON");
}

} // namespace TransportErrorText
