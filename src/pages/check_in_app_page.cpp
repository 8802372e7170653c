#include "pages/check_in_app_page.h"

#include "locator.h"
#include "modules/app_theme.h"
#include "modules/camera_scan_view.h"
#include "modules/door_panel_content.h"
#include "modules/door_sheets.h"
#include "modules/material_icon.h"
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
#include "services/snackbar_service.h"
#include "states/scan_history_model.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kFieldTop = 28;
constexpr int kHintGap = 18;
constexpr int kSignMargin = 28;
constexpr int kSignMinSize = 64;
constexpr int kSignMaxSize = 150;

bool isOutcomePanel(DoorPanel::Kind kind)
{
    return kind != DoorPanel::Kind::Idle && kind != DoorPanel::Kind::Checking;
}
} // namespace

CheckInAppPage::CheckInAppPage(QWidget *parent)
    : QWidget(parent)
    , m_session(locate<DoorSession>())
    , m_navigationService(locate<NavigationService>())
    , m_domainService(locate<DomainService>())
    , m_printService(locate<PrintService>())
    , m_snackbarService(locate<SnackbarService>())
    , m_swapTimer(new QTimer(this))
    , m_sheets(new DoorSheets(this))
{
    setObjectName(QStringLiteral("CheckInAppPage"));
    m_swapTimer->setSingleShot(true);
    // A coarse timer may fire 5 ms early or late: every panel should come
    // after the same pause.
    m_swapTimer->setTimerType(Qt::PreciseTimer);
    m_swapTimer->setInterval(kSwapDelayMs);
    connect(m_swapTimer, &QTimer::timeout, this, &CheckInAppPage::showPanel);

    SexyTextFieldOptions options;
    options.label = QStringLiteral("QR-Code Input");
    options.autofocus = true;
    options.inputType = TextInputType::EmailAddress;
    options.textColor = AppTheme::color(AppTheme::kPaleGrey);
    options.borderColor = AppTheme::color(AppTheme::kDivider);
    options.focusBorderColor = AppTheme::color(AppTheme::kLightGrey);
    options.fillColor = Qt::transparent;
    // The field stays ready for the next ticket; see onInputSubmitted.
    options.unfocusOnSubmit = false;
    options.onSubmitted = [this](QString text) { onInputSubmitted(text); };
    m_input = new SexyTextField(options, this);
    m_input->setObjectName(QStringLiteral("qrCodeInput"));

    m_hint = new QLabel(QStringLiteral("Du musst unten auf \"CheckIn\" klicken\num den nächsten Gast einchecken zu können"),
                        this);
    m_hint->setObjectName(QStringLiteral("failureHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setFont(AppTheme::baseFont(17));
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, AppTheme::color(AppTheme::kPaleGrey));
    m_hint->setPalette(hintPalette);

    m_defaultOverlay = new ScannerOverlayDefault([this] { navigateToSettings(); }, this);
    m_successOverlay = new ScannerOverlaySuccess(
        [this] { navigateToGuestDetails(); },
        [this] { Async::startDetached(printNameBadge(), QStringLiteral("CheckInAppPage@printNameBadge")); }, this);
    m_failureOverlay = new ScannerOverlayFailure([this] { reset(); }, [this] { navigateToGuestDetails(); }, this);

    for (ScannerOverlayPanel *panel : panels())
        panel->installEventFilter(this);

    connect(m_failureOverlay, &ScannerOverlayFailure::retryPressed, this, [this] {
        log.info(QStringLiteral("onRetryPressed()"));
        m_session.retry();
    });
    connect(m_failureOverlay, &ScannerOverlayFailure::signInPressed, this, &CheckInAppPage::openSignIn);
    connect(m_failureOverlay, &ScannerOverlayFailure::admitPressed, this, [this] {
        log.info(QStringLiteral("onAdmitPressed()"));
        emptyField();
        m_session.answerQuestion(true);
        focusTextfield();
    });
    connect(m_successOverlay, &ScannerOverlaySuccess::undoPressed, this, &CheckInAppPage::undoShown);
    connect(m_defaultOverlay, &ScannerOverlayDefault::historyPressed, this, &CheckInAppPage::openHistory);
    connect(m_sheets, &DoorSheets::entryOpened, this, [this](const QString &visitorId) {
        m_navigationService.navigateToNamedRoute(RouteNames::details, visitorId);
    });
    connect(m_sheets, &DoorSheets::undoRequested, this, [this](quint64 entryId) {
        Async::startDetached(m_session.undo(entryId), QStringLiteral("CheckInAppPage@undo"));
    });
    connect(m_sheets, &DoorSheets::reprintRequested, this, [this](quint64 entryId) { m_session.reprint(entryId); });
    connect(m_sheets, &DoorSheets::scanned, this, &CheckInAppPage::onCameraScanned);
    connect(m_defaultOverlay, &ScannerOverlayDefault::cameraPressed, this, &CheckInAppPage::openCameraScan);
    // Asking for cameras starts the media back end: after the screen is up.
    QTimer::singleShot(0, this, [this] { m_defaultOverlay->setCameraAvailable(CameraScanView::cameraAvailable()); });
    connect(m_defaultOverlay, &ScannerOverlayDefault::tapToScanPressed, this, &CheckInAppPage::focusTextfield);

    m_keyRouter = new ScanKeyRouter(this, m_input->lineEdit());
    connect(m_keyRouter, &ScanKeyRouter::heldScanDropped, this, &CheckInAppPage::onHeldScanDropped);
    connect(m_keyRouter, &ScanKeyRouter::acknowledgePressed, this, [this] {
        // Held only for the credential store: there is nothing to put away.
        if (m_inputHeld)
            reset();
    });
    connect(m_keyRouter, &ScanKeyRouter::dismissPressed, this, &CheckInAppPage::reset);
    // A tap into the field puts a red or grey panel away, as "Weiter Scannen".
    connect(m_keyRouter, &ScanKeyRouter::fieldClicked, this, [this] {
        m_session.tapped();
        setInputHeld(m_session.holdsInput());
        redisplay();
    });
    connect(qApp, &QApplication::focusChanged, this, &CheckInAppPage::updateScannerReady);

    connect(&m_session, &DoorSession::panelChanged, this, &CheckInAppPage::followSession);
    connect(&m_session, &DoorSession::attendanceChanged, this, &CheckInAppPage::redisplay);
    connect(&m_session, &DoorSession::printedNoteChanged, this, &CheckInAppPage::redisplay);
    connect(&m_session, &DoorSession::waitingChanged, this, &CheckInAppPage::onWaitingChanged);
    connect(&m_session, &DoorSession::outcomeArrived, this, &CheckInAppPage::onOutcomeArrived);
    connect(&m_session, &DoorSession::credentialStoreBusyChanged, this, &CheckInAppPage::onCredentialStoreBusyChanged);
    connect(m_session.history(), &QAbstractItemModel::dataChanged, this, &CheckInAppPage::redisplay);
    OfflineDoor &offline = locate<OfflineDoor>();
    // The lines are read from the door's files only when the door changes,
    // not at every panel change of a scan.
    for (auto signal : {&OfflineDoor::activeChanged, &OfflineDoor::listChanged, &OfflineDoor::refreshingChanged,
                        &OfflineDoor::queueChanged})
        connect(&offline, signal, this, &CheckInAppPage::updateOfflineStatus);
    connect(&offline, &OfflineDoor::reachabilityChanged, this, &CheckInAppPage::updateOfflineStatus);
    updateOfflineStatus();

    // A rebuilt screen shows at once what the session shows.
    m_storeBusy = DoorSession::isCredentialStoreBusy();
    m_defaultOverlay->setCredentialStoreBusy(m_storeBusy);
    m_shownSerial = m_session.panel().serial;
    showPanel();
    onWaitingChanged();
    log.init(QStringLiteral("CheckInAppPage"), QStringLiteral("initLog()"));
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

void CheckInAppPage::layoutChildren()
{
    const int side = AppTheme::kPagePadding;
    const int fieldHeight = m_input->sizeHint().height();
    m_input->setGeometry(side, kFieldTop, width() - 2 * side, fieldHeight);
    const int hintTop = kFieldTop + fieldHeight + kHintGap;
    m_hint->setGeometry(side, hintTop, width() - 2 * side, m_hint->heightForWidth(width() - 2 * side));
    for (ScannerOverlayPanel *panel : panels())
        panel->placeInParent();
}

void CheckInAppPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::color(AppTheme::kBackground));

    // A quiet scanner sign in the middle of the free space between the
    // field (or the hint) and the highest panel.
    int freeTop = m_input->geometry().bottom();
    if (m_hint->isVisible())
        freeTop = m_hint->geometry().bottom();
    int freeBottom = height();
    for (const ScannerOverlayPanel *panel : panels()) {
        if (panel->isVisible())
            freeBottom = std::min(freeBottom, panel->y());
    }
    const QRect free(0, freeTop + kSignMargin, width(), freeBottom - freeTop - 2 * kSignMargin);
    const int signSize = std::min(kSignMaxSize, free.height());
    if (signSize < kSignMinSize)
        return;
    painter.setFont(AppTheme::iconFont(signSize));
    painter.setPen(AppTheme::color(AppTheme::kDivider));
    painter.drawText(free, Qt::AlignCenter, MaterialIcon::glyph(QStringLiteral("qr_code_scanner")));
}

