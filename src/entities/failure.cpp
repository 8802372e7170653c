/*
 * Holds the texts of the failures and the functions that turn a caught exception into one line for
 * display. Each failure stores its facts when created and composes its text only when displayText
 * is called. The detail strings that several of them carry stay out of that text.
 */
#include "entities/failure.h"

#include "platform/transport_error_text.h"

Failure::Failure(QString message)
    : m_message(std::move(message))
{
}

QString Failure::displayText() const
{
    return m_message ? QStringLiteral("Exception: ") + *m_message : QStringLiteral("Exception");
}

// The bytes are kept in m_what because the returned pointer must outlive this call. It holds until
// the next call of what() or the end of the object.
const char *Failure::what() const noexcept
{
    m_what = displayText().toUtf8();
    return m_what.constData();
}

ConnectionFailure::ConnectionFailure(QNetworkReply::NetworkError error, QString detail, bool answerStarted)
    : m_error(error)
    , m_detail(std::move(detail))
    , m_answerStarted(answerStarted)
{
}

// A time-out carries the same error code as a cancelled request; only m_timedOut tells the two
// apart.
ConnectionFailure ConnectionFailure::timedOut(QString detail, bool answerStarted)
{
    ConnectionFailure failure(QNetworkReply::OperationCanceledError, std::move(detail), answerStarted);
    failure.m_timedOut = true;
    return failure;
}

QString ConnectionFailure::displayText() const
{
    const QString frame = m_answerStarted ? QStringLiteral("Antwort des Servers unvollständig (%1)")
                                          : QStringLiteral("Keine Verbindung zum Server (%1)");
    // The flag is asked first, as the code alone would give the text for a cancelled request.
    return frame.arg(m_timedOut ? TransportErrorText::forTimeOut() : TransportErrorText::forNetworkError(m_error));
}

TransportFailure::TransportFailure(QNetworkReply::NetworkError error, QString detail)
    : m_error(error)
    , m_detail(std::move(detail))
{
}

QString TransportFailure::displayText() const
{
    return QStringLiteral("Übertragungsfehler (%1)").arg(TransportErrorText::forNetworkError(m_error));
}

// The network error is fixed to the failed handshake; the certificate errors decide only which
// text is shown.
TlsFailure::TlsFailure(QString detail, QStringList certificateErrors)
    : TransportFailure(QNetworkReply::SslHandshakeFailedError, std::move(detail))
    , m_certificateErrors(std::move(certificateErrors))
{
}

QString TlsFailure::displayText() const
{
    if (m_certificateErrors.isEmpty())
        return QStringLiteral("Sichere Verbindung fehlgeschlagen");
    return QStringLiteral("Sichere Verbindung fehlgeschlagen – Zertifikat nicht vertrauenswürdig");
}

JsonDecodeFailure::JsonDecodeFailure(QString description, QString detail)
    : m_description(std::move(description))
    , m_detail(std::move(detail))
{
}

QString JsonDecodeFailure::displayText() const
{
    return m_description;
}

TypeMismatchFailure::TypeMismatchFailure(QString key, QString expected)
    : m_key(std::move(key))
    , m_expected(std::move(expected))
{
}

QString TypeMismatchFailure::displayText() const
{
    // Both values go into one arg call, so a "%2" inside the key is not taken for a placeholder.
    return QStringLiteral("Unerwarteter Feldtyp in der Antwort des Servers: \"%1\" (erwartet: %2)").arg(m_key, m_expected);
}

NumberFormatFailure::NumberFormatFailure(QString input)
    : m_input(std::move(input))
{
}

QString NumberFormatFailure::displayText() const
{
    return QStringLiteral("Ungültige Zahl: \"%1\"").arg(m_input);
}

EmptyGuestListFailure::EmptyGuestListFailure() = default;

QString EmptyGuestListFailure::displayText() const
{
    return QStringLiteral("Die Gästeliste ist leer: kein Hauptgast vorhanden");
}

// A Failure supplies its own text; other exceptions are wrapped, with what() read as UTF-8.
QString failureDisplayText(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const Failure *>(&error))
        return failure->displayText();
    return QStringLiteral("Unerwarteter Fehler (%1)").arg(QString::fromUtf8(error.what()));
}

// An exception_ptr can only be examined by throwing it again. It must not be null, which
// rethrow_exception does not allow.
QString failureDisplayText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return failureDisplayText(e);
    } catch (...) {
        // For thrown values that do not derive from std::exception and so have no text to show.
        return QStringLiteral("Unerwarteter Fehler");
    }
}
