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
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const SignInExpiredFailure &) {
        return true;
    } catch (...) {
        return false;
    }
}
