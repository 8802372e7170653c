#pragma once

#include <QString>

#include <exception>
#include <optional>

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
// unknown host, dropped, network down).
class ConnectionFailure : public Failure
{
public:
    explicit ConnectionFailure(QString detail);
    QString displayText() const override;
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};

// Any other transport problem (TLS, protocol, cancelled transfer, ...).
class TransportFailure : public Failure
{
public:
    explicit TransportFailure(QString detail);
    QString displayText() const override;
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};

// An answer that is not strict UTF-8 JSON, or not of the expected shape
// (an object where an object is needed, ...).
class JsonDecodeFailure : public Failure
{
public:
    explicit JsonDecodeFailure(QString detail);
    QString displayText() const override;
    const QString &detail() const { return m_detail; }

private:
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

// The display text of any exception: a Failure describes itself, anything
// else becomes a short generic text.
QString failureDisplayText(const std::exception &error);
QString failureDisplayText(std::exception_ptr error);
