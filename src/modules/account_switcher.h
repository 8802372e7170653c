#pragma once

#include "entities/account.h"
#include "entities/user_info.h"
#include "logging.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AccountService;
class NavigationService;
class OfflineDoor;
class SnackbarService;

// The "Agentur wechseln" button of the menu: it lists the signed-in user's
// accounts (agencies) in a bottom sheet, the current one in green, and asks
// the server to switch to the one tapped. Another agency, while check-ins
// the door made offline still wait to be sent, is asked about first
// ("Trotzdem wechseln"). Without a connection it says so and opens no sheet.
class AccountSwitcher : public QWidget
{
    Q_OBJECT
public:
    AccountSwitcher(AccountService &accountService, NavigationService &navigationService,
                    SnackbarService &snackbarService, OfflineDoor &offlineDoor, QWidget *parent = nullptr);

    void onOpenAccountSwitcher();
    void switchAccount(const QString &id);

    // The sheet's content while it is open.
    QWidget *sheetContent() const { return m_sheetContent; }

    // Whether `account` is the current one: its id equals the current
    // account's id, where a missing id on either side counts as equal.
    static bool isCurrent(const Account &account, const std::optional<UserInfo> &user);
    static QString label(const Account &account);

Q_SIGNALS:
    // The sheet has opened (after both calls have ended).
    void sheetOpened();
    // No sheet opens: the server cannot be reached (a notice says so).
    void choiceUnavailable();
    // The server has answered a switch, whatever it said.
    void switchAnswered();

private:
    void openSheet(const QList<Account> &accounts, const std::optional<UserInfo> &user);
    void onAccountPressed(const std::optional<QString> &id, bool current);
    // Asks the server to switch; the answer comes as switchAnswered().
    void startSwitch(const QString &id);
    void closeSheet();

    AccountService &m_accountService;
    NavigationService &m_navigationService;
    SnackbarService &m_snackbarService;
    OfflineDoor &m_offlineDoor;
    QPointer<QWidget> m_sheetContent;
    ClassLog log;
};
