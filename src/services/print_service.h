#pragma once

#include "logging.h"
#include "services/auth_token_service.h"
#include "services/snackbar_service.h"

// TODO: operations of this service.
class PrintService
{
public:
    PrintService();

private:
    AuthTokenService &m_authTokenService;
    SnackbarService &m_snackbarService;
    ClassLog log;
};
