/*
 * Gives the failure kinds their German display texts and sorts caught exceptions by type. The
 * failure objects carry the status and, where there is one, the Retry-After header; the free
 * functions at the end take an exception_ptr and get that data back out, so callers need no catch
 * clauses of their own.
 */
#include "entities/server_error_failure.h"

#include "platform/transport_error_text.h"

ServerErrorFailure::ServerErrorFailure(int status, QByteArray retryAfter)
    : m_status(status)
    , m_retryAfter(std::move(retryAfter))
{
}

QString ServerErrorFailure::displayText() const
{
    // The statuses a proxy in front of the service answers with.
    switch (m_status) {
    case 502:
        return QStringLiteral("Server nicht erreichbar (Status 502)");
    case 503:
        return QStringLiteral("Server vorübergehend nicht verfügbar (Status 503)");
    case 504:
        return QStringLiteral("Server antwortet nicht rechtzeitig (Status 504)");
    case 511:
        return TransportErrorText::forNetworkLogin();
    default:
        return QStringLiteral("Fehler auf dem Server (Status %1)").arg(m_status);
    }
}

UncheckedAnswerFailure::UncheckedAnswerFailure(int status, QByteArray retryAfter)
    : m_status(status)
    , m_retryAfter(std::move(retryAfter))
{
}

UncheckedAnswerFailure::UncheckedAnswerFailure(int status, QString description)
    : m_status(status)
    , m_description(std::move(description))
{
}

QString UncheckedAnswerFailure::displayText() const
{
    // A description wins over the status: a 200 with members of the wrong types shows the
    // decoder's text, not "Unlesbare Antwort (Status 200)".
    if (!m_description.isEmpty())
        return m_description;
    if (m_status >= 300 && m_status <= 399)
        return QStringLiteral("Server leitet um (Status %1) – Server-Adresse prüfen").arg(m_status);
    if (m_status >= 200 && m_status <= 299)
        return QStringLiteral("Unlesbare Antwort (Status %1)").arg(m_status);
    if (m_status == 429)
        return QStringLiteral("Zu viele Anfragen (Status 429) – bitte kurz warten");
    if (m_status == 408)
        return QStringLiteral("Zeitüberschreitung beim Server (Status 408)");
    if (m_status == 407)
        return TransportErrorText::forProxyLogin();
    return QStringLiteral("Unerwartete Antwort, nicht vom Server (Status %1)").arg(m_status);
}

// Without a message the base is default-constructed, which keeps "no message" distinct from an
// empty one.
ServiceRefusalFailure::ServiceRefusalFailure(int status, std::optional<QString> message)
    : Failure(message ? Failure(std::move(*message)) : Failure())
    , m_status(status)
{
}

UnreadableConfirmationFailure::UnreadableConfirmationFailure(QString detail)
    : m_detail(std::move(detail))
{
}

QString UnreadableConfirmationFailure::displayText() const
{
    // The detail stays out of the staff text and is available through detail().
    return QStringLiteral("Antwort des Servers unlesbar – Check-in nicht bestätigt");
}

bool isNoConnectionFailure(std::exception_ptr error)
{
    // ServiceRefusalFailure is left out on purpose: it is a verdict on the request, so it must not
    // count as a lost connection.
    return isFailureOf<ConnectionFailure>(error) || isFailureOf<TransportFailure>(error)
        || isFailureOf<UncheckedAnswerFailure>(error) || isFailureOf<ServerErrorFailure>(error)
        || isFailureOf<UnreadableConfirmationFailure>(error);
}

bool isNetworkLoginFailure(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, hence the early return.
    if (!error)
        return false;
    try {
        // An exception_ptr gives no direct access to its object; rethrowing lets the catch clauses
        // pick the type, and the last one keeps other exceptions from escaping.
        std::rethrow_exception(error);
    } catch (const ServerErrorFailure &failure) {
        return failure.status() == 511;
    } catch (const UncheckedAnswerFailure &failure) {
        return failure.status() == 407;
    } catch (const TransportFailure &failure) {
        // A proxy that refuses the tunnel shows up as a Qt network error instead of an HTTP
        // status.
        return failure.networkError() == QNetworkReply::ProxyAuthenticationRequiredError;
    } catch (...) {
        return false;
    }
}

QByteArray retryAfterOf(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const ServerErrorFailure &failure) {
        return failure.retryAfter();
    } catch (const UncheckedAnswerFailure &failure) {
        // Empty when the failure was built from a description, as that constructor takes no
        // header.
        return failure.retryAfter();
    } catch (...) {
        return {};
    }
}
