#pragma once

#include "entities/auth_token.h"
#include "entities/sign_in_account.h"
#include "logging.h"

#include <QCoroTask>

// Reads, writes and deletes the sign-in token. The two tokens are secrets and
// live in the credential store, as one entry together with the expiry they
// were issued with; lifetime and expiry live in the preferences. The two
// halves are written apart and either write can fail, so tokens count only
// when their entry names the expiry in the preferences: a token of an earlier
// sign-in never pairs with a newer expiry.
class AuthTokenService
{
public:
    AuthTokenService();

    QCoro::Task<AuthToken> getAuthToken();
    // All writes are issued before the first suspension, so a read that
    // follows at once sees the new token; none of them fails the caller.
    QCoro::Task<> saveAuthToken(AuthToken token);
    // Removes the token from memory, the preferences and the credential
    // store, including entries that earlier builds kept there, and the
    // account it was issued to.
    QCoro::Task<> clearAuthToken();

    // Who signed in where (preferences "sign_in_email" and "sign_in_origin"):
    // the refresh token goes only to that origin, and a sign-in of the same
    // account keeps the shift at the door.
    void saveSignInAccount(const SignInAccount &account);
    SignInAccount signInAccount() const;

private:
    ClassLog log;
};
