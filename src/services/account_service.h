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

// What the sheet of accounts needs: the accounts and the user's current one,
// or, when the server cannot be asked, why not (a German notice text).
struct AccountChoice
{
    QList<Account> accounts;
    std::optional<UserInfo> user;
    std::optional<QString> unavailable;
};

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
    // The accounts, then the current one, as getAccounts and
    // getCurrentAccount; but when the accounts cannot be fetched because the
    // server is out of reach (offline, or the network wants a login first),
    // one notice says so and the user is not asked for.
    QCoro::Task<AccountChoice> getAccountChoice();

    static QString offlineText();

private:
    // The accounts; fails for anything but an answer of the server.
    QCoro::Task<QList<Account>> fetchAccounts();
    void reportFailure(const QString &logLine, const QString &notice, std::exception_ptr error);

    AccountApiService &m_accountApiService;
    SnackbarService &m_snackbarService;
    ClassLog log;
};
