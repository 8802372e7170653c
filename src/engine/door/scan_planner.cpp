/*
 * Turns one scan's registration, settings and ticket person into a plan. plan() first lets
 * decide() fill the guest list, the ticket's row and any selection mark, then has plannedChange()
 * work out the persons to change from that list, so the two steps must run in this order. An
 * exception thrown in either step is caught and handed back as a refusal, together with the result
 * as far as it was filled.
 */
#include "engine/door/scan_planner.h"

#include "entities/failure.h"

#include <algorithm>

namespace {

struct CheckFlags
{
    bool checkIn;
    bool checkOut;
};

CheckFlags flagsFor(CheckinMode mode)
{
    switch (mode) {
    case CheckinMode::checkIn:
        return {true, false};
    case CheckinMode::checkOut:
        return {false, true};
    case CheckinMode::checkInAndOut:
        return {true, true};
    }
    // Reached only by a value outside the three modes, which then counts as check-in only.
    return {true, false};
}

// The guest-list row a ticket names, or nothing when it names nobody.
// An escort position outside the registration fails.
std::optional<qsizetype> explicitRow(const std::optional<ExplicitGuest> &guest, qsizetype listLength)
{
    if (!guest)
        return std::nullopt;
    if (!guest->isEscort)
        return 0;
    const qint64 position = guest->escortNr.value_or(-1);
    // Row 0 is the main guest, so valid positions run from 0 to listLength - 2. With three rows,
    // positions 0 and 1 give rows 1 and 2, while position 2 throws; a missing number became -1 and
    // throws too.
    if (position < 0 || position >= listLength - 1)
        throw Failure(QStringLiteral("Keine gültiger expliziter Gast in Ticket URL enthalten."));
    return qsizetype(position + 1);
}

// The row of the ticket's person for naming it on the panel; nothing for a
// ticket that names nobody or a position the registration lacks.
std::optional<qsizetype> ticketRowOf(const std::optional<ExplicitGuest> &guest, qsizetype listLength)
{
    if (!guest)
        return std::nullopt;
    if (!guest->isEscort)
        return 0;
    // Compared before adding: the main guest's row comes first.
    const qint64 position = guest->escortNr.value_or(-1);
    // The bounds are those of explicitRow, but a bad position gives nothing instead of throwing:
    // decide() asks for this row in every escort mode, also where the ticket's person does not
    // steer the scan.
    if (position < 0 || position >= listLength - 1)
        return std::nullopt;
    return qsizetype(position + 1);
}

// Whether a refused scan wanted to check in the person whose ticket it was,
// and that person is inside already.
bool isScannedPersonInside(const ScanResult &result)
{
    if (!result.settings || !result.guestList || result.guestList->isEmpty()
        || result.settings->checkinMode == CheckinMode::checkOut)
        return false;
    const QList<GuestListElement> &guests = *result.guestList;
    const auto marked =
        std::find_if(guests.cbegin(), guests.cend(), [](const GuestListElement &guest) { return guest.selected; });
    // decide() sets a mark only in explicitGuest mode; when no guest is marked, the first row
    // decides.
    return marked != guests.cend() ? marked->checkedIn : guests.first().checkedIn;
}

} // namespace

ScanPlanner::ScanPlanner(const GuestListRules &rules)
    : m_rules(rules)
{
}

ScanPlanner::PlannedScan ScanPlanner::plan(ScanResult result, const std::optional<ExplicitGuest> &explicitGuest) const
{
    using Step = PlannedScan::Step;
    try {
        if (decide(result, explicitGuest) == Step::OpensDetails)
            return PlannedScan {Step::OpensDetails, std::move(result), {}};
    } catch (...) {
        return PlannedScan {Step::Refused, std::move(result), std::current_exception()};
    }
    try {
        result.requestedPersons = plannedChange(result);
    } catch (...) {
        // Has to be worked out before result is moved from in the return below. A failure in
        // decide() leaves this flag as it was.
        result.refusedAsCheckedIn = isScannedPersonInside(result);
        return PlannedScan {Step::Refused, std::move(result), std::current_exception()};
    }
    return PlannedScan {Step::Ready, std::move(result), {}};
}

ScanPlanner::PlannedScan::Step ScanPlanner::decide(ScanResult &result,
                                                   const std::optional<ExplicitGuest> &explicitGuest) const
{
    // The caller must have set both guestInfo and settings, because this method dereferences them
    // directly.
    const GuestInfo &guestInfo = *result.guestInfo;
    if (!guestInfo.visitorId)
        throw Failure(QStringLiteral("No GuestInfo Found"));
    const QString visitorId = *guestInfo.visitorId;

    QList<GuestListElement> guestList = m_rules.getGuestList(guestInfo);
    result.visitorId = visitorId;
    result.guestList = guestList;
    result.ticketRow = ticketRowOf(explicitGuest, guestList.size());

    // A registration without persons has nobody to check in; reporting
    // that as a success would tell the staff the guest was admitted.
    const qint64 visitorCount = guestInfo.visitorCount.value_or(0);
    if (visitorCount < 1)
        throw Failure(QStringLiteral("Die Anmeldung enthält keinen Gast zum Einchecken."));

    switch (result.settings->escortCheckinMode) {
    case EscortCheckinMode::manualSelection:
        // A single person leaves staff nothing to choose, so a count of 1 goes on to
        // plannedChange().
        if (visitorCount > 1)
            return PlannedScan::Step::OpensDetails;
        break;
    case EscortCheckinMode::explicitGuest: {
        const std::optional<qsizetype> row = explicitRow(explicitGuest, guestList.size());
        if (!row)
            return PlannedScan::Step::OpensDetails;
        guestList[*row].selected = true;
        // The mark was set on the local list, but plannedChange() and isScannedPersonInside() look
        // for it in result, so the list is stored a second time.
        result.guestList = guestList;
        break;
    }
    case EscortCheckinMode::all:
    case EscortCheckinMode::mainGuestOnly:
        break;
    }
    return PlannedScan::Step::Ready;
}

CheckInOutList ScanPlanner::plannedChange(const ScanResult &result) const
{
    if (!result.settings || !result.guestList)
        throw Failure(QStringLiteral("No GuestInfo Found"));
    const ScannerSettings &settings = *result.settings;
    const QList<GuestListElement> &guestList = *result.guestList;
    const CheckFlags flags = flagsFor(settings.checkinMode);
    switch (settings.escortCheckinMode) {
    // Through plan(), manualSelection gets here only with a visitor count of 1, since decide()
    // sends larger counts to the details.
    case EscortCheckinMode::manualSelection:
    case EscortCheckinMode::mainGuestOnly:
        return m_rules.plannedCheckInGuests(guestList, flags.checkIn, flags.checkOut, true);
    case EscortCheckinMode::all:
        return m_rules.plannedCheckInGuests(guestList, flags.checkIn, flags.checkOut, false);
    case EscortCheckinMode::explicitGuest:
        break;
    }
    const auto marked = std::find_if(guestList.cbegin(), guestList.cend(),
                                     [](const GuestListElement &guest) { return guest.selected; });
    const bool markedPresent = marked != guestList.cend() && marked->checkedIn;
    // In checkInAndOut mode the marked person's state picks the direction: someone inside is
    // checked out, someone outside is checked in. The other two modes ignore that state here.
    const bool checkOutMarked = settings.checkinMode == CheckinMode::checkOut
        || (settings.checkinMode == CheckinMode::checkInAndOut && markedPresent);
    return checkOutMarked ? m_rules.plannedSelectedCheckOut(guestList) : m_rules.plannedSelectedCheckIn(guestList);
}
