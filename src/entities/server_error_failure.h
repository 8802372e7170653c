#pragma once

#include "entities/failure.h"

#include <QByteArray>

#include <exception>
#include <optional>

// The server answered with a 5xx status: it (or a proxy in front of it) could
// not handle the request, so the answer says nothing about the ticket or the
// guest.
class ServerErrorFailure : public Failure
{
public:
    // `retryAfter`: the answer's Retry-After header, as sent ("" without one).
    explicit ServerErrorFailure(int status, QByteArray retryAfter = {});
    QString displayText() const override;
    int status() const { return m_status; }
    const QByteArray &retryAfter() const { return m_retryAfter; }

    static bool isServerErrorStatus(int status) { return status >= 500 && status <= 599; }

private:
    int m_status;
    QByteArray m_retryAfter;
};

// An answer that is no verdict of the event service on the request: a
// redirect of an API call (the address moved, or a proxy wants https), an
// error status whose body is not JSON (a proxy's page for 404, 429, ...), a
// 408 or 429 whatever its body (a gateway's limit, not the service's
// answer), or a lookup answer that cannot be read (no JSON, not an object,
// members of the wrong types). Whether the request reached the service is
// unknown.
class UncheckedAnswerFailure : public Failure
{
public:
    explicit UncheckedAnswerFailure(int status, QByteArray retryAfter = {});
    // An answer that was read but not understood: `description` (the
    // decoder's German text) is shown instead of the status.
    UncheckedAnswerFailure(int status, QString description);
    QString displayText() const override;
    int status() const { return m_status; }
    const QByteArray &retryAfter() const { return m_retryAfter; }

private:
    int m_status;
    QByteArray m_retryAfter;
    QString m_description;
};

// The event service's own refusal of the request: a 4xx status other than
// 401, 408 and 429, with the service's JSON error object. The only failure of
// a lookup or a check-in that is a verdict on the ticket; the message is the
// service's "errorMessage", when it sent one.
class ServiceRefusalFailure : public Failure
{
public:
    explicit ServiceRefusalFailure(int status, std::optional<QString> message = std::nullopt);
    int status() const { return m_status; }

    // 401 asks for a renewed sign-in, 407 comes from a proxy, 408 and 429
    // ask to come back later: none of them is an answer about the request.
    static bool isRefusalStatus(int status)
    {
        return status >= 400 && status <= 499 && status != 401 && status != 407 && status != 408 && status != 429;
    }

private:
    int m_status;
};

// The server answered a check-in/out with 200, but its body could not be
// read: whether the change was stored is unknown until the registration is
// read again.
class UnreadableConfirmationFailure : public Failure
{
public:
    explicit UnreadableConfirmationFailure(QString detail);
    QString displayText() const override;
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};

// Whether a failure leaves the request unanswered by the service: the server
// was not reached (refused, dropped, timed out, TLS, any transport problem),
// broke off its answer, answered with a 5xx status or with a page that is not
// its own, or confirmed a change unreadably. Anything else is an answer about
// the request. Decided by the failure's type, never by its text.
bool isNoConnectionFailure(std::exception_ptr error);

// Whether the network in front of the server answered in its place because it
// wants a login first: a captive portal's 511, or a proxy's 407 (also to the
// tunnel of an https address). The failure's display text says which.
bool isNetworkLoginFailure(std::exception_ptr error);

// The Retry-After header of the answer a failure stands for; "" when the
// failure has none (or got no answer at all).
QByteArray retryAfterOf(std::exception_ptr error);
