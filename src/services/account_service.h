#pragma once

#include "entities/account.h"
#include "entities/user_info.h"
#include "logging.h"
#include "services/account_api_service.h"
#include "services/snackbar_service.h"

#include <QCoroTask>
#include <QList>

#include <exception>
#include <optional>

// The signed-in user's accounts and the switch between them. None of the
// operations fails: a status other than 200 gives a neutral result, any
// other problem is logged, shown as an error notice and gives the same
// neutral result.
class AccountService
{
public:
    AccountService();

    QCoro::Task<std::optional<UserInfo>> getCurrentAccount();
    QCoro::Task<QList<Account>> getAccounts();
    QCoro::Task<> setAccount(QString id);

private:
    void reportFailure(const QString &logLine, const QString &notice, std::exception_ptr error);

    AccountApiService &m_accountApiService;
    SnackbarService &m_snackbarService;
    ClassLog log;
};
