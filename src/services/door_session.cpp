/*
 * Owns the current Shift and ties it to the rest of the app: server, offline queue, badge printer,
 * sign-in and screens. Actions are forwarded to the shift, and its signals are passed on, with
 * waitingChanged going through updateWaiting to add whether the server looks slow. A sign-in of
 * the same account lets the shift go on; any other sign-in or a logout makes end() replace it. The
 * handlers therefore look up m_shift when they run instead of holding on to one shift.
 */
#include "services/door_session.h"

#include "locator.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/print_delivery.h"
#include "platform/secret_store.h"
#include "route_names.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/check_in_service.h"
#include "services/navigation_service.h"
#include "services/offline_door.h"
#include "services/offline_door_book.h"
#include "services/online_door_server.h"
#include "services/scanner_input_service.h"
#include "services/scanner_service.h"
#include "services/scanner_settings_service.h"
#include "services/snackbar_service.h"

#include <QTimer>

DoorSession::DoorSession(std::unique_ptr<BadgePrinter> printer)
    : m_authTokenService(locate<AuthTokenService>())
    , m_offline(locate<OfflineDoor>())
    , m_server(std::make_unique<OnlineDoorServer>(locate<CheckInService>()))
    , m_offlineBook(std::make_unique<OfflineDoorBook>(m_offline))
    , m_printer(std::move(printer))
    , m_slowTimer(new QTimer(this))
{
    log.init(QStringLiteral("DoorSession"), QStringLiteral("initLog()"));
    m_slowTimer->setSingleShot(true);
    connect(m_slowTimer, &QTimer::timeout, this, [this] {
        // Counted again when the time is up, because the scans may have been answered meanwhile.
        m_serverSlow = m_shift->scansInFlight() > 0;
        emit waitingChanged();
    });
    buildShift();
    // A logout and a sign-in of another account start a new shift.
    m_account = m_authTokenService.signInAccount();
    // Queued, so the handler runs later from the event loop and end() does not destroy the shift
    // in the middle of the call that raised the event.
    connect(&AuthService::authStream(), &AuthEventStream::authEvent, this, &DoorSession::onAuthEvent,
            Qt::QueuedConnection);
    connect(&SecretStoreJobs::instance(), &SecretStoreJobs::openChanged, this,
            &DoorSession::credentialStoreBusyChanged);
    // The offline signals are connected once for the session's whole life; each lambda finds the
    // shift that is current when the signal comes, also after end().
    connect(&m_offline, &OfflineDoor::conflictFound, this,
            [this](const QueuedCheckIn &entry) { m_shift->queueConflict(entry); });
    connect(&m_offline, &OfflineDoor::queueChanged, this, [this] { m_shift->queueChanged(); });
    connect(&m_offline, &OfflineDoor::admissionStored, this,
            [this](const QueuedCheckIn &entry, const QString &labelPath) {
                m_shift->badgeAfterQueuedCheckIn(entry.guestName, labelPath);
            });
}

DoorSession::~DoorSession() = default;

// Used by the constructor and by end(). Server, offline book and printer belong to the session and
// serve one shift after another, while the signal connections vanish with the old shift and have
// to be made again here.
void DoorSession::buildShift()
{
    ScannerSettingsService &settings = locate<ScannerSettingsService>();
    ShiftParts parts {*m_server,
                      *m_offlineBook,
                      *m_printer,
                      locate<CheckInService>().rules(),
                      locate<ScannerInputService>(),
                      Clock::process(),
                      [&settings] { return settings.readScannerSettings(); },
                      [&settings] { return settings.peekScannerSettings(); },
                      locate<ScannerService>().classLog()};
    m_shift = std::make_unique<Shift>(std::move(parts), log);
    connect(m_shift.get(), &Shift::panelChanged, this, &DoorSession::panelChanged);
    connect(m_shift.get(), &Shift::waitingChanged, this, &DoorSession::updateWaiting);
    connect(m_shift.get(), &Shift::attendanceChanged, this, &DoorSession::attendanceChanged);
    connect(m_shift.get(), &Shift::printedNoteChanged, this, &DoorSession::printedNoteChanged);
    connect(m_shift.get(), &Shift::outcomeArrived, this, &DoorSession::outcomeArrived);
    connect(m_shift.get(), &Shift::notice, this, &DoorSession::notice);
    connect(m_shift.get(), &Shift::detailsRequested, this, [](const QString &visitorId) {
        locate<NavigationService>().navigateToNamedRoute(RouteNames::details, visitorId);
    });
}

// The session answers with the shift's admissions, and one of its own.
static_assert(int(DoorSession::Admission::LayoutUnreadable) == int(Shift::Admission::LayoutUnreadable));

DoorSession::Admission DoorSession::submit(const QString &text)
{
    if (isCredentialStoreBusy()) {
        // A system prompt may have the keyboard: the text may not even be
        // the whole ticket.
        log.info(QStringLiteral("submit(): not taken: the credential store has a job open"));
        notice(QStringLiteral("Scan nicht verarbeitet – ") + storeBusyText(), true);
        return Admission::StoreBusy;
    }
    const Shift::Admission admission = m_shift->submit(text);
    // Only a scan that has started becomes the last input, in the form the shift keeps it; a text
    // that was not taken leaves the earlier one in place.
    if (admission == Shift::Admission::Started)
        m_lastInput = m_shift->lastTicket();
    // Converted by number, so both enums must list the shared admissions in the same order.
    // StoreBusy is the session's own and is returned only above.
    return Admission(int(admission));
}

