#pragma once

#include <QNetworkReply>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>

// A failure raised by a service. It carries an optional German message;
// screens show it through displayText(), "Exception: " + message, or
// "Exception" alone when there is no message.
class Failure : public std::exception
{
public:
    Failure() = default;
    explicit Failure(QString message);
    ~Failure() override = default;

    const std::optional<QString> &message() const { return m_message; }
    virtual QString displayText() const;
    const char *what() const noexcept override;

private:
    std::optional<QString> m_message;
    mutable QByteArray m_what;
};

// The server could not be reached or the connection broke off (refused,
// unknown host, dropped, network down, nothing received within the call's
// time-out), before or inside the answer. The display text describes the Qt
// error in German; detail() keeps Qt's own text for the log.
class ConnectionFailure : public Failure
{
public:
    ConnectionFailure(QNetworkReply::NetworkError error, QString detail, bool answerStarted = false);
    // The client gave up on the call after its time-out; Qt reports that as
    // a cancelled transfer (OperationCanceledError).
    static ConnectionFailure timedOut(QString detail, bool answerStarted);

    QString displayText() const override;
    QNetworkReply::NetworkError networkError() const { return m_error; }
    // Whether the server had begun its answer (status and headers arrived).
    bool answerStarted() const { return m_answerStarted; }
    bool isTimeOut() const { return m_timedOut; }
    const QString &detail() const { return m_detail; }

private:
    QNetworkReply::NetworkError m_error;
    QString m_detail;
    bool m_answerStarted;
    bool m_timedOut = false;
};

// Any other transport problem (TLS, protocol, cancelled transfer, a redirect
// that was not followed, ...). Texts as for ConnectionFailure.
class TransportFailure : public Failure
{
public:
    TransportFailure(QNetworkReply::NetworkError error, QString detail);
    QString displayText() const override;
    QNetworkReply::NetworkError networkError() const { return m_error; }
    const QString &detail() const { return m_detail; }

private:
    QNetworkReply::NetworkError m_error;
    QString m_detail;
};

// The secure connection could not be set up: the certificate is not trusted
// (unknown issuer, another host's name, expired, changed) or the handshake
// failed. Certificate errors are never ignored, so the server was not asked.
class TlsFailure : public TransportFailure
{
public:
    // `certificateErrors` are Qt's descriptions of what the certificate
    // check found; empty when the handshake broke off for another reason.
    TlsFailure(QString detail, QStringList certificateErrors);
    QString displayText() const override;
    const QStringList &certificateErrors() const { return m_certificateErrors; }

private:
    QStringList m_certificateErrors;
};

// An answer that is not strict UTF-8 JSON, or not of the expected shape
// (an object where an object is needed, ...). The description is the German
// display text; detail() keeps the parser's own text for the log.
class JsonDecodeFailure : public Failure
{
public:
    explicit JsonDecodeFailure(QString description, QString detail = {});
    QString displayText() const override;
    const QString &detail() const { return m_detail; }

private:
    QString m_description;
    QString m_detail;
};

// A JSON member holding a value of another type than the record expects.
class TypeMismatchFailure : public Failure
{
public:
    TypeMismatchFailure(QString key, QString expected);
    QString displayText() const override;
    const QString &key() const { return m_key; }

private:
    QString m_key;
    QString m_expected;
};

// A text that should hold a decimal integer holds something else.
class NumberFormatFailure : public Failure
{
public:
    explicit NumberFormatFailure(QString input);
    QString displayText() const override;

private:
    QString m_input;
};

// A guest list without a main guest was handed to a list builder.
class EmptyGuestListFailure : public Failure
{
public:
    EmptyGuestListFailure();
    QString displayText() const override;
};

// Whether the failure is of that type (or derived from it).
template<typename FailureType> bool isFailureOf(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const FailureType &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Whether the failure is a TlsFailure.
inline bool isTlsFailure(std::exception_ptr error)
{
    return isFailureOf<TlsFailure>(std::move(error));
}

// The display text of any exception: a Failure describes itself, anything
// else becomes a short generic text.
QString failureDisplayText(const std::exception &error);
QString failureDisplayText(std::exception_ptr error);