void CheckInAppPage::followSession()
{
    const DoorPanel &panel = m_session.panel();
    if (panel.serial == m_shownSerial) {
        // The same panel with news (answers waiting behind it).
        if (!m_swapTimer->isActive())
            redisplay();
        return;
    }
    m_shownSerial = panel.serial;
    if (!isOutcomePanel(panel.kind)) {
        // A new ticket is being checked, or the door is idle again: at once,
        // so that no earlier outcome stays up meanwhile.
        m_swapTimer->stop();
        showPanel();
        return;
    }
    // A new outcome: every panel goes, the new one comes after the pause.
    // A swap still pending is replaced: only the newest panel comes up.
    m_showDefaultOverlay = m_showSuccessOverlay = m_showFailureOverlay = false;
    redisplay();
    m_swapTimer->start();
}

void CheckInAppPage::showPanel()
{
    const DoorPanel &panel = m_session.panel();
    m_showDefaultOverlay = !isOutcomePanel(panel.kind);
    m_showSuccessOverlay = panel.kind == DoorPanel::Kind::Success;
    m_showFailureOverlay = isOutcomePanel(panel.kind) && !m_showSuccessOverlay;
    m_currentResult = panel.result;
    setInputHeld(panel.holdsInput());
    // Escape or Space puts a green, orange or amber panel away.
    m_keyRouter->setDismissable(isOutcomePanel(panel.kind) && !m_inputHeld);
    if (m_inputHeld)
        m_input->lineEdit()->clearFocus();
    else if (isVisible())
        focusTextfield();
    redisplay();
}

