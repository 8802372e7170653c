/*
 * Connects the door screen to the DoorSession, which keeps the state, so a page built anew can
 * show what the last one did. Text from the field or the camera ends in onScanSubmitted() and goes
 * to the session; the session's signals come back through the stage, which announces the panel to
 * onPanelShown(). There the field is either held, so that the panel has to be answered first, or
 * given the focus for the next ticket. The gate also closes the field while the credential store
 * is busy, independently of that hold.
 */
#include "pages/check_in_app_page.h"

#include "locator.h"
#include "modules/app_theme.h"
#include "modules/camera_scan_view.h"
#include "modules/door_layout.h"
#include "modules/door_panel_content.h"
#include "modules/door_panel_stage.h"
#include "modules/door_scan_field.h"
#include "modules/door_sheets.h"
#include "modules/door_side_column.h"
#include "modules/door_focus_return.h"
#include "modules/scanner_sign.h"
#include "modules/scan_key_router.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "platform/async.h"
#include "platform/sound_output.h"
#include "route_names.h"
#include "services/auth_token_service.h"
#include "services/domain_service.h"
#include "services/door_session.h"
#include "services/navigation_service.h"
#include "services/offline_door.h"
#include "services/print_service.h"
#include "services/scan_outcome_text.h"
#include "services/scanner_settings_service.h"
#include "services/snackbar_service.h"
#include "states/scan_history_model.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

// The order of construction matters: the layout needs the field, hint, panels and side column, the
// key connections need the gate's router, and followSession() needs the stage. The widgets and
// helpers take this page as parent or owner.
CheckInAppPage::CheckInAppPage(QWidget *parent)
    : QWidget(parent)
    , m_session(locate<DoorSession>())
    , m_navigationService(locate<NavigationService>())
    , m_domainService(locate<DomainService>())
    , m_printService(locate<PrintService>())
    , m_sheets(new DoorSheets(m_session, this))
{
    setObjectName(QStringLiteral("CheckInAppPage"));

    // Enter: the text leaves the field at once; see onInputSubmitted.
    m_input = DoorScanField::make(this, [this](QString text) { onInputSubmitted(text); });
    m_hint = DoorScanField::makeHint(this);

    // The overlays get their actions as callbacks here, while their other buttons are signals
    // wired in connectPanels().
    m_defaultOverlay = new ScannerOverlayDefault(locate<ScannerSettingsService>(), [this] { navigateToSettings(); }, this);
    m_successOverlay = new ScannerOverlaySuccess(
        [this] { navigateToGuestDetails(); },
        [this] { Async::startDetached(printNameBadge(), QStringLiteral("CheckInAppPage@printNameBadge")); }, this);
    m_failureOverlay = new ScannerOverlayFailure([this] { reset(); }, [this] { navigateToGuestDetails(); }, this);

    for (ScannerOverlayPanel *panel : panels())
        panel->installEventFilter(this);
    m_side = new DoorSideColumn(m_sheets->makeHistoryColumn(nullptr), this);
    m_layout = std::make_unique<DoorLayout>(DoorLayout::Parts {this, m_input, m_hint, panels(), m_side});

    connectPanels();

    // The busy state is passed in at the start because the session's signal reports only later
    // changes; onCredentialStoreBusyChanged() takes over from there.
    m_gate = new DoorFieldGate(this, m_input->lineEdit(), m_defaultOverlay, locate<SnackbarService>(),
                               DoorSession::isCredentialStoreBusy());
    // The condition is a callback so that it is asked when the focus would return, not fixed now.
    // Either reason for holding the field is enough to say no.
    m_focusReturn = new DoorFocusReturn(this, m_input->lineEdit(),
                                        [this] { return !isInputHeld() && !isWaitingForCredentialStore(); });
    connectKeys(m_gate->router());

    // The connections are made before start(), so a panelShown raised by it already reaches
    // onPanelShown().
    m_stage = new DoorPanelStage(m_session, m_defaultOverlay, m_successOverlay, m_failureOverlay, m_hint, this);
    followSession();

    // A rebuilt screen shows at once what the session shows.
    m_stage->start();
    onWaitingChanged();
    log.init(QStringLiteral("CheckInAppPage"), QStringLiteral("initLog()"));
}

