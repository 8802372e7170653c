#pragma once

#include "logging.h"
#include "services/account_api_service.h"
#include "services/snackbar_service.h"

// TODO: operations of this service.
class AccountService
{
public:
    AccountService();

private:
    AccountApiService &m_accountApiService;
    SnackbarService &m_snackbarService;
    ClassLog log;
};