void CheckInAppPage::redisplay()
{
    const DoorPanel &panel = m_session.panel();
    // How to take the field back; after an expired sign-in the way on is
    // the panel's own button.
    m_hint->setVisible(m_showFailureOverlay && m_inputHeld && panel.kind != DoorPanel::Kind::SignInExpired);
    if (m_showSuccessOverlay) {
        const ScanHistoryEntry *entry = m_session.history()->entry(panel.entryId);
        ScannerOverlaySuccessContent content =
            DoorPanelContent::success(panel, m_session.attendanceText(), entry && entry->canBeUndone());
        content.printedNote = m_session.printedNote();
        m_successOverlay->setContent(content);
    }
    if (m_showFailureOverlay) {
        m_failureOverlay->setContent(
            DoorPanelContent::failure(panel, m_session.waitingBehindPanel(), QDateTime::currentDateTime()));
    }
    m_defaultOverlay->setChecking(panel.kind == DoorPanel::Kind::Checking);
    m_defaultOverlay->setAttendance(m_session.attendanceText());
    m_defaultOverlay->setPrintedNote(m_session.printedNote());

    m_defaultOverlay->setShown(m_showDefaultOverlay);
    m_successOverlay->setShown(m_showSuccessOverlay);
    m_failureOverlay->setShown(m_showFailureOverlay);
}

void CheckInAppPage::updateOfflineStatus()
{
    m_defaultOverlay->setOfflineStatus(offlineStatusText());
}

QString CheckInAppPage::offlineStatusText() const
{
    OfflineDoor &offline = locate<OfflineDoor>();
    DoorPanelContent::OfflineStatus status;
    status.active = offline.isActive();
    status.serviceUnreachable = OfflineDoor::isServiceUnreachable();
    status.refreshing = offline.isRefreshing();
    status.waiting = offline.waitingCount();
    if (status.active)
        status.listStand = offline.listStand();
    return DoorPanelContent::offlineStatusText(status, QDateTime::currentDateTime());
}

void CheckInAppPage::onWaitingChanged()
{
    m_defaultOverlay->setWaiting(m_session.isServerSlow());
}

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
    onScanSubmitted(text);
}

void CheckInAppPage::onScanSubmitted(const QString &text)
{
    log.info(QStringLiteral("onScanSubmitted(): ") + text);
    m_sheets->closeHistory();
    m_session.submit(text);
}

void CheckInAppPage::onHeldScanDropped()
{
    log.info(QStringLiteral("onHeldScanDropped(): a scan arrived while the field is held"));
    if (!m_currentResult || !m_currentResult->settings || m_currentResult->settings->soundEnabled)
        SoundOutput::instance().play(ScanSound::Failure);
    const QString why = m_inputHeld ? QStringLiteral("erst „Weiter Scannen“") : DoorSession::storeBusyText();
    Async::startDetached(m_snackbarService.showSnackBar(QStringLiteral("Scan nicht verarbeitet – ") + why, true),
                         QStringLiteral("CheckInAppPage@showSnackBar"));
}