// Connects the buttons of the overlays and the events of the sheets to the page's own methods or
// straight to the session.
void CheckInAppPage::connectPanels()
{
    connect(m_failureOverlay, &ScannerOverlayFailure::retryPressed, this, [this] {
        log.info(QStringLiteral("onRetryPressed()"));
        m_session.retry();
    });
    connect(m_failureOverlay, &ScannerOverlayFailure::signInPressed, this, &CheckInAppPage::openSignIn);
    connect(m_failureOverlay, &ScannerOverlayFailure::admitPressed, this, [this] {
        log.info(QStringLiteral("onAdmitPressed()"));
        // Leftover characters are dropped before the answer, so they cannot become the beginning
        // of the next ticket.
        emptyField();
        m_session.answerQuestion(true);
        focusTextfield();
    });
    connect(m_successOverlay, &ScannerOverlaySuccess::undoPressed, this, &CheckInAppPage::undoShown);
    connect(m_defaultOverlay, &ScannerOverlayDefault::historyPressed, this, &CheckInAppPage::openHistory);
    connect(m_sheets, &DoorSheets::entryOpened, this, [this](const QString &visitorId) {
        m_navigationService.navigateToNamedRoute(RouteNames::details, visitorId);
    });
    connect(m_sheets, &DoorSheets::scanned, this, &CheckInAppPage::onCameraScanned);
    connect(m_defaultOverlay, &ScannerOverlayDefault::cameraPressed, this, &CheckInAppPage::openCameraScan);
    // Asking for cameras starts the media back end: after the screen is up.
    QTimer::singleShot(0, this, [this] { m_defaultOverlay->setCameraAvailable(CameraScanView::cameraAvailable()); });
    connect(m_defaultOverlay, &ScannerOverlayDefault::tapToScanPressed, this, &CheckInAppPage::focusTextfield);
}

void CheckInAppPage::connectKeys(ScanKeyRouter *keys)
{
    connect(keys, &ScanKeyRouter::heldScanDropped, this, &CheckInAppPage::onHeldScanDropped);
    connect(keys, &ScanKeyRouter::acknowledgePressed, this, [this] {
        // Held only for the credential store: there is nothing to put away.
        if (isInputHeld())
            reset();
    });
    connect(keys, &ScanKeyRouter::dismissPressed, this, &CheckInAppPage::reset);
    // A tap into the field puts a red or grey panel away, as "Weiter Scannen".
    connect(keys, &ScanKeyRouter::fieldClicked, this, [this] {
        // The hold is read back after tapped(), because the session decides whether a panel still
        // needs an answer. The redisplay comes last, when the new hold is known to the stage.
        m_session.tapped();
        setInputHeld(m_session.holdsInput());
        m_stage->redisplay();
    });
}