void DoorSession::acknowledge()
{
    m_lastInput.clear();
    m_shift->acknowledge();
}

void DoorSession::tapped()
{
    // The panel is asked before the tap is passed on, since the tap may replace it and the answer
    // would then concern the next panel.
    if (m_shift->panel().endsOnTap())
        m_lastInput.clear();
    m_shift->tapped();
}

void DoorSession::retry()
{
    m_shift->retry();
}

void DoorSession::answerQuestion(bool admit)
{
    m_shift->answerQuestion(admit);
}

// Makes the shift's callback awaitable. The awaiter lives in the suspended coroutine's frame, so
// the callback can store the outcome there before await_resume hands it out.
QCoro::Task<UndoOutcome> DoorSession::undo(quint64 entryId)
{
    struct Awaiter
    {
        Shift &shift;
        quint64 entryId;
        UndoOutcome outcome;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            // The shift calls back exactly once, at the latest when it ends.
            shift.undo(entryId, [this, waiting](UndoOutcome done) {
                outcome = std::move(done);
                // Resumed from the event loop rather than inside the callback: the shift may call
                // back while it is ending, and the waiting code must not run in the middle of
                // that.
                QTimer::singleShot(0, [waiting] { waiting.resume(); });
            });
        }
        UndoOutcome await_resume() { return std::move(outcome); }
    };
    co_return co_await Awaiter {*m_shift, entryId, {}};
}

void DoorSession::reprint(quint64 entryId)
{
    m_shift->reprint(entryId);
}

bool DoorSession::badgeAfterDetailsCheckIn(const QString &guestName, const QString &labelPath)
{
    return m_shift->badgeAfterDetailsCheckIn(guestName, labelPath);
}

void DoorSession::printBadgeOf(const QString &guestName, const QString &labelPath, PrintDelivery delivery)
{
    // The reverse of the printer's translation; whatever is neither Direct nor DialogBeside gets
    // the dialog.
    BadgeDelivery badge = BadgeDelivery::Dialog;
    if (delivery == PrintDelivery::Direct)
        badge = BadgeDelivery::Direct;
    else if (delivery == PrintDelivery::DialogBeside)
        badge = BadgeDelivery::DialogBeside;
    m_shift->printBadge(guestName, labelPath, badge);
}

void DoorSession::noteRegistrationRead(const GuestInfo &info)
{
    // The shift learns of the record before the signal goes out, so listeners that ask the session
    // find it up to date.
    m_shift->noteRegistrationRead(info);
    emit registrationRead(info);
}

void DoorSession::questionBeforeCheckIn(const GuestInfo &info, std::function<void(QString)> done)
{
    m_shift->questionBeforeCheckIn(info, std::move(done));
}

void DoorSession::end()
{
    log.info(QStringLiteral("DoorSession@end()"));
    m_lastInput.clear();
    // Answers of the ended shift find it gone and change nothing.
    m_shift.reset();
    // The old shift is gone before the next is built, so the two do not use the shared server and
    // scanner input side by side. m_shift is null in between, which is why the signals follow only
    // afterwards.
    buildShift();
    emit shiftReplaced();
    // Asks the new shift, so a slow-server mark or a running timer left by the old one does not
    // stay behind.
    updateWaiting();
    emit printedNoteChanged();
    emit attendanceChanged();
    emit panelChanged();
}

void DoorSession::onAuthEvent(bool loggedIn)
{
    const SignInAccount account = loggedIn ? m_authTokenService.signInAccount() : SignInAccount {};
    if (loggedIn && account.isSameAs(m_account)) {
        log.info(QStringLiteral("onAuthEvent(): the same account signed in again: the shift goes on"));
        m_shift->resumeAfterSignIn();
        return;
    }
    // A logout stores an empty account here, so the next sign-in is compared with that and not
    // with the account that was signed in before.
    m_account = account;
    end();
}

bool DoorSession::isCredentialStoreBusy()
{
    return SecretStoreJobs::instance().anyOpen();
}

// Runs at each change of the waiting scans. With a limit of 5000 ms, say, and an oldest scan that
// has waited 2000 ms, the timer is set to the remaining 3000 ms; once that scan is answered, the
// next oldest sets a new time.
void DoorSession::updateWaiting()
{
    const std::optional<qint64> since = m_shift->oldestRunningSince();
    if (!since) {
        m_slowTimer->stop();
        m_serverSlow = false;
    } else {
        // The oldest scan still waiting decides when the door looks slow.
        const qint64 waited = Clock::current().steadyMs() - *since;
        m_serverSlow = waited >= kSlowServerMs;
        if (!m_serverSlow)
            m_slowTimer->start(int(kSlowServerMs - waited));
    }
    emit waitingChanged();
}

void DoorSession::notice(const QString &text, bool isError)
{
    // Detached, so neither the shift nor submit() waits until the message has been shown.
    Async::startDetached(locate<SnackbarService>().showSnackBar(text, isError),
                         QStringLiteral("DoorSession@showSnackBar"));
}
