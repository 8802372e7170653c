/*
 * Carries a scanned ticket from its text to a stored check-in or check-out, with one ScanResult
 * handed from step to step and filled on the way. Settings and registration are gathered first,
 * decide() then chooses between the details screen and a direct change, plan() works out the
 * persons, and sendPlanned() sends them. confirmCheckInOut() compares the request with the
 * server's state, both after an unreadable answer and on a retry. Failures in these steps end in
 * failed(), which tells a refused ticket from a lost connection and an expired sign-in.
 */
#include "services/scanner_service.h"

#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "entities/sign_in_expired_failure.h"
#include "locator.h"
#include "route_names.h"
#include "services/service_reachability.h"

#include <algorithm>

namespace {

// The two texts differ in what is known: after a failed lookup no change has been requested, while
// after a lost check-in the server may have stored it.
const QString kLookupUnreached = QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft");
const QString kCheckInUnconfirmed = QStringLiteral("Verbindung unterbrochen – Check-in nicht bestätigt");

struct CheckFlags
{
    bool checkIn;
    bool checkOut;
};

// Translates the mode into the directions a scan may take; with both set, a guest's presence
// decides. The last return covers values outside the enum and allows check-in only.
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
    // Escort positions start at 0 and row 0 is the main guest, so position n lies in row n + 1. A
    // list of 3 rows has the escort positions 0 and 1; position 2 fails because it is not below 3
    // - 1. A missing number becomes -1 and fails as well.
    const qint64 position = guest->escortNr.value_or(-1);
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
    // A missing escort number gives -2 + 1 = -1 and so no row. Nothing is thrown here, because the
    // row only serves the display and must not refuse a scan in modes that ignore the ticket's
    // person.
    const qint64 row = guest->isEscort ? guest->escortNr.value_or(-2) + 1 : 0;
    if (row < 0 || row >= listLength)
        return std::nullopt;
    return qsizetype(row);
}

// Whether a refused scan wanted to check in the person whose ticket it was,
// and that person is inside already.
bool isScannedPersonInside(const ScanResult &result)
{
    // In pure check-out mode being inside cannot be the reason for a refusal. Without settings or
    // guests there is nothing to judge by.
    if (!result.settings || !result.guestList || result.guestList->isEmpty()
        || result.settings->checkinMode == CheckinMode::checkOut)
        return false;
    const QList<GuestListElement> &guests = *result.guestList;
    const auto marked =
        std::find_if(guests.cbegin(), guests.cend(), [](const GuestListElement &guest) { return guest.selected; });
    // When no row is marked, the main guest in the first row stands for the ticket.
    return marked != guests.cend() ? marked->checkedIn : guests.first().checkedIn;
}

} // namespace

ScannerService::ScannerService()
    : m_scannerSettingsService(locate<ScannerSettingsService>())
    , m_scannerInputService(locate<ScannerInputService>())
    , m_checkInService(locate<CheckInService>())
    , m_navigationService(locate<NavigationService>())
{
    log.init(QStringLiteral("ScannerService"), QStringLiteral("initLog(): Ready to Log!"));
}

void ScannerService::navigateToGuestDetails(const QString &visitorId)
{
    m_navigationService.navigateToNamedRoute(RouteNames::details, visitorId);
}

// Returns nothing when the details screen was opened, because the staff then goes on there. A plan
// that is Done holds a finished failure result, which goes to the caller without any request being
// sent.
QCoro::Task<std::optional<ScanResult>> ScannerService::submitScan(QString text)
{
    PlannedScan planned = co_await planScan(std::move(text));
    switch (planned.step) {
    case PlannedScan::Step::OpensDetails:
        co_return std::nullopt;
    case PlannedScan::Step::Done:
        co_return planned.result;
    case PlannedScan::Step::Ready:
        break;
    }
    co_return co_await sendPlanned(std::move(planned.result));
}

