/*
 * Sends one owner's waiting check-ins one after the other and sorts each result into sent,
 * conflict or stop. The loop works on a list taken once at the start, while progress is written
 * back to the queue by sequence number, so an interrupted run leaves the queue itself up to date.
 * Each entry is marked attempted before its request and marked sent or conflict after it. An entry
 * that stops the run gets neither mark, and its attempt count makes the next run confirm it first.
 */
#include "services/queue_sender.h"

#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "entities/sign_in_expired_failure.h"
#include "locator.h"
#include "services/check_in_queue.h"
#include "services/check_in_service.h"

QueueSender::QueueSender(CheckInQueue &queue)
    : m_queue(queue)
{
    log.init(QStringLiteral("QueueSender"), QStringLiteral("initLog()"));
}

QCoro::Task<QueueSender::Outcome> QueueSender::sendWaiting(QString owner)
{
    Outcome outcome;
    QList<QueuedCheckIn> entries = m_queue.waiting(owner);
    for (QueuedCheckIn &entry : entries) {
        const Sent sent = co_await send(entry);
        if (sent.step == Step::Stop) {
            // The failed connection or sign-in would meet the following entries too, so they are
            // left unattempted and keep their plain first send.
            outcome.stopped = true;
            outcome.stopReason = sent.message;
            break;
        }
        if (sent.step == Step::Sent) {
            ++outcome.sent;
        } else {
            // The queue has already recorded the conflict in send(); this updates the local copy,
            // so that the outcome shows the same state and message.
            entry.state = QueuedCheckIn::State::Conflict;
            entry.message = sent.message;
            outcome.conflicts.append(entry);
        }
    }
    co_return outcome;
}

QCoro::Task<QueueSender::Sent> QueueSender::send(QueuedCheckIn entry)
{
    CheckInService &checkInService = locate<CheckInService>();
    // Read from the entry as it was loaded, before this attempt is counted. With 0 attempts the
    // prepared body goes out as it is; with 1 or more the registration is compared first.
    const bool answerLostBefore = entry.attempts > 0;
    log.info(QStringLiteral("send(): entry %1 of %2 (%3)")
                 .arg(entry.seq)
                 .arg(entry.visitorId)
                 .arg(answerLostBefore ? QStringLiteral("confirming") : QStringLiteral("first send")));
    // Counted on disk before the request leaves: whatever happens next, the
    // entry is never sent blind again. A disk that refuses stops the run.
    m_queue.markAttempted(entry.seq);
    // Kept beyond the handler because the same failure is examined several times below: for its
    // text, its kind and its server message.
    std::exception_ptr failure;
    try {
        if (answerLostBefore)
            co_await checkInService.sendMissingChanges(entry.visitorId, entry.change, entry.createdAt);
        else
            co_await checkInService.sendPreparedCheckInOut(entry.visitorId, entry.body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        m_queue.markSent(entry.seq);
        log.info(QStringLiteral("send(): entry %1 stored").arg(entry.seq));
        co_return Sent {Step::Sent, {}};
    }
    QString message = failureDisplayText(failure);
    if (isNoConnectionFailure(failure) || isSignInExpiredFailure(failure)) {
        log.info(QStringLiteral("send(): entry %1 waits: ").arg(entry.seq) + message);
        co_return Sent {Step::Stop, message};
    }
    // The server's own refusal: the guest came in at another door meanwhile,
    // the registration was cancelled, ...
    const std::optional<QString> serverMessage = [&]() -> std::optional<QString> {
        try {
            std::rethrow_exception(failure);
        } catch (const Failure &refusal) {
            // The bare message replaces the display text, so the conflict shows the refusal's own
            // words. Exceptions of another type keep the display text.
            return refusal.message();
        } catch (...) {
            return std::nullopt;
        }
    }();
    if (serverMessage)
        message = *serverMessage;
    m_queue.markConflict(entry.seq, message);
    log.info(QStringLiteral("send(): entry %1 refused: ").arg(entry.seq) + message);
    co_return Sent {Step::Conflict, message};
}
