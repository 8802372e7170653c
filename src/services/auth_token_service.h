#pragma once

#include "entities/auth_token.h"
#include "logging.h"

#include <QCoroTask>

// Reads, writes and deletes the sign-in token. The two tokens are secrets and
// live in the credential store; lifetime and expiry live in the preferences.
class AuthTokenService
{
public:
    AuthTokenService();

    QCoro::Task<AuthToken> getAuthToken();
    // All writes are issued before the first suspension, so a read that
    // follows at once sees the new token.
    QCoro::Task<> saveAuthToken(AuthToken token);
    QCoro::Task<> clearAuthToken();

private:
    ClassLog log;
};