QCoro::Task<ScannerService::PlannedScan> ScannerService::planScan(QString text)
{
    log.info(QStringLiteral("ScannerService@submitScan: ") + text);
    // Filled step by step, so that a failure result holds exactly what was
    // known when the failure happened.
    ScanResult result;
    try {
        // Settings come first, so that even a failed lookup returns a result that knows the
        // scanner's mode.
        const ScannerSettings settings = co_await m_scannerSettingsService.getScannerSettings();
        result.settings = settings;

        // Read before the lookup: a malformed escort number ends the scan without asking for the
        // registration.
        const std::optional<ExplicitGuest> explicitGuest = m_scannerInputService.extractExplicitGuest(text);
        log.info(QStringLiteral("submitScan(): explicit guest: isEscort: ")
                 + (explicitGuest ? Logging::boolText(explicitGuest->isEscort) : QStringLiteral("null"))
                 + QStringLiteral(", escortNr: ")
                 + Logging::orNull(explicitGuest ? explicitGuest->escortNr : std::nullopt));

        const GuestInfo guestInfo = co_await m_checkInService.getGestInfoFromQrData(text);
        result.guestInfo = guestInfo;
        if (decide(result, explicitGuest) == PlannedScan::Step::OpensDetails) {
            navigateToGuestDetails(result.visitorId);
            // The result is left empty because submitScan() drops it for this step.
            co_return PlannedScan {PlannedScan::Step::OpensDetails, {}};
        }
    } catch (...) {
        co_return PlannedScan {PlannedScan::Step::Done,
                               failed(std::move(result), std::current_exception(), ConnectionLoss::Lookup)};
    }
    // Stands outside the try block, since plan() turns its own failures into a result and reports
    // them as belonging to the check-in, not to the lookup.
    co_return plan(std::move(result));
}

// Does the work of planScan() without waiting, from a registration the caller already holds. It
// does not navigate: for OpensDetails the filled result is returned, so that the caller can open
// the screen with its visitorId.
ScannerService::PlannedScan ScannerService::planFromRegistration(const QString &text, const GuestInfo &guestInfo)
{
    log.info(QStringLiteral("ScannerService@planFromRegistration: ") + text);
    ScanResult result;
    try {
        result.settings = m_scannerSettingsService.readScannerSettings();
        result.guestInfo = guestInfo;
        const std::optional<ExplicitGuest> explicitGuest = m_scannerInputService.extractExplicitGuest(text);
        if (decide(result, explicitGuest) == PlannedScan::Step::OpensDetails)
            return PlannedScan {PlannedScan::Step::OpensDetails, std::move(result)};
    } catch (...) {
        return PlannedScan {PlannedScan::Step::Done,
                            failed(std::move(result), std::current_exception(), ConnectionLoss::Lookup)};
    }
    return plan(std::move(result));
}

// Needs settings and guestInfo to be set in the result, as both are dereferenced unchecked. The
// result is filled before the checks that may throw, so a refusal can still name the registration
// and its guests.
ScannerService::PlannedScan::Step ScannerService::decide(ScanResult &result,
                                                         const std::optional<ExplicitGuest> &explicitGuest)
{
    const GuestInfo &guestInfo = *result.guestInfo;
    if (!guestInfo.visitorId)
        throw Failure(QStringLiteral("No GuestInfo Found"));
    const QString visitorId = *guestInfo.visitorId;

    QList<GuestListElement> guestList = m_checkInService.getGuestList(guestInfo);
    result.visitorId = visitorId;
    result.guestList = guestList;
    // Set in every escort mode, because a group scan names the ticket's person even when the mode
    // itself pays no heed to the ticket.
    result.ticketRow = ticketRowOf(explicitGuest, guestList.size());

    // A registration without persons has nobody to check in; reporting
    // that as a success would tell the staff the guest was admitted.
    const qint64 visitorCount = guestInfo.visitorCount.value_or(0);
    if (visitorCount < 1)
        throw Failure(QStringLiteral("Die Anmeldung enthält keinen Gast zum Einchecken."));

    switch (result.settings->escortCheckinMode) {
    case EscortCheckinMode::manualSelection:
        // With a single visitor there is nothing to choose, so the scan goes straight on; with 2
        // or more the staff picks on the details screen.
        if (visitorCount > 1)
            return PlannedScan::Step::OpensDetails;
        break;
    case EscortCheckinMode::explicitGuest: {
        const std::optional<qsizetype> row = explicitRow(explicitGuest, guestList.size());
        // The mode needs a named person; a ticket that names nobody leaves the choice to the
        // staff.
        if (!row)
            return PlannedScan::Step::OpensDetails;
        guestList[*row].selected = true;
        // The mark was set on the local list, so it has to be stored again. plannedChange() and
        // the panel texts find the person by this mark.
        result.guestList = guestList;
        break;
    }
    case EscortCheckinMode::all:
    case EscortCheckinMode::mainGuestOnly:
        break;
    }
    return PlannedScan::Step::Ready;
}

