#pragma once

#include <QString>

// What a ticket's text looks like: the address of its registration's
// check-in page on the service ("https://…/checkin/v-1012?type=main").
namespace TicketAddress {

// Whether the whole text (white space at the ends aside) is a ticket's
// address rather than something a person types into a field.
bool isTicket(const QString &text);

// Where a ticket's address at the end of the text begins, for a ticket
// typed after text already in a field ("Schmidthttps://…"); also a ticket
// typed by a scanner with the US keyboard layout ("SchmidthttpsÖ--…").
// -1 when the text does not end in one.
qsizetype startOfTrailingTicket(const QString &text);

} // namespace TicketAddress
