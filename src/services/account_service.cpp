/*
 * Reads the signed-in user and the selectable accounts, and switches between accounts. Requests go
 * through the account API and the answers are decoded here; an exception ends in one shared step
 * that logs it and starts an error notice, so callers see an empty result instead. The combined
 * read fetches the accounts first and skips the user when the server is out of reach. A switch
 * tells the offline door before its request starts and informs it again once the outcome is known.
 */
#include "services/account_service.h"

#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/json.h"
#include "services/door_session.h"
#include "services/offline_door.h"
#include "services/service_reachability.h"

AccountService::AccountService()
    : m_accountApiService(locate<AccountApiService>())
    , m_snackbarService(locate<SnackbarService>())
{
    log.init(QStringLiteral("AccountService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<std::optional<UserInfo>> AccountService::getCurrentAccount()
{
    try {
        const HttpReply reply = co_await m_accountApiService.getCurrentAccount();
        if (reply.status != 200)
            co_return std::nullopt;
        co_return UserInfo::fromJson(Json::parseObject(reply.body));
    } catch (...) {
        reportFailure(QStringLiteral("Error: Failed to get UserInfo!"), QStringLiteral("Fehler beim laden der UserInfo."),
                      std::current_exception());
    }
    co_return std::nullopt;
}

// Lets exceptions through, because its two callers treat them differently: getAccounts reports
// every one alike, while getAccountChoice first sorts out an unreachable server.
QCoro::Task<QList<Account>> AccountService::fetchAccounts()
{
    const HttpReply reply = co_await m_accountApiService.getAccounts();
    if (reply.status != 200)
        co_return QList<Account>();
    QList<Account> accounts;
    for (const simdjson::dom::element element : Json::parseArray(reply.body)) {
        // get() returns an error code that is non-zero when the element is no object. One such
        // element rejects the whole answer, so the list is never silently shortened.
        simdjson::dom::object object;
        if (element.get_object().get(object))
            throw JsonDecodeFailure(QStringLiteral("Antwort des Servers: Account ist kein JSON-Objekt"));
        accounts.append(Account::fromJson(object));
    }
    co_return accounts;
}

QCoro::Task<QList<Account>> AccountService::getAccounts()
{
    try {
        // Awaited inside the try block, so that an exception from the fetch surfaces here and
        // reaches the handler.
        co_return co_await fetchAccounts();
    } catch (...) {
        reportFailure(QStringLiteral("Error: Failed to get accounts!"), QStringLiteral("Fehler beim laden der Accounts."),
                      std::current_exception());
    }
    co_return QList<Account>();
}

QString AccountService::offlineText()
{
    return QStringLiteral("Agentur kann offline nicht gewechselt werden – keine Verbindung zum Server");
}

QCoro::Task<AccountChoice> AccountService::getAccountChoice()
{
    AccountChoice choice;
    // Carried out of the handler because C++ allows no co_await inside one, and the path after an
    // ordinary failure still awaits the user.
    std::exception_ptr failure;
    try {
        choice.accounts = co_await fetchAccounts();
    } catch (...) {
        failure = std::current_exception();
    }
    // A null failure means that the fetch completed, which includes the empty list given for a
    // status other than 200.
    const bool offline = failure && ServiceReachability::isUnreachableFailure(failure);
    if (offline || isNetworkLoginFailure(failure)) {
        // No server to ask: the user's details would fail alike, and an
        // empty sheet would look like a user without agencies.
        log.info(QStringLiteral("Error: Failed to get accounts!"));
        log.info(QStringLiteral("Ex: ") + failureDisplayText(failure));
        choice.unavailable = offline ? offlineText() : failureDisplayText(failure);
        Async::startDetached(m_snackbarService.showSnackBar(*choice.unavailable, true),
                             QStringLiteral("AccountService notice"));
        co_return choice;
    }
    // Any other failure is reported, but the user is still asked for: the choice then has no
    // accounts, perhaps a user, and no `unavailable` text.
    if (failure)
        reportFailure(QStringLiteral("Error: Failed to get accounts!"), QStringLiteral("Fehler beim laden der Accounts."),
                      failure);
    choice.user = co_await getCurrentAccount();
    co_return choice;
}

QCoro::Task<> AccountService::setAccount(QString id)
{
    OfflineDoor &offline = locate<OfflineDoor>();
    bool switched = false;
    try {
        // Queued check-ins go out only under the agency they were made for:
        // none leaves while the selection changes.
        co_await offline.accountSwitchStarting();
        const HttpReply reply = co_await m_accountApiService.setAccount(id);
        // Thrown so that a refusal takes the same path as a transport failure: the handler below
        // reports it and `switched` stays false.
        if (reply.status != 200)
            throw Failure(QStringLiteral("Accountwechsel war nicht erfolgreich. Status: ") + QString::number(reply.status));
        // Set as soon as the server has accepted. An exception from the steps after it still gives
        // the error notice, but accountSwitchFailed is then not called, since the server's
        // selection did change.
        switched = true;
        // Another agency's guests: the shift at the door starts anew.
        locate<DoorSession>().end();
        offline.accountSwitched();
    } catch (...) {
        reportFailure(QStringLiteral("Error: Failed to switch account!"),
                      QStringLiteral("Fehler beim wechseln des Accounts."), std::current_exception());
    }
    if (!switched)
        offline.accountSwitchFailed();
}

void AccountService::reportFailure(const QString &logLine, const QString &notice, std::exception_ptr error)
{
    const QString description = failureDisplayText(error);
    log.info(logLine);
    log.info(QStringLiteral("Ex: ") + description);
    // An untrusted certificate, or a network that wants a login first, is
    // for staff to act on (a changed proxy, a wrong address, a portal), so
    // the notice says so.
    const QString shown = isTlsFailure(error) || isNetworkLoginFailure(error) ? notice + u' ' + description : notice;
    // Not awaited, so the caller gets its result without waiting for the notice to finish.
    Async::startDetached(m_snackbarService.showSnackBar(shown, true), QStringLiteral("AccountService notice"));
}
