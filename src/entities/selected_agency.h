#pragma once

#include <QString>

// The agency selected on the server for the signed-in account: the door's
// queue of offline check-ins is kept per agency, since the server takes a
// check-in only under the agency of its event.
struct SelectedAgency
{
    // The agency's id, or "account:" + the account's id where the server
    // names no agency id (an account belongs to exactly one agency).
    QString id;
    // Its display name, for staff.
    QString name;

    bool operator==(const SelectedAgency &other) const = default;
};
