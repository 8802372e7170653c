#pragma once

#include <QString>
#include <QStringList>

// Whether a scanned text has the form of the service's own ticket
// addresses: base URL + "checkin/" + registration id (and more after it),
// under the server address of the shift (same scheme, host and port), or
// "https://" + a ticket host kept with that address + "/checkin/" + id. No
// user info. Offline the door looks a ticket up in its local list by that id
// alone, so only such tickets may be: any other address may carry a real id
// (online the server judges the whole text).
namespace ServiceTicketForm {

bool matches(const QString &ticket, const QString &serverBase, const QStringList &ticketHosts);
// The ticket hosts kept with a server address: the built-in list of the
// production server's; none for any other address.
QStringList ticketHostsOf(const QString &serverBase);

} // namespace ServiceTicketForm