ScannerService::PlannedScan ScannerService::plan(ScanResult result)
{
    try {
        result.requestedPersons = plannedChange(result);
    } catch (...) {
        // Must be worked out before the result is moved into failed().
        result.refusedAsCheckedIn = isScannedPersonInside(result);
        return PlannedScan {PlannedScan::Step::Done,
                            failed(std::move(result), std::current_exception(), ConnectionLoss::CheckInOut)};
    }
    return PlannedScan {PlannedScan::Step::Ready, std::move(result)};
}

// Keeps requestedPersons from the first attempt instead of planning anew. In the combined mode a
// new plan could turn a check-in that was stored after all into a check-out.
QCoro::Task<ScanResult> ScannerService::retryCheckInOut(ScanResult previous)
{
    log.info(QStringLiteral("ScannerService@retryCheckInOut: ") + previous.visitorId);
    previous.errorMessage.clear();
    previous.unansweredReason.clear();
    previous.connectionLoss = ConnectionLoss::None;
    previous.signInExpired = false;
    co_return co_await confirmCheckInOut(std::move(previous), true);
}

CheckInOutList ScannerService::plannedChange(const ScanResult &result) const
{
    if (!result.settings || !result.guestList)
        throw Failure(QStringLiteral("No GuestInfo Found"));
    const ScannerSettings &settings = *result.settings;
    const QList<GuestListElement> &guestList = *result.guestList;
    const CheckFlags flags = flagsFor(settings.checkinMode);
    switch (settings.escortCheckinMode) {
    // Manual selection gets here from decide() only for a registration with one visitor, so it can
    // share the main guest's path.
    case EscortCheckinMode::manualSelection:
    case EscortCheckinMode::mainGuestOnly:
        return m_checkInService.plannedCheckInGuests(guestList, flags.checkIn, flags.checkOut, true);
    case EscortCheckinMode::all:
        return m_checkInService.plannedCheckInGuests(guestList, flags.checkIn, flags.checkOut, false);
    case EscortCheckinMode::explicitGuest:
        break;
    }
    const auto marked = std::find_if(guestList.cbegin(), guestList.cend(),
                                     [](const GuestListElement &guest) { return guest.selected; });
    const bool markedPresent = marked != guestList.cend() && marked->checkedIn;
    // In the combined mode the marked person's presence picks the direction: inside means out,
    // outside means in. In pure check-in mode a person already inside still goes to the check-in
    // call.
    const bool checkOutMarked = settings.checkinMode == CheckinMode::checkOut
        || (settings.checkinMode == CheckinMode::checkInAndOut && markedPresent);
    return checkOutMarked ? m_checkInService.plannedSelectedCheckOut(guestList)
                          : m_checkInService.plannedSelectedCheckIn(guestList);
}

QCoro::Task<ScanResult> ScannerService::sendPlanned(ScanResult result)
{
    // A coroutine cannot wait inside a catch handler, so the handler only sets this flag and the
    // confirmation follows after the try block.
    bool unreadableAnswer = false;
    try {
        result.labelPath = co_await m_checkInService.checkInOutList(result.requestedPersons, result.visitorId);
        // Set only after the server's answer, so a failed request does not count anybody as
        // changed.
        result.changedPersons = result.requestedPersons;
    } catch (const UnreadableConfirmationFailure &) {
        unreadableAnswer = true;
    } catch (...) {
        co_return failed(std::move(result), std::current_exception(), ConnectionLoss::CheckInOut);
    }
    // The server took the request but its answer cannot be read: what it
    // stored is asked before anything is shown. Whatever is missing waits
    // for "Erneut versuchen"; nothing is sent again by itself.
    if (unreadableAnswer)
        co_return co_await confirmCheckInOut(std::move(result), false);
    co_return result;
}