// Signals report only changes, so the attendance and the offline status are also set once by hand
// here. Without that, both would stay blank until the first change.
void CheckInAppPage::followSession()
{
    connect(m_stage, &DoorPanelStage::panelShown, this, &CheckInAppPage::onPanelShown);
    connect(&m_session, &DoorSession::panelChanged, m_stage, &DoorPanelStage::follow);
    connect(&m_session, &DoorSession::attendanceChanged, m_stage, &DoorPanelStage::redisplay);
    connect(&m_session, &DoorSession::attendanceChanged, this,
            [this] { m_side->setAttendance(m_session.attendanceText()); });
    m_side->setAttendance(m_session.attendanceText());
    connect(&m_session, &DoorSession::printedNoteChanged, m_stage, &DoorPanelStage::redisplay);
    connect(&m_session, &DoorSession::waitingChanged, this, &CheckInAppPage::onWaitingChanged);
    connect(&m_session, &DoorSession::outcomeArrived, this, &CheckInAppPage::onOutcomeArrived);
    connect(&m_session, &DoorSession::credentialStoreBusyChanged, this, &CheckInAppPage::onCredentialStoreBusyChanged);
    connect(m_session.history(), &QAbstractItemModel::dataChanged, m_stage, &DoorPanelStage::redisplay);
    OfflineDoor &offline = locate<OfflineDoor>();
    // Read from the door's files when the door changes, not at every panel.
    for (auto signal : {&OfflineDoor::activeChanged, &OfflineDoor::listChanged, &OfflineDoor::refreshingChanged,
                        &OfflineDoor::queueChanged})
        connect(&offline, signal, this, &CheckInAppPage::updateOfflineStatus);
    // The braced list of the loop deduces a single pointer type, so a signal with another
    // signature has to be connected outside it.
    connect(&offline, &OfflineDoor::reachabilityChanged, this, &CheckInAppPage::updateOfflineStatus);
    updateOfflineStatus();
}

CheckInAppPage::~CheckInAppPage()
{
    // The wake lock goes off with its member; say so for the log.
    log.info(QStringLiteral("dispose(): wake lock off"));
}

void CheckInAppPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_wakeLock.enable();
    layoutChildren();
    m_focusReturn->screenShown();
}

void CheckInAppPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

std::array<ScannerOverlayPanel *, 3> CheckInAppPage::panels() const
{
    return {m_defaultOverlay, m_successOverlay, m_failureOverlay};
}

bool CheckInAppPage::isWideLayout() const
{
    return m_layout->isWide();
}

// The children are placed by DoorLayout and not by a Qt layout, so this must run on every show and
// resize.
void CheckInAppPage::layoutChildren()
{
    m_layout->apply();
}

void CheckInAppPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::color(AppTheme::kBackground));
    // The quiet scanner sign between the field (or hint) and the top panel.
    ScannerSign::paint(painter, m_layout->freeArea());
}

const std::optional<ScanResult> &CheckInAppPage::currentResult() const
{
    return m_stage->currentResult();
}

// Brings the field in line with the panel now on screen. The hold is set first because the tests
// below ask isInputHeld(): a panel that holds the input takes the focus away and cannot be
// dismissed by key, while any other panel leaves the field ready for the next ticket.
void CheckInAppPage::onPanelShown()
{
    const DoorPanel &panel = m_session.panel();
    setInputHeld(panel.holdsInput());
    // Escape or Space puts a green, orange or amber panel away.
    m_gate->router()->setDismissable(panel.isOutcome() && !isInputHeld());
    // A hidden page does not ask for the focus, which would otherwise be pulled from the screen in
    // front.
    if (isInputHeld())
        m_input->lineEdit()->clearFocus();
    else if (isVisible())
        focusTextfield();
}

void CheckInAppPage::updateOfflineStatus()
{
    m_defaultOverlay->setOfflineStatus(
        DoorPanelContent::offlineStatusText(locate<OfflineDoor>(), QDateTime::currentDateTime()));
}

void CheckInAppPage::onWaitingChanged()
{
    // Shows that the server is slow, not merely that an answer is pending, so the session is asked
    // again at each signal.
    m_defaultOverlay->setWaiting(m_session.isServerSlow());
}

// A result without settings counts as sound on. Failure is tested first, so only a success is
// asked whether it was a check-out.
void CheckInAppPage::onOutcomeArrived(const ScanResult &result)
{
    // The sound belongs to the door in view; an outcome that arrives while
    // another screen is open shows when the door is back.
    if (!isVisible() || (result.settings && !result.settings->soundEnabled))
        return;
    if (!result.isSuccess())
        SoundOutput::instance().play(ScanSound::Failure);
    else
        SoundOutput::instance().play(ScanOutcomeText::isCheckOut(result) ? ScanSound::CheckOut : ScanSound::CheckIn);
}

