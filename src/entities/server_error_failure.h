#pragma once

#include "entities/failure.h"

#include <exception>

// The server answered with a 5xx status: it could not handle the request,
// so the answer says nothing about the ticket or the guest.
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

// Whether a failure means that the server was not reached, broke off its
// answer, answered with a 5xx status or confirmed a change unreadably, as opposed to an answer about the
// request. Decided by the failure's type, never by its text.
bool isNoConnectionFailure(std::exception_ptr error);
