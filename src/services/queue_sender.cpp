/*
 * Sends the waiting check-ins of one owner and one agency in a single pass and sorts each result
 * into stored, conflict or stop. sendWaiting() checks the pause, reads the agency, has the store
 * claim and list the entries, and calls send() for one after another; send() records its progress
 * in the store before and after the server call. What lasts between runs is the pacing: the count
 * of failed runs and the time before which nothing is sent.
 */
#include "services/queue_sender.h"

#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "entities/sign_in_expired_failure.h"
#include "locator.h"
#include "services/agency_selection.h"
#include "services/check_in_queue.h"
#include "services/check_in_service.h"
#include "services/offline_store.h"
#include "services/retry_pause.h"

QueueSender::QueueSender(OfflineStore &store, AgencySelection &agencies)
    : m_store(store)
    , m_agencies(agencies)
{
    log.init(QStringLiteral("QueueSender"), QStringLiteral("initLog()"));
}

QCoro::Task<QueueSender::Outcome> QueueSender::sendWaiting(QString owner)
{
    Outcome outcome;
    // Neither the agency nor the failure count is touched during the pause, and the caller gets
    // the time left: 10 s into a pause of 30 s, retryIn is 20 s.
    if (m_notBefore && !m_notBefore->hasExpired()) {
        outcome.stopped = true;
        outcome.stopReason = QStringLiteral("the server asked to wait (Retry-After)");
        outcome.retryIn = std::chrono::milliseconds(m_notBefore->remainingTime());
        co_return outcome;
    }
    m_notBefore.reset();
    SelectedAgency agency;
    std::exception_ptr unread;
    try {
        agency = co_await m_agencies.read(owner);
    } catch (...) {
        unread = std::current_exception();
    }
    if (unread) {
        const QString message = failureDisplayText(unread);
        log.info(QStringLiteral("sendWaiting(): the selected agency is not known: ") + message);
        stop(outcome, stopAfter(unread, message));
        co_return outcome;
    }
    // Taken right after the read, with no suspension in between, so a later switch shows up as a
    // different number in the loop below.
    const quint64 generation = m_agencies.generation();
    // Claiming and reading happen in one store call, in this order, so that entries claimed just
    // now are in the list. The captures are copies because the closure runs on the store's thread.
    const auto claimAndRead = [owner, agency](CheckInQueue &queue, OfflineGuestList &) {
        queue.claimUnassigned(owner, agency);
        return queue.waiting(owner, agency.id);
    };
    QList<QueuedCheckIn> entries = co_await m_store.run(claimAndRead);
    for (QueuedCheckIn &entry : entries) {
        // Checked between entries only: one already being sent is finished and recorded. This stop
        // sets no retryIn and does not count as a failed run.
        if (m_agencies.generation() != generation) {
            // Whoever switched starts the run of the next agency.
            outcome.stopped = true;
            outcome.stopReason = QStringLiteral("the agency is being switched");
            break;
        }
        const Sent sent = co_await send(entry);
        if (sent.step == Step::Stop) {
            stop(outcome, sent);
            break;
        }
        if (sent.step == Step::Sent) {
            ++outcome.sent;
            outcome.stored.append({entry, sent.labelPath});
        } else {
            // send() has already marked the conflict in the store; this brings the copy handed to
            // the caller in line with it. The run then goes on with the next entry.
            entry.state = QueuedCheckIn::State::Conflict;
            entry.message = sent.message;
            outcome.conflicts.append(entry);
        }
    }
    // A run with conflicts still resets the count, since the server answered. A stop for an agency
    // switch or an expired sign-in leaves the count as it was.
    if (!outcome.stopped)
        m_failedRuns = 0;
    co_return outcome;
}

