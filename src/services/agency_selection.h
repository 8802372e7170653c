#pragma once

#include "entities/selected_agency.h"
#include "logging.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class AccountApiService;
struct UserInfo;

// Which agency the server has selected for the signed-in account, as the
// door last read it (its user details), so that check-ins admitted offline
// are kept for that agency and sent only while it is selected. The
// selection is the server's and can change behind the app's back, so the
// queue reads it again before each run. Unknown after a switch until read.
class AgencySelection
{
public:
    explicit AgencySelection(AccountApiService &accounts);

    // The agency last read for this owner ("origin|email"); none when
    // unknown or read for another owner.
    std::optional<SelectedAgency> of(const QString &owner) const;
    // Reads the server's selection now and keeps it. Fails when the service
    // does not answer it (a transport failure, an expired sign-in, a status
    // other than 200, an answer that names no account).
    QCoro::Task<SelectedAgency> read(QString owner);
    // A switch is under way: the selection is unknown until read again.
    void forget();
    // Counts every change of what is known, so that a run under one agency
    // notices a switch.
    quint64 generation() const { return m_generation; }

    static SelectedAgency agencyOf(const UserInfo &user);

private:
    AccountApiService &m_accounts;
    QString m_owner;
    std::optional<SelectedAgency> m_agency;
    quint64 m_generation = 0;
    quint64 m_switches = 0;
    ClassLog log;
};