void CheckInAppPage::setInputHeld(bool held)
{
    // The router first: a ticket it drops on release is named with the
    // reason it was held for.
    m_keyRouter->setHeld(held || m_storeBusy);
    m_inputHeld = held;
    updateScannerReady();
}

void CheckInAppPage::onCredentialStoreBusyChanged(bool busy)
{
    log.info(QStringLiteral("onCredentialStoreBusyChanged(): ") + Logging::boolText(busy));
    m_storeBusy = busy;
    m_defaultOverlay->setCredentialStoreBusy(busy);
    if (busy) {
        setInputHeld(m_inputHeld);
        return;
    }
    // The field takes the next ticket again, unless a panel waits.
    if (!m_inputHeld && isVisible())
        focusTextfield();
    else
        setInputHeld(m_inputHeld);
}

void CheckInAppPage::updateScannerReady()
{
    // The field takes a scan when it has the keys, or when the keys would
    // be sent to it (no other text input has them).
    QWidget *focused = QApplication::focusWidget();
    const bool ready = !m_inputHeld && !m_storeBusy && window()->isActiveWindow()
        && (focused == m_input->lineEdit() || !ScanKeyRouter::isTextInput(focused));
    m_defaultOverlay->setScannerReady(ready);
}

bool CheckInAppPage::eventFilter(QObject *watched, QEvent *event)
{
    // The scanner sign in the free space follows the panels as they slide.
    const auto all = panels();
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Hide
         || event->type() == QEvent::Show)
        && std::find(all.cbegin(), all.cend(), watched) != all.cend())
        update();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> CheckInAppPage::printNameBadge()
{
    QPointer<CheckInAppPage> self(this);
    log.info(QStringLiteral("CheckInAppPage@printNameBadge(): ")
             + (m_currentResult ? m_currentResult->labelPath : QStringLiteral("null")));
    if (!m_currentResult || m_currentResult->labelPath.isEmpty())
        co_return;
    const QString labelPath = m_currentResult->labelPath;
    const QString jobName = PrintService::badgeJobName(ScanOutcomeText::guestName(*m_currentResult));
    PrintService &printService = m_printService;
    const QString baseUrl = co_await m_domainService.getDomain();
    Async::startDetached(printService.printUsingPrinting(baseUrl + labelPath, PrintDelivery::Dialog, jobName),
                         QStringLiteral("PrintService@printUsingPrinting"));
    if (self)
        focusTextfield();
}

void CheckInAppPage::focusTextfield()
{
    setInputHeld(false);
    // On the next round of the event loop, like a request for the next frame.
    QTimer::singleShot(0, m_input->lineEdit(), [this] {
        if (!m_inputHeld)
            m_input->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
}

void CheckInAppPage::emptyField()
{
    // setText, unlike clear(), also drops the field's undo history, which
    // would otherwise keep every character of every ticket of the shift.
    m_input->lineEdit()->setText(QString());
}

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

void CheckInAppPage::navigateToGuestDetails()
{
    log.info(QStringLiteral("CheckInAppPage@navigateToGuestDetails()"));
    QString visitorId = m_currentResult ? m_currentResult->visitorId : QString();
    if (const ScanHistoryEntry *entry = m_session.history()->entry(m_session.panel().entryId);
        entry && !m_currentResult)
        visitorId = entry->visitorId;
    if (visitorId.isEmpty())
        m_navigationService.navigateToNamedRoute(RouteNames::details);
    else
        m_navigationService.navigateToNamedRoute(RouteNames::details, visitorId);
}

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
    m_sheets->openHistory(m_session.history());
}

QWidget *CheckInAppPage::historySheet() const
{
    return m_sheets->historySheet();
}

CameraScanView *CheckInAppPage::cameraView() const
{
    return m_sheets->cameraView();
}

void CheckInAppPage::openCameraScan()
{
    log.info(QStringLiteral("CheckInAppPage@openCameraScan()"));
    m_sheets->openCamera();
}

void CheckInAppPage::onCameraScanned(const QString &text)
{
    log.info(QStringLiteral("CheckInAppPage@onCameraScanned()"));
    // The same way as a scanner's keys: kept out while a failure waits.
    if (m_inputHeld)
        onHeldScanDropped();
    else
        onScanSubmitted(text);
}