// Filters the second Enter of a scanner that sends two after a code: the first submits the ticket
// and empties the field, the second finds it empty within kScannerSuffixMs and is dropped. Before
// the first submission the timer is invalid, so an empty Enter passes on. An ignored Enter does
// not restart the timer.
void CheckInAppPage::onInputSubmitted(const QString &text)
{
    if (text.isEmpty() && m_sinceSubmission.isValid() && m_sinceSubmission.elapsed() < kScannerSuffixMs) {
        log.info(QStringLiteral("onInputSubmitted(): Enter on the empty field right after a scan ignored"));
        return;
    }
    m_sinceSubmission.start();
    // The text leaves the field at once and the focus stays in it, so the
    // scanner can go on with the next ticket while this one is processed.
    emptyField();
    // The text is still complete although the field is now empty, because the submit callback
    // received its own copy.
    onScanSubmitted(text);
}

// The common way in for the field and the camera. The Enter filter and the emptying of the field
// stay in onInputSubmitted(), since a camera scan never passes through the field.
void CheckInAppPage::onScanSubmitted(const QString &text)
{
    log.info(QStringLiteral("onScanSubmitted(): ") + Logging::outsideText(text));
    m_sheets->closeHistory();
    m_session.submit(text);
}

void CheckInAppPage::onHeldScanDropped()
{
    log.info(QStringLiteral("onHeldScanDropped(): a scan arrived while the field is held"));
    const std::optional<ScanResult> &shown = currentResult();
    // The argument is false only when the result on screen carries settings with the sound turned
    // off. With no result, or one without settings, it is true, the same default as in
    // onOutcomeArrived().
    m_gate->dropScan(!shown || !shown->settings || shown->settings->soundEnabled);
}

// Sets the hold in the gate and the stage together, so change it only here. The gate is built
// before the stage, hence the test for a stage that may not exist yet.
void CheckInAppPage::setInputHeld(bool held)
{
    m_gate->setHeld(held);
    if (m_stage)
        m_stage->setFieldHeld(held);
}

// The gate learns the new state before the focus is requested. If the store becomes free while a
// failure still waits for its answer, the field stays without focus; if the page is hidden,
// nothing is focused either.
void CheckInAppPage::onCredentialStoreBusyChanged(bool busy)
{
    log.info(QStringLiteral("onCredentialStoreBusyChanged(): ") + Logging::boolText(busy));
    m_gate->setStoreBusy(busy);
    // The field takes the next ticket again, unless a panel waits.
    if (!busy && !isInputHeld() && isVisible())
        focusTextfield();
}

bool CheckInAppPage::eventFilter(QObject *watched, QEvent *event)
{
    // The scanner sign in the free space follows the panels as they slide.
    const auto all = panels();
    // Only schedules a repaint, so several moves of a sliding panel can merge into one paint. The
    // event is then passed on, so the panel still handles it itself.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Hide
         || event->type() == QEvent::Show)
        && std::find(all.cbegin(), all.cend(), watched) != all.cend())
        update();
    return QWidget::eventFilter(watched, event);
}

// Runs as a coroutine that can outlive the page, because it pauses while the domain is fetched.
// Whatever is needed afterwards is therefore put into locals first, and the page is touched again
// only if `self` is still set.
QCoro::Task<> CheckInAppPage::printNameBadge()
{
    QPointer<CheckInAppPage> self(this);
    log.info(QStringLiteral("CheckInAppPage@printNameBadge(): ")
             + (m_stage->currentResult() ? m_stage->currentResult()->labelPath : QStringLiteral("null")));
    if (!m_stage->currentResult() || m_stage->currentResult()->labelPath.isEmpty())
        co_return;
    // Copied before the pause: another scan may replace the current result meanwhile, and the
    // badge must still be that of the guest for whom the button was pressed.
    const QString labelPath = m_stage->currentResult()->labelPath;
    const QString jobName = PrintService::badgeJobName(ScanOutcomeText::guestName(*m_stage->currentResult()));
    PrintService &printService = m_printService;
    const QString baseUrl = co_await m_domainService.getDomain();
    // Printing is started without waiting for it, so the field can get the focus back while the
    // print dialog is being handled.
    Async::startDetached(printService.printUsingPrinting(baseUrl + labelPath, PrintDelivery::Dialog, jobName),
                         QStringLiteral("PrintService@printUsingPrinting"));
    if (self)
        focusTextfield();
}

