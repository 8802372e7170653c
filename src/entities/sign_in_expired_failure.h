#pragma once

#include "entities/failure.h"

// The server no longer takes the sign-in and renewing it failed (refused, or
// not possible here). Nothing is known about the guest: screens show that
// staff must sign in again, never a refusal. The message, when there is one,
// is the service's own text for the log.
class SignInExpiredFailure : public Failure
{
public:
    SignInExpiredFailure() = default;
    explicit SignInExpiredFailure(QString message);

    // "Anmeldung abgelaufen – bitte neu anmelden".
    QString displayText() const override;
    static QString text();
};

// Whether `error` is a SignInExpiredFailure.
bool isSignInExpiredFailure(std::exception_ptr error);
