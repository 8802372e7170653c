/*
 * Turns a scan result into the German texts that name the action, the person and the size of the
 * change. Which person is named depends on how many persons changed: from two on, the ticket's row
 * takes precedence over the marked rows, in the name and in the subtitle alike. Every function
 * reads the result without changing it, and missing parts lead to a fallback text or an empty
 * string.
 */
#include "services/scan_outcome_text.h"

#include <algorithm>

namespace {

const QString kCheckedIn = QStringLiteral("Eingecheckt");
const QString kCheckedOut = QStringLiteral("Ausgecheckt");
const QString kCheckedInAndOut = QStringLiteral("Ein und Ausgecheckt");

QList<GuestListElement> guestListOf(const ScanResult &result)
{
    return result.guestList.value_or(QList<GuestListElement>());
}

qsizetype changedCount(const ScanResult &result)
{
    // Counts check-ins and check-outs together, so one person in and one out already make a group
    // of 2.
    return result.changedPersons.checkinGuests.size() + result.changedPersons.checkoutGuests.size();
}

// The row the panel names on its own in place of the marked rows: the
// ticket's person of a scan that changed several persons.
std::optional<qsizetype> groupTicketRow(const ScanResult &result)
{
    // With a single change the marked rows name the person well enough. Callers use the row as an
    // index into the guest list without a further check, so it must belong to that same list.
    if (changedCount(result) < 2 || !result.ticketRow)
        return std::nullopt;
    return result.ticketRow;
}

QString personsText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 Person") : QString::number(count) + QStringLiteral(" Personen");
}

} // namespace

namespace ScanOutcomeText {

// A fixed check-in or check-out mode settles the name at once. Only the combined mode goes on to
// the escort mode and the presence of the guests.
QString actionName(const ScanResult &result)
{
    if (!result.settings)
        return {};
    const ScannerSettings &settings = *result.settings;
    const QList<GuestListElement> guests = guestListOf(result);

    switch (settings.checkinMode) {
    case CheckinMode::checkIn:
        return kCheckedIn;
    case CheckinMode::checkOut:
        return kCheckedOut;
    case CheckinMode::checkInAndOut:
        break;
    }

    // The list tells the state before the change: a present person has just
    // been checked out.
    switch (settings.escortCheckinMode) {
    case EscortCheckinMode::explicitGuest: {
        const auto selected =
            std::find_if(guests.cbegin(), guests.cend(), [](const GuestListElement &guest) { return guest.selected; });
        if (selected == guests.cend())
            return kCheckedInAndOut;
        // The first marked row decides, even when several are marked.
        return selected->checkedIn ? kCheckedOut : kCheckedIn;
    }
    case EscortCheckinMode::all: {
        // With three guests of whom one was present, neither test holds and the mixed name is
        // used: that scan let two in and one out.
        const auto present = [](const GuestListElement &guest) { return guest.checkedIn; };
        if (std::all_of(guests.cbegin(), guests.cend(), present))
            return kCheckedOut;
        if (std::none_of(guests.cbegin(), guests.cend(), present))
            return kCheckedIn;
        return kCheckedInAndOut;
    }
    case EscortCheckinMode::mainGuestOnly:
        return !guests.isEmpty() && guests.first().checkedIn ? kCheckedOut : kCheckedIn;
    case EscortCheckinMode::manualSelection:
        return kCheckedInAndOut;
    }
    return {};
}

bool isCheckOut(const ScanResult &result)
{
    // The mixed action does not count as a check-out, nor does a result without settings.
    return actionName(result) == kCheckedOut;
}

// Tries the ticket's person of a group scan, then the marked rows, then the registration's name
// and last its e-mail address. A blank group name does not end the search but falls through to the
// marked rows.
QString guestName(const ScanResult &result)
{
    const QList<GuestListElement> guests = guestListOf(result);
    if (const auto row = groupTicketRow(result); row && !guests.at(*row).name.trimmed().isEmpty())
        return guests.at(*row).name.trimmed();

    QStringList selectedNames;
    for (const GuestListElement &guest : guests) {
        if (guest.selected)
            selectedNames << shownName(guest.name);
    }
    if (!selectedNames.isEmpty())
        return selectedNames.join(QStringLiteral(", "));

    if (!result.guestInfo)
        return {};
    const GuestInfo &info = *result.guestInfo;
    // Trimming removes the joining blank when one part is missing: "Anna" without a last name
    // gives "Anna", and two missing parts give an empty string, which leads on to the e-mail
    // address.
    const QString fullName =
        (info.firstName.value_or(QString()) + QLatin1Char(' ') + info.lastName.value_or(QString())).trimmed();
    if (!fullName.isEmpty())
        return fullName;
    return shownName(info.email.value_or(QString()));
}

QString shownName(const QString &name)
{
    // A person without names arrives as a lone blank.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Gast ohne Name") : trimmed;
}

QString subtitle(const ScanResult &result)
{
    const QList<GuestListElement> guests = guestListOf(result);
    const std::optional<qsizetype> groupRow = groupTicketRow(result);
    // Must follow the same choice as guestName(), or the subtitle could call a main guest an
    // escort because some other row is marked.
    const bool namesEscort = groupRow ? guests.at(*groupRow).isEscort
                                      : std::any_of(guests.cbegin(), guests.cend(), [](const GuestListElement &guest) {
                                            return guest.selected && guest.isEscort;
                                        });
    if (!namesEscort)
        return {};

    // The first row is the main guest. A blank name there falls back to the registration's e-mail
    // address, then to a fixed text, so the brackets are never left without a name.
    QString mainGuestName = guests.isEmpty() ? QString() : guests.first().name.trimmed();
    if (mainGuestName.isEmpty() && result.guestInfo)
        mainGuestName = result.guestInfo->email.value_or(QString());
    if (mainGuestName.isEmpty())
        mainGuestName = QStringLiteral("Gast ohne Name oder Email");
    return QStringLiteral("( Begleitung von ") + mainGuestName + QStringLiteral(" )");
}

QString groupLine(const ScanResult &result)
{
    if (changedCount(result) < 2)
        return {};
    const qsizetype in = result.changedPersons.checkinGuests.size();
    const qsizetype out = result.changedPersons.checkoutGuests.size();
    if (out == 0)
        return personsText(in) + QStringLiteral(" eingecheckt");
    if (in == 0)
        return personsText(out) + QStringLiteral(" ausgecheckt");
    // Only the first number carries the noun: 1 in and 2 out give "1 Person eingecheckt, 2
    // ausgecheckt".
    return personsText(in) + QStringLiteral(" eingecheckt, ") + QString::number(out) + QStringLiteral(" ausgecheckt");
}

} // namespace ScanOutcomeText