// With sendMissing the persons the server lacks are sent again; without it the server is only
// asked, and a gap counts as a failure.
QCoro::Task<ScanResult> ScannerService::confirmCheckInOut(ScanResult result, bool sendMissing)
{
    try {
        // An empty request would have nothing missing and so pass as stored; it fails instead.
        if (!result.requestedPersons.canCheckInOrOut())
            throw Failure(QStringLiteral("No GuestInfo Found"));
        if (sendMissing) {
            const ConfirmedChange change =
                co_await m_checkInService.sendMissingChanges(result.visitorId, result.requestedPersons);
            log.info(QStringLiteral("confirmCheckInOut(): %1 already stored, %2 sent")
                         .arg(change.alreadyDone.checkinGuests.size() + change.alreadyDone.checkoutGuests.size())
                         .arg(change.sent.checkinGuests.size() + change.sent.checkoutGuests.size()));
            result.labelPath = change.labelPath;
        } else {
            const CheckInOutList missing =
                co_await m_checkInService.missingOnServer(result.visitorId, result.requestedPersons);
            // One missing person is enough to fail the whole scan, since a partly stored group
            // must not look complete. The log text lists who is missing, check-ins before
            // check-outs.
            if (missing.canCheckInOrOut())
                throw UnreadableConfirmationFailure(QStringLiteral("not stored: ")
                                                    + CheckInOutList::toLogText(missing.checkinGuests)
                                                    + CheckInOutList::toLogText(missing.checkoutGuests));
            log.info(QStringLiteral("confirmCheckInOut(): stored as requested"));
        }
        // Persons found already in place were changed by this scan's first
        // request: the scan changed all of them.
        result.changedPersons = result.requestedPersons;
    } catch (...) {
        co_return failed(std::move(result), std::current_exception(), ConnectionLoss::CheckInOut);
    }
    co_return result;
}

// Builds the result for the screen in one of three forms: sign-in expired, refused, or unanswered.
// The caller passes the loss that fits its step, and it is used only when the failure turns out to
// be a missing connection.
ScanResult ScannerService::failed(ScanResult result, std::exception_ptr error, ConnectionLoss lossIfUnreached) const
{
    // A failed scan must not hand on a label from an earlier step.
    result.labelPath.clear();
    if (isSignInExpiredFailure(error)) {
        // Not an answer about the ticket either; the log keeps the words of
        // the check-in service.
        try {
            // Thrown again to reach the typed exception behind the pointer. The single handler
            // suffices because the check above has established the type.
            std::rethrow_exception(error);
        } catch (const SignInExpiredFailure &expired) {
            // The qualified call takes the base class's text for the log, while the screen gets
            // the text of the sign-in failure itself.
            log.info(QStringLiteral("Kein gültiges Ticket gefunden: ") + expired.Failure::displayText());
            result.errorMessage = expired.displayText();
        }
        result.signInExpired = true;
        log.info(QStringLiteral("submitScan(): sign-in expired: ") + result.errorMessage);
        return result;
    }
    const QString detail = QStringLiteral("Kein gültiges Ticket gefunden: ") + failureDisplayText(error);
    log.info(detail);
    if (!isNoConnectionFailure(error)) {
        // An answered refusal leaves connectionLoss as it is, so the screen treats it as a verdict
        // on the ticket.
        result.errorMessage = detail;
        return result;
    }
    // Not an answer about the ticket: the screen offers to try again.
    result.connectionLoss = lossIfUnreached;
    result.serviceUnreachable = ServiceReachability::isUnreachableFailure(error);
    // The screen gets a fixed sentence for the step that was cut off; the technical cause is kept
    // apart in unansweredReason.
    result.errorMessage = lossIfUnreached == ConnectionLoss::Lookup ? kLookupUnreached : kCheckInUnconfirmed;
    result.unansweredReason = failureDisplayText(error);
    log.info(QStringLiteral("submitScan(): no connection: ") + result.errorMessage);
    return result;
}
