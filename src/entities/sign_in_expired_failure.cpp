/*
 * Keeps two texts apart: the service's message goes to the Failure base, while screens get one
 * fixed sentence whatever that message says.
 */
#include "entities/sign_in_expired_failure.h"

SignInExpiredFailure::SignInExpiredFailure(QString message)
    : Failure(std::move(message))
{
}

QString SignInExpiredFailure::displayText() const
{
    return text();
}

QString SignInExpiredFailure::text()
{
    return QStringLiteral("Anmeldung abgelaufen – bitte neu anmelden");
}

bool isSignInExpiredFailure(std::exception_ptr error)
{
    return isFailureOf<SignInExpiredFailure>(std::move(error));
}
