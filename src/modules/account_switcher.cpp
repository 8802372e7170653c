/*
 * Offers a button that lets the user change to another agency. A tap loads the accounts and the
 * user in a detached coroutine, openSheet() turns them into one button per account, and
 * onAccountPressed() decides whether to switch at once or to ask about waiting check-ins first.
 * Both ways end in startSwitch(), which sends the request without holding up the screen.
 * Coroutines reach the widget through a QPointer, since it may be destroyed while they wait,
 * whereas the services are raw pointers and have to outlive the calls.
 */
#include "modules/account_switcher.h"

#include "modules/app_theme.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_bottom_modal.h"
#include "modules/custom_button.h"
#include "modules/pending_check_ins_question.h"
#include "platform/async.h"
#include "services/account_service.h"
#include "services/navigation_service.h"
#include "services/offline_door.h"
#include "services/snackbar_service.h"

#include <QCoroTask>
#include <QVBoxLayout>

AccountSwitcher::AccountSwitcher(AccountService &accountService, NavigationService &navigationService,
                                 SnackbarService &snackbarService, OfflineDoor &offlineDoor, QWidget *parent)
    : QWidget(parent)
    , m_accountService(accountService)
    , m_navigationService(navigationService)
    , m_snackbarService(snackbarService)
    , m_offlineDoor(offlineDoor)
{
    setObjectName(QStringLiteral("AccountSwitcher"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *button = new CustomButton(QStringLiteral("Agentur wechseln"), [this] { onOpenAccountSwitcher(); },
                                    AppTheme::color(AppTheme::kGreen), Qt::white, true, this);
    button->setObjectName(QStringLiteral("accountSwitcherButton"));
    layout->addWidget(button);
    log.init(QStringLiteral("AccountSwitcher"), QStringLiteral("initLog()"));
}

void AccountSwitcher::onOpenAccountSwitcher()
{
    // Both lists are fetched one after the other; the sheet opens only if
    // the switcher is still on screen by then, and the server answered.
    auto load = [](QPointer<AccountSwitcher> self, AccountService *service) -> QCoro::Task<> {
        const AccountChoice choice = co_await service->getAccountChoice();
        // Without the server there is nothing to choose from: its notice
        // has said so, and no empty sheet opens.
        if (choice.unavailable) {
            if (self)
                Q_EMIT self->choiceUnavailable();
            co_return;
        }
        // A switcher that is hidden by now gets neither a sheet nor a signal.
        if (self && self->isVisible())
            self->openSheet(choice.accounts, choice.user);
    };
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine's frame, while captures would die with the lambda when this method returns.
    Async::startDetached(load(QPointer<AccountSwitcher>(this), &m_accountService),
                         QStringLiteral("AccountSwitcher@onOpenAccountSwitcher"));
}

bool AccountSwitcher::isCurrent(const Account &account, const std::optional<UserInfo> &user)
{
    // Two empty optionals compare equal, so an account without an id counts as current when there
    // is no user or the user's current account has no id. An empty id against a set one is not
    // equal.
    const std::optional<QString> currentId = user ? user->currentAccount.id : std::nullopt;
    return account.id == currentId;
}

QString AccountSwitcher::label(const Account &account)
{
    // The substitute stands in only for a missing name; a name that is present but empty is
    // returned as it is.
    return account.agency.displayName.value_or(QStringLiteral("Agentur ohne Namen"));
}

void AccountSwitcher::openSheet(const QList<Account> &accounts, const std::optional<UserInfo> &user)
{
    QList<QWidget *> buttons;
    for (const Account &account : accounts) {
        const bool current = isCurrent(account, user);
        const QColor background = current ? AppTheme::color(AppTheme::kGreen) : QColor(Qt::white);
        const QColor text = current ? QColor(Qt::white) : AppTheme::color(AppTheme::kDarkGrey);
        // Copied because the button's callback runs long after the loop, when the account
        // reference is no longer valid.
        const std::optional<QString> id = account.id;
        auto *button = new CustomButton(
            label(account), [this, id, current] { onAccountPressed(id, current); }, background, text, current);
        button->setObjectName(QStringLiteral("accountButton"));
        button->setProperty("current", current);
        buttons << button;
    }
    auto *content = new CustomBottomModal(buttons);
    content->setObjectName(QStringLiteral("accountSheet"));
    // The QPointer turns null by itself once the content is deleted, which closeSheet() relies on.
    m_sheetContent = content;
    BottomSheetRoute::show(content);
    Q_EMIT sheetOpened();
}

void AccountSwitcher::onAccountPressed(const std::optional<QString> &id, bool current)
{
    // Without an id there is nothing to send, so the notice is all that happens and the sheet
    // stays open for another choice.
    if (!id) {
        Async::startDetached(m_snackbarService.showSnackBar(QStringLiteral("Keine AgenturId gefunden!"), true),
                             QStringLiteral("AccountSwitcher@showSnackBar"));
        return;
    }
    // The current account counts as 0 whatever is queued, because it leads to no other agency.
    // With 3 check-ins waiting, a tap on the current account goes straight on, while a tap on
    // another one asks about 3. An unreadable queue is tested before the count and passes its own
    // marker instead.
    const int waiting = current             ? 0
        : m_offlineDoor.isQueueUnreadable() ? PendingCheckInsQuestion::kUnreadable
                                            : m_offlineDoor.waitingCount();
    if (waiting == 0) {
        switchAccount(*id);
        return;
    }
    // The list of agencies makes way for the question.
    closeSheet();
    PendingCheckInsQuestion *question =
        PendingCheckInsQuestion::ask(waiting, PendingCheckInsQuestion::Leaving::AccountSwitch);
    if (!question)
        return;
    log.info(QStringLiteral("onAccountPressed(): %1 offline check-ins wait; asked before the switch").arg(waiting));
    // Calls startSwitch() and not switchAccount(): the sheet is already closed, and a second
    // closeSheet() could navigate back from the page below.
    connect(question, &PendingCheckInsQuestion::leaveChosen, this, [this, id = *id] { startSwitch(id); });
    // Choosing to wait starts no switch; it only tries to send the queue.
    connect(question, &PendingCheckInsQuestion::waitChosen, this, [this] {
        Async::startDetached(m_offlineDoor.sendQueue(), QStringLiteral("AccountSwitcher@sendQueue"));
    });
}

// Expects the sheet to be open, as closeSheet() falls back to navigating back when it finds none.
// The sheet closes without waiting for the server's answer.
void AccountSwitcher::switchAccount(const QString &id)
{
    startSwitch(id);
    closeSheet();
}

void AccountSwitcher::startSwitch(const QString &id)
{
    // The switch goes on without the sheet; only a failure is reported.
    auto task = [](QPointer<AccountSwitcher> self, AccountService *service, QString id) -> QCoro::Task<> {
        co_await service->setAccount(id);
        if (self)
            Q_EMIT self->switchAnswered();
    };
    Async::startDetached(task(QPointer<AccountSwitcher>(this), &m_accountService, id),
                         QStringLiteral("AccountService@setAccount"));
}

// Removes the very route that holds the content, wherever it lies in the stack. Plain back
// navigation is left for when the content is gone or no route holds it.
void AccountSwitcher::closeSheet()
{
    // A notice above the sheet ("Keine AgenturId gefunden!") must not be
    // what closes instead of the sheet.
    if (!m_sheetContent || !BottomSheetRoute::closeHolding(m_sheetContent))
        m_navigationService.navigateBack();
}
