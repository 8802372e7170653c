/*
 * Remembers the agency last read from the server for one owner. A read derives it from the user's
 * details and keeps it only if no switch began meanwhile. Forgetting raises two counters: one
 * makes reads under way fail, the other shows observers that the knowledge changed.
 */
#include "services/agency_selection.h"

#include "entities/failure.h"
#include "entities/user_info.h"
#include "platform/json.h"
#include "services/account_api_service.h"

AgencySelection::AgencySelection(AccountApiService &accounts)
    : m_accounts(accounts)
{
    log.init(QStringLiteral("AgencySelection"), QStringLiteral("initLog()"));
}

std::optional<SelectedAgency> AgencySelection::of(const QString &owner) const
{
    if (owner.isEmpty() || owner != m_owner)
        return std::nullopt;
    return m_agency;
}

SelectedAgency AgencySelection::agencyOf(const UserInfo &user)
{
    const Account &account = user.currentAccount;
    SelectedAgency agency;
    // The prefix keeps an account id apart from an agency id: account "7" without an agency id
    // becomes "account:7".
    if (account.agency.id && !account.agency.id->isEmpty())
        agency.id = *account.agency.id;
    else if (account.id && !account.id->isEmpty())
        agency.id = QStringLiteral("account:") + *account.id;
    else
        throw Failure(QStringLiteral("Antwort des Servers nennt keine Agentur"));
    agency.name = account.agency.displayName.value_or(QStringLiteral("Agentur ohne Namen"));
    return agency;
}

QCoro::Task<SelectedAgency> AgencySelection::read(QString owner)
{
    // Taken before the first suspension, because forget() can run while the answer is awaited.
    const quint64 switchesBefore = m_switches;
    const HttpReply reply = co_await m_accounts.getCurrentAccount();
    if (reply.status != 200)
        throw Failure(QStringLiteral("Agentur nicht lesbar (Status %1)").arg(reply.status));
    const SelectedAgency agency = agencyOf(UserInfo::fromJson(Json::parseObject(reply.body)));
    // A switch started while the answer was on its way: the answer may be
    // of before it.
    if (m_switches != switchesBefore)
        throw Failure(QStringLiteral("Agentur wird gewechselt"));
    // Reading the same agency again leaves the generation alone. After forget() the empty optional
    // differs from any agency, so the next successful read counts as a change.
    if (owner != m_owner || m_agency != agency) {
        log.info(QStringLiteral("read(): the server has selected ") + agency.id);
        m_owner = owner;
        m_agency = agency;
        ++m_generation;
    }
    co_return agency;
}

void AgencySelection::forget()
{
    m_agency.reset();
    ++m_switches;
    ++m_generation;
}