// Also lifts the hold, so call it only when no panel has to keep the field closed. The focus
// itself comes later, and the hold is tested again then: a failure shown between this call and the
// next event loop round keeps the field unfocused.
void CheckInAppPage::focusTextfield()
{
    setInputHeld(false);
    // On the next round of the event loop, like a request for the next frame.
    QTimer::singleShot(0, m_input->lineEdit(), [this] {
        if (!isInputHeld())
            m_input->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
}

void CheckInAppPage::emptyField()
{
    // setText, unlike clear(), also drops the field's undo history, which
    // would otherwise keep every character of every ticket of the shift.
    m_input->lineEdit()->setText(QString());
}

// Puts the panel away, by button or key. The session acknowledges before the field is released, so
// the field does not open while the session still waits for an answer.
void CheckInAppPage::reset()
{
    emptyField();
    m_session.acknowledge();
    focusTextfield();
}

QString CheckInAppPage::lastScannerInput() const
{
    return m_session.lastInput();
}

ScanHistoryModel *CheckInAppPage::history() const
{
    return m_session.history();
}

QString CheckInAppPage::attendanceText() const
{
    return m_session.attendanceText();
}

// Opens the guest of the panel on screen. Without a visitor id the route is opened with no
// argument instead of an empty one.
void CheckInAppPage::navigateToGuestDetails()
{
    log.info(QStringLiteral("CheckInAppPage@navigateToGuestDetails()"));
    const QString &visitorId = m_session.panel().visitorId;
    if (visitorId.isEmpty())
        m_navigationService.navigateToNamedRoute(RouteNames::details);
    else
        m_navigationService.navigateToNamedRoute(RouteNames::details, visitorId);
}

// Hands the account's e-mail to the login route as its argument.
void CheckInAppPage::openSignIn()
{
    log.info(QStringLiteral("CheckInAppPage@openSignIn()"));
    m_navigationService.navigateToNamedRoute(RouteNames::login, locate<AuthTokenService>().signInAccount().email);
}

void CheckInAppPage::navigateToSettings()
{
    log.info(QStringLiteral("CheckInAppPage@navigateToSettings()"));
    m_navigationService.navigateToNamedRoute(RouteNames::settings);
}

void CheckInAppPage::undoShown()
{
    // The entry painted on the panel, whatever came in since.
    Async::startDetached(m_session.undo(m_session.panel().entryId), QStringLiteral("CheckInAppPage@undo"));
}

void CheckInAppPage::openHistory()
{
    log.info(QStringLiteral("CheckInAppPage@openHistory()"));
    m_sheets->openHistory();
}

QWidget *CheckInAppPage::historySheet() const
{
    return m_sheets->historySheet();
}

CameraScanView *CheckInAppPage::cameraView() const
{
    return m_sheets->cameraView();
}

// What the camera reads comes back through DoorSheets::scanned, which connectPanels() ties to
// onCameraScanned().
void CheckInAppPage::openCameraScan()
{
    log.info(QStringLiteral("CheckInAppPage@openCameraScan()"));
    m_sheets->openCamera();
}

// Camera text does not pass the key router, which stops typed scans while the field is held, so
// the hold is tested by hand here.
void CheckInAppPage::onCameraScanned(const QString &text)
{
    log.info(QStringLiteral("CheckInAppPage@onCameraScanned()"));
    // The same way as a scanner's keys: kept out while a failure waits.
    if (isInputHeld())
        onHeldScanDropped();
    else
        onScanSubmitted(text);
}
