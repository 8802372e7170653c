#pragma once

#include <QString>

// The states of a registration as the server names them, and which of them
// let a guest in.
namespace RegistrationStatus {

// Confirmed, appeared, added or open: the guest is expected. Declined, on
// the waiting list, cancelled, or invited without a reply: staff are asked
// first. An unknown or empty status is not questioned; the server decides.
bool admits(const QString &status);
// "Abgesagt" for "DECLINED", "Warteliste" for a waiting list, "Storniert"
// for a cancellation; other statuses as the server spells them.
QString words(const QString &status);

} // namespace RegistrationStatus
