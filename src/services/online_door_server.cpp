/*
 * Carries the door's questions to the check-in service and turns each result or exception into an
 * answer struct with a verdict. lookUp(), read() and change() start a detached coroutine and do
 * not wait for its result; the answer arrives through the done callback. Failed calls reach the
 * callback as answers too, with their verdict and text filled in.
 */
#include "services/online_door_server.h"

#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "entities/sign_in_expired_failure.h"
#include "platform/async.h"
#include "services/check_in_service.h"
#include "services/service_reachability.h"

namespace {

// What a failed call tells the door.
ServerVerdict verdictOf(std::exception_ptr error)
{
    // The expired sign-in is tested first, then the missing connection; whatever matches neither
    // counts as refused by the server.
    if (isSignInExpiredFailure(error))
        return ServerVerdict::SignInExpired;
    if (isNoConnectionFailure(error))
        return ServerVerdict::NotChecked;
    return ServerVerdict::Refused;
}

QString failureTextOf(std::exception_ptr error)
{
    if (isSignInExpiredFailure(error)) {
        try {
            // An exception_ptr gives no access to its object, so it is rethrown here to reach the
            // typed failure's own text.
            std::rethrow_exception(error);
        } catch (const SignInExpiredFailure &expired) {
            return expired.displayText();
        }
    }
    return failureDisplayText(error);
}

// Only references to process-wide services are used after the wait.
QCoro::Task<> answerRegistration(QCoro::Task<GuestInfo> call, std::function<void(RegistrationAnswer)> done)
{
    RegistrationAnswer answer;
    try {
        // A failure inside the call surfaces at this await, even if the call was started before
        // this coroutine.
        answer.info = co_await std::move(call);
        answer.verdict = ServerVerdict::Answered;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        answer.verdict = verdictOf(error);
        answer.failureText = failureTextOf(error);
        answer.serviceUnreachable = ServiceReachability::isUnreachableFailure(error);
    }
    // Outside the try block, so an exception thrown by the callback is not mistaken for a failed
    // call and done does not run twice.
    done(std::move(answer));
}

// The service is held by reference and must outlive the call; the other arguments are copied or
// moved into the coroutine, since the caller's own may be gone when it resumes.
QCoro::Task<> answerChange(CheckInService &service, QString visitorId, CheckInOutList persons,
                           std::function<void(ChangeAnswer)> done)
{
    ChangeAnswer answer;
    try {
        answer.labelPath = co_await service.checkInOutList(persons, visitorId);
        answer.verdict = ServerVerdict::Answered;
    } catch (const UnreadableConfirmationFailure &unreadable) {
        // The change may have reached the server although its confirmation could not be read, so
        // it counts as neither answered nor refused. The unreadable flag tells this case from a
        // missing connection, which has the same verdict.
        answer.verdict = ServerVerdict::NotChecked;
        answer.unreadable = true;
        answer.failureText = unreadable.displayText();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        answer.verdict = verdictOf(error);
        answer.failureText = failureTextOf(error);
    }
    done(std::move(answer));
}

} // namespace

OnlineDoorServer::OnlineDoorServer(CheckInService &checkInService)
    : m_checkInService(checkInService)
{
}

void OnlineDoorServer::lookUp(const QString &ticket, std::function<void(RegistrationAnswer)> done)
{
    Async::startDetached(answerRegistration(m_checkInService.getGestInfoFromQrData(ticket), std::move(done)),
                         QStringLiteral("OnlineDoorServer@lookUp"));
}

void OnlineDoorServer::read(const QString &visitorId, std::function<void(RegistrationAnswer)> done)
{
    Async::startDetached(answerRegistration(m_checkInService.getGestInfo(visitorId), std::move(done)),
                         QStringLiteral("OnlineDoorServer@read"));
}

void OnlineDoorServer::change(const QString &visitorId, const CheckInOutList &persons,
                              std::function<void(ChangeAnswer)> done)
{
    // The returned task is handed to startDetached(), so change() has no result to give its
    // caller; the text names the call.
    Async::startDetached(answerChange(m_checkInService, visitorId, persons, std::move(done)),
                         QStringLiteral("OnlineDoorServer@change"));
}