void QueueSender::stop(Outcome &outcome, const Sent &sent)
{
    outcome.stopped = true;
    outcome.stopReason = sent.message;
    if (!sent.retry)
        return;
    ++m_failedRuns;
    outcome.retryIn = RetryPause::after(m_failedRuns, sent.retryAfter);
    // Only a pause the server asked for blocks later runs. The pause that grows with failed runs
    // is just reported in retryIn, and a run started sooner is let through.
    if (RetryPause::askedFor(sent.retryAfter))
        m_notBefore = QDeadlineTimer(*outcome.retryIn);
    log.info(QStringLiteral("sendWaiting(): failed run %1, next try in %2 ms")
                 .arg(m_failedRuns)
                 .arg(outcome.retryIn->count()));
}

QueueSender::Sent QueueSender::stopAfter(std::exception_ptr failure, const QString &message)
{
    // An expired sign-in waits for the next one, which sends the queue.
    if (isSignInExpiredFailure(failure))
        return Sent {Step::Stop, message};
    return Sent {Step::Stop, message, true, retryAfterOf(failure)};
}

QCoro::Task<QueueSender::Sent> QueueSender::send(QueuedCheckIn entry)
{
    CheckInService &checkInService = locate<CheckInService>();
    // Read from the copy made before markAttempted() below, so the present attempt is not
    // included: 0 sends the prepared body, 1 or more sends only the missing changes.
    const bool answerLostBefore = entry.attempts > 0;
    log.info(QStringLiteral("send(): entry %1 of %2 (%3)")
                 .arg(entry.seq)
                 .arg(entry.visitorId)
                 .arg(answerLostBefore ? QStringLiteral("confirming") : QStringLiteral("first send")));
    // Counted on disk before the request leaves: whatever happens next, the
    // entry is never sent blind again. A disk that refuses stops the run.
    const qint64 seq = entry.seq;
    const auto markAttempted = [seq](CheckInQueue &queue, OfflineGuestList &) { queue.markAttempted(seq); };
    co_await m_store.run(markAttempted);
    std::exception_ptr failure;
    QString labelPath;
    try {
        if (answerLostBefore)
            labelPath = (co_await checkInService.sendMissingChanges(entry.visitorId, entry.change, entry.createdAt))
                            .labelPath;
        else
            labelPath = co_await checkInService.sendPreparedCheckInOut(entry.visitorId, entry.body);
    } catch (...) {
        // Kept for later because C++ allows no co_await inside a catch block, and marking a
        // conflict has to be awaited.
        failure = std::current_exception();
    }
    if (!failure) {
        // Should this write fail, the attempt recorded earlier remains, so the next run confirms
        // the entry instead of sending its prepared body again.
        const auto markSent = [seq](CheckInQueue &queue, OfflineGuestList &) { queue.markSent(seq); };
        co_await m_store.run(markSent);
        log.info(QStringLiteral("send(): entry %1 stored").arg(entry.seq));
        Sent stored {Step::Sent, {}};
        stored.labelPath = labelPath;
        co_return stored;
    }
    QString message = failureDisplayText(failure);
    if (!isFailureOf<ServiceRefusalFailure>(failure)) {
        log.info(QStringLiteral("send(): entry %1 waits: ").arg(entry.seq) + message);
        co_return stopAfter(failure, message);
    }
    // The server's own refusal: the guest came in at another door meanwhile,
    // the registration was cancelled, ...
    std::optional<QString> serverMessage;
    try {
        // Rethrown only to reach the typed failure and its message.
        std::rethrow_exception(failure);
    } catch (const ServiceRefusalFailure &refusal) {
        serverMessage = refusal.message();
    }
    // The server's own wording replaces the general display text, both in the store and in the
    // result.
    if (serverMessage)
        message = *serverMessage;
    const auto markConflict = [seq, message](CheckInQueue &queue, OfflineGuestList &) {
        queue.markConflict(seq, message);
    };
    co_await m_store.run(markConflict);
    log.info(QStringLiteral("send(): entry %1 refused: ").arg(entry.seq) + message);
    co_return Sent {Step::Conflict, message};
}
