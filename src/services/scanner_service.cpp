/*
 * Carries a scanned text through lookup, decision and request, and turns failures on the way into
 * a ScanResult. planScan gathers settings, explicit guest and visitor data and lets m_planner
 * decide; a Ready plan goes on to sendPlanned, through submitScan or from a caller that pauses in
 * between. When the server's confirmation is unreadable, confirmCheckInOut asks what was stored.
 * The ScanResult is moved from step to step instead of being kept in the service, so a scan's data
 * stays in its own coroutines.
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

const QString kLookupUnreached = QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft");
const QString kCheckInUnconfirmed = QStringLiteral("Verbindung unterbrochen – Check-in nicht bestätigt");

} // namespace

// m_planner is built from m_checkInService, so the header must keep declaring it after that
// reference: members are initialized in declaration order.
ScannerService::ScannerService()
    : m_scannerSettingsService(locate<ScannerSettingsService>())
    , m_scannerInputService(locate<ScannerInputService>())
    , m_checkInService(locate<CheckInService>())
    , m_navigationService(locate<NavigationService>())
    , m_planner(m_checkInService.rules())
{
    log.init(QStringLiteral("ScannerService"), QStringLiteral("initLog(): Ready to Log!"));
}

void ScannerService::navigateToGuestDetails(const QString &visitorId)
{
    m_navigationService.navigateToNamedRoute(RouteNames::details, visitorId);
}

// The text is taken by value because the coroutine can suspend and resume after the caller's own
// string is gone.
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
    log.info(QStringLiteral("ScannerService@submitScan: ") + Logging::outsideText(text));
    // Filled step by step, so that a failure result holds exactly what was
    // known when the failure happened.
    ScanResult result;
    try {
        const ScannerSettings settings = co_await m_scannerSettingsService.getScannerSettings();
        // Stored before the ticket text is read, so that a malformed escort number still yields a
        // failure result with the settings in it.
        result.settings = settings;

        const std::optional<ExplicitGuest> explicitGuest = m_scannerInputService.extractExplicitGuest(text);
        log.info(QStringLiteral("submitScan(): explicit guest: isEscort: ")
                 + (explicitGuest ? Logging::boolText(explicitGuest->isEscort) : QStringLiteral("null"))
                 + QStringLiteral(", escortNr: ")
                 + Logging::orNull(explicitGuest ? explicitGuest->escortNr : std::nullopt));

        const GuestInfo guestInfo = co_await m_checkInService.getGestInfoFromQrData(text);
        result.guestInfo = guestInfo;
        // From here on the scan's data is in planned.result; the local result has been moved from
        // and is not read in the cases below.
        ScanPlanner::PlannedScan planned = m_planner.plan(std::move(result), explicitGuest);
        switch (planned.step) {
        case ScanPlanner::PlannedScan::Step::OpensDetails:
            navigateToGuestDetails(planned.result.visitorId);
            co_return PlannedScan {PlannedScan::Step::OpensDetails, {}};
        case ScanPlanner::PlannedScan::Step::Refused:
            // The planner hands its refusal over as an exception pointer, so it gets its text in
            // failed() just as a thrown failure does.
            co_return PlannedScan {PlannedScan::Step::Done,
                                   failed(std::move(planned.result), planned.failure, ConnectionLoss::CheckInOut)};
        case ScanPlanner::PlannedScan::Step::Ready:
            co_return PlannedScan {PlannedScan::Step::Ready, std::move(planned.result)};
        }
    } catch (...) {
        // Lookup, because no check-in or check-out request has gone out yet: a lost connection
        // here means that the ticket was not checked, not that a change is in doubt.
        co_return PlannedScan {PlannedScan::Step::Done,
                               failed(std::move(result), std::current_exception(), ConnectionLoss::Lookup)};
    }
    co_return PlannedScan {};
}

QCoro::Task<ScanResult> ScannerService::sendPlanned(ScanResult result)
{
    // C++ allows no co_await inside a catch handler, so the handler just sets this flag and the
    // question to the server follows after the try block.
    bool unreadableAnswer = false;
    try {
        result.labelPath = co_await m_checkInService.checkInOutList(result.requestedPersons, result.visitorId);
        // Set only once the request has returned without a failure; until then the persons are
        // requested, not changed.
        result.changedPersons = result.requestedPersons;
    } catch (const UnreadableConfirmationFailure &) {
        unreadableAnswer = true;
    } catch (...) {
        // The request may have reached the server before the failure, so a lost connection is
        // reported as an unconfirmed check-in and not as an unchecked ticket.
        co_return failed(std::move(result), std::current_exception(), ConnectionLoss::CheckInOut);
    }
    // The server took the request but its answer cannot be read: what it
    // stored is asked before anything is shown. Whatever is missing waits
    // for "Erneut versuchen"; nothing is sent again by itself.
    if (unreadableAnswer)
        co_return co_await confirmCheckInOut(std::move(result), false);
    co_return result;
}

// Compares the requested persons with what the server holds. If two of three are stored,
// sendMissing = false throws with the third in the message, while true has the missing change
// sent. On success changedPersons lists all three in both modes, and a failure of either mode
// leaves through failed().
QCoro::Task<ScanResult> ScannerService::confirmCheckInOut(ScanResult result, bool sendMissing)
{
    try {
        // An empty request would leave nothing missing and so pass as confirmed; it is made a
        // failure instead.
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
            // This throw is caught at the end of this same function and becomes a failure result;
            // changedPersons is not set then.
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

// Sorts a failure into one of three kinds, and the order matters: an expired sign-in first, then
// failures with an answer, which show their own text, and last a lost connection, which shows a
// fixed text and keeps the failure's own words in unansweredReason.
ScanResult ScannerService::failed(ScanResult result, std::exception_ptr error, ConnectionLoss lossIfUnreached) const
{
    // An earlier step may have filled this in; a failure result carries no label.
    result.labelPath.clear();
    if (isSignInExpiredFailure(error)) {
        // Not an answer about the ticket either; the log keeps the words of
        // the check-in service.
        try {
            // Rethrown to get at the typed object. The handler takes SignInExpiredFailure alone,
            // so isSignInExpiredFailure must hold for no other type, or the exception would leave
            // this function.
            std::rethrow_exception(error);
        } catch (const SignInExpiredFailure &expired) {
            // The qualified call takes the base class's wording for the log; the result below gets
            // that of SignInExpiredFailure.
            log.info(QStringLiteral("Kein gültiges Ticket gefunden: ") + expired.Failure::displayText());
            result.errorMessage = expired.displayText();
        }
        result.signInExpired = true;
        log.info(QStringLiteral("submitScan(): sign-in expired: ") + result.errorMessage);
        return result;
    }
    const QString detail = QStringLiteral("Kein gültiges Ticket gefunden: ") + failureDisplayText(error);
    // The failure may quote the ticket ("Ungültige Zahl: …").
    log.info(Logging::outsideText(detail));
    if (!isNoConnectionFailure(error)) {
        result.errorMessage = detail;
        return result;
    }
    // Not an answer about the ticket: the screen offers to try again.
    result.connectionLoss = lossIfUnreached;
    // Kept apart from connectionLoss, since the two tests are separate: isUnreachableFailure is
    // meant to leave out TLS failures and redirects.
    result.serviceUnreachable = ServiceReachability::isUnreachableFailure(error);
    result.errorMessage = lossIfUnreached == ConnectionLoss::Lookup ? kLookupUnreached : kCheckInUnconfirmed;
    result.unansweredReason = failureDisplayText(error);
    log.info(QStringLiteral("submitScan(): no connection: ") + result.errorMessage);
    return result;
}
