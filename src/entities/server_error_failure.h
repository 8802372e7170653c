#pragma once

#include "entities/failure.h"

#include <exception>

// The server answered with a 5xx status: it (or a proxy in front of it) could
// not handle the request, so the answer says nothing about the ticket or the
// guest.
class ServerErrorFailure : public Failure
{
public:
    explicit ServerErrorFailure(int status);
    QString displayText() const override;
    int status() const { return m_status; }

    static bool isServerErrorStatus(int status) { return status >= 500 && status <= 599; }

private:
    int m_status;
};

// An answer that did not come from the event service itself: a redirect of
// an API call (the address moved, or a proxy wants https), or an error status
// whose body is not JSON (a proxy's page for 404, 429, ...), or a lookup
// answer that is no JSON at all. Whether the request reached the service is
// unknown.
class UncheckedAnswerFailure : public Failure
{
public:
    explicit UncheckedAnswerFailure(int status);
    QString displayText() const override;
    int status() const { return m_status; }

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
