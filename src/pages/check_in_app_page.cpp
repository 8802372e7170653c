#include "pages/check_in_app_page.h"

#include "locator.h"
#include "modules/app_theme.h"
#include "modules/bottom_sheet_route.h"
#include "modules/camera_scan_view.h"
#include "modules/material_icon.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scan_history_model.h"
#include "modules/scan_history_sheet.h"
#include "modules/scan_key_router.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "platform/async.h"
#include "platform/sound_output.h"
#include "route_names.h"
#include "services/domain_service.h"
#include "services/navigation_service.h"
#include "services/print_service.h"
#include "services/scanner_service.h"
#include "services/scanner_settings_service.h"
#include "services/snackbar_service.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
const QString kCheckedIn = QStringLiteral("Eingecheckt");
const QString kCheckedOut = QStringLiteral("Ausgecheckt");
const QString kCheckedInAndOut = QStringLiteral("Ein und Ausgecheckt");

constexpr int kFieldTop = 28;
constexpr int kHintGap = 18;
constexpr int kSignMargin = 28;
constexpr int kSignMinSize = 64;
constexpr int kSignMaxSize = 150;

QList<GuestListElement> guestListOf(const ScanResult &result)
{
    return result.guestList.value_or(QList<GuestListElement>());
}

std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}
} // namespace

CheckInAppPage::CheckInAppPage(QWidget *parent)
    : QWidget(parent)
    , m_navigationService(locate<NavigationService>())
    , m_scannerService(locate<ScannerService>())
    , m_scannerSettingsService(locate<ScannerSettingsService>())
    , m_snackbarService(locate<SnackbarService>())
    , m_domainService(locate<DomainService>())
    , m_printService(locate<PrintService>())
    , m_swapTimer(new QTimer(this))
    , m_history(new ScanHistoryModel(this))
    , m_slowServerTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("CheckInAppPage"));
    m_swapTimer->setSingleShot(true);
    // A coarse timer may fire 5 ms early or late: every panel should come
    // after the same pause.
    m_swapTimer->setTimerType(Qt::PreciseTimer);
    m_swapTimer->setInterval(kSwapDelayMs);
    connect(m_swapTimer, &QTimer::timeout, this, [this] {
        const std::function<void()> show = std::exchange(m_pendingSwap, nullptr);
        if (show)
            show();
    });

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
    m_input->installEventFilter(this);
    m_input->lineEdit()->installEventFilter(this);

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
    m_successOverlay = new ScannerOverlaySuccess([this] { navigateToGuestDetails(); },
                                                 [this] {
                                                     Async::startDetached(printNameBadge(),
                                                                          QStringLiteral("CheckInAppPage@printNameBadge"));
                                                 },
                                                 this);
    m_failureOverlay = new ScannerOverlayFailure([this] { reset(); }, [this] { navigateToGuestDetails(); }, this);

    // The scanner sign in the free space follows the panels as they slide.
    for (ScannerOverlayPanel *panel : panels())
        panel->installEventFilter(this);

    connect(m_failureOverlay, &ScannerOverlayFailure::retryPressed, this, &CheckInAppPage::onRetryPressed);
    connect(m_successOverlay, &ScannerOverlaySuccess::undoPressed, this, [this] {
        Async::startDetached(undoScan(m_currentEntryId), QStringLiteral("CheckInAppPage@undoScan"));
    });
    connect(m_defaultOverlay, &ScannerOverlayDefault::historyPressed, this, &CheckInAppPage::openHistory);
    connect(m_defaultOverlay, &ScannerOverlayDefault::cameraPressed, this, &CheckInAppPage::openCameraScan);
    // Asking for cameras starts the media back end: after the screen is up.
    QTimer::singleShot(0, this, [this] { m_defaultOverlay->setCameraAvailable(CameraScanView::cameraAvailable()); });
    connect(m_defaultOverlay, &ScannerOverlayDefault::tapToScanPressed, this, &CheckInAppPage::focusTextfield);

    m_keyRouter = new ScanKeyRouter(this, m_input->lineEdit());
    connect(m_keyRouter, &ScanKeyRouter::heldScanDropped, this, &CheckInAppPage::onHeldScanDropped);
    connect(m_keyRouter, &ScanKeyRouter::acknowledgePressed, this, [this] {
        if (m_showFailureOverlay)
            reset();
    });
    connect(qApp, &QApplication::focusChanged, this, &CheckInAppPage::updateScannerReady);

    m_slowServerTimer->setSingleShot(true);
    m_slowServerTimer->setInterval(kSlowServerMs);
    connect(m_slowServerTimer, &QTimer::timeout, this, [this] { m_defaultOverlay->setWaiting(m_pendingScans > 0); });

    QCoro::connect(m_scannerSettingsService.getScannerSettings(), this,
                   [this](const ScannerSettings &settings) { m_soundEnabled = settings.soundEnabled; });

    redisplay();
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

void CheckInAppPage::redisplay()
{
    m_hint->setVisible(m_showFailureOverlay);

    if (m_showSuccessOverlay) {
        ScannerOverlaySuccessContent content;
        content.actionName = getSuccessActionName();
        content.guestName = getGuestName();
        content.subtitle = getGuestSubtitle();
        if (m_currentResult && m_currentResult->guestInfo) {
            content.internalNote = m_currentResult->guestInfo->internalNote.value_or(QString());
            content.eventInternalNote = m_currentResult->guestInfo->eventInternalNote.value_or(QString());
        }
        content.showNameBadgeButton = m_currentResult && !m_currentResult->labelPath.isEmpty();
        content.attendance = m_attendance.text();
        const ScanHistoryEntry *entry = m_history->entry(m_currentEntryId);
        content.showUndoButton = entry && entry->canBeUndone();
        m_successOverlay->setContent(content);
    }
    if (m_showFailureOverlay) {
        ScannerOverlayFailureContent content;
        content.message = m_currentResult ? m_currentResult->errorMessage : QStringLiteral("Unerwarteter Fehler");
        content.showGuestDetailsButton = m_currentResult && m_currentResult->guestInfo.has_value();
        if (m_currentResult) {
            content.detail = failureDetail(*m_currentResult);
            content.connectionLost = m_currentResult->connectionLoss != ConnectionLoss::None;
            // After a lost lookup nothing is known about the guest yet.
            if (m_currentResult->connectionLoss == ConnectionLoss::Lookup)
                content.showGuestDetailsButton = false;
        }
        m_failureOverlay->setContent(content);
    }
    m_defaultOverlay->setAttendance(m_scannedOnce ? m_attendance.text() : QString());

    m_defaultOverlay->setShown(m_showDefaultOverlay);
    m_successOverlay->setShown(m_showSuccessOverlay);
    m_failureOverlay->setShown(m_showFailureOverlay);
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
    m_input->clear();
    Async::startDetached(onScanSubmitted(text), QStringLiteral("CheckInAppPage@onScanSubmitted"));
}

QCoro::Task<> CheckInAppPage::onScanSubmitted(QString text)
{
    QPointer<CheckInAppPage> self(this);
    log.info(QStringLiteral("onScanSubmitted(): ") + text);

    if (text.isEmpty()) {
        ScanResult empty;
        empty.errorMessage = QStringLiteral("Keine Eingabe");
        showFailure(empty, text);
        co_return;
    }
    if (text == m_lastScannerInput) {
        const bool accepted = co_await acceptsRepeat();
        if (!self)
            co_return;
        if (!accepted) {
            log.info(QStringLiteral("onScanSubmitted: exiting because input = lastScannerInput"));
            m_input->clear();
            m_shownAgainText.clear();
            focusTextfield();
            Async::startDetached(m_snackbarService.showSnackBar(QStringLiteral("Ticket bereits eingescannt")),
                                 QStringLiteral("CheckInAppPage@showSnackBar"));
            co_return;
        }
        log.info(QStringLiteral("onScanSubmitted(): same ticket again after a while in toggle mode"));
    }
    co_await processScan(text);
}

QCoro::Task<bool> CheckInAppPage::acceptsRepeat()
{
    const qint64 since = nowMs() - m_lastInputAtMs;
    if (since < kToggleRescanMs)
        co_return false;
    ScannerSettingsService &settingsService = m_scannerSettingsService;
    const ScannerSettings settings = co_await settingsService.getScannerSettings();
    co_return settings.checkinMode == CheckinMode::checkInAndOut;
}

QCoro::Task<> CheckInAppPage::processScan(QString text)
{
    QPointer<CheckInAppPage> self(this);
    m_lastScannerInput = text;
    m_lastInputAtMs = nowMs();
    scanStarted();
    ScannerService &scannerService = m_scannerService;
    const std::optional<ScanResult> result = co_await scannerService.submitScan(text);
    if (!self)
        co_return;
    scanFinished();
    showOutcome(result, text);
}

void CheckInAppPage::showOutcome(const std::optional<ScanResult> &result, const QString &text)
{
    if (!result) {
        // The guest details screen has opened instead; the field keeps the
        // text and stays without focus.
        restoreSubmittedText(text);
        holdInput();
        return;
    }
    m_retryText = result->connectionLoss == ConnectionLoss::Lookup ? text : QString();
    m_currentEntryId = recordInHistory(*result);
    if (!result->errorMessage.isEmpty())
        showFailure(*result, text);
    else
        showSuccess(*result);
}

void CheckInAppPage::onRetryPressed()
{
    if (!m_currentResult || m_currentResult->connectionLoss == ConnectionLoss::None)
        return;
    log.info(QStringLiteral("onRetryPressed()"));
    const ScanResult previous = *m_currentResult;
    const QString text = m_retryText;
    // Back to the idle panel while the server is asked again; the field
    // takes scans meanwhile.
    reset();
    if (previous.connectionLoss == ConnectionLoss::CheckInOut) {
        Async::startDetached(retryCheckInOut(previous), QStringLiteral("CheckInAppPage@retryCheckInOut"));
        return;
    }
    // The retry of a lookup the server never answered is no double read.
    Async::startDetached(processScan(text), QStringLiteral("CheckInAppPage@processScan"));
}

QCoro::Task<> CheckInAppPage::retryCheckInOut(ScanResult previous)
{
    QPointer<CheckInAppPage> self(this);
    scanStarted();
    ScannerService &scannerService = m_scannerService;
    const ScanResult result = co_await scannerService.retryCheckInOut(std::move(previous));
    if (!self)
        co_return;
    scanFinished();
    showOutcome(result, QString());
}

void CheckInAppPage::scanStarted()
{
    ++m_pendingScans;
    if (!m_slowServerTimer->isActive())
        m_slowServerTimer->start();
}

void CheckInAppPage::scanFinished()
{
    m_pendingScans = std::max(0, m_pendingScans - 1);
    if (m_pendingScans == 0) {
        m_slowServerTimer->stop();
        m_defaultOverlay->setWaiting(false);
    } else {
        // The scans still waiting get their own chance to be slow.
        m_slowServerTimer->start();
    }
}

void CheckInAppPage::onHeldScanDropped()
{
    log.info(QStringLiteral("onHeldScanDropped(): a scan arrived while the failure is shown"));
    if (m_soundEnabled)
        SoundOutput::instance().play(ScanSound::Failure);
    Async::startDetached(
        m_snackbarService.showSnackBar(QStringLiteral("Scan nicht verarbeitet – erst „Weiter Scannen“"), true),
        QStringLiteral("CheckInAppPage@showSnackBar"));
}

void CheckInAppPage::updateScannerReady()
{
    // The field takes a scan when it has the keys, or when the keys would
    // be sent to it (no other text input has them).
    QWidget *focused = QApplication::focusWidget();
    const bool windowActive = window()->isActiveWindow();
    const bool ready = !m_inputHeld && windowActive
                       && (focused == m_input->lineEdit() || !ScanKeyRouter::isTextInput(focused));
    m_defaultOverlay->setScannerReady(ready);
}

void CheckInAppPage::playSoundFor(const ScanResult &result, bool success)
{
    if (result.settings)
        m_soundEnabled = result.settings->soundEnabled;
    if (!m_soundEnabled)
        return;
    if (!success)
        SoundOutput::instance().play(ScanSound::Failure);
    else
        SoundOutput::instance().play(getSuccessActionName() == kCheckedOut ? ScanSound::CheckOut : ScanSound::CheckIn);
}

QString CheckInAppPage::checkedInSinceText(qint64 checkinDateMs, const QDateTime &now)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(checkinDateMs).toLocalTime();
    const QString time = at.toString(QStringLiteral("HH:mm"));
    if (at.date() == now.toLocalTime().date())
        return QStringLiteral("Eingecheckt um ") + time;
    return QStringLiteral("Eingecheckt am ") + at.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" um ")
           + time;
}

QString CheckInAppPage::failureDetail(const ScanResult &result) const
{
    if (result.connectionLoss != ConnectionLoss::None || !result.guestInfo)
        return {};
    const GuestInfo &info = *result.guestInfo;
    if (!info.mainGuestCheckedIn.value_or(false) || info.mainGuestCheckedOut.value_or(false)
        || !info.mainGuestCheckinDate)
        return {};
    // Only where the refusal is about the main guest: an escort's ticket
    // says nothing about when the main guest came.
    const QList<GuestListElement> guests = guestListOf(result);
    const auto marked =
        std::find_if(guests.cbegin(), guests.cend(), [](const GuestListElement &guest) { return guest.selected; });
    if (marked != guests.cend() && marked->isEscort)
        return {};
    return checkedInSinceText(*info.mainGuestCheckinDate, QDateTime::currentDateTime());
}

qint64 CheckInAppPage::nowMs()
{
    if (testClock())
        return testClock()();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Offset so that the first submission is already "long ago".
    return clock.elapsed() + kToggleRescanMs;
}

void CheckInAppPage::setClockForTests(std::function<qint64()> clock)
{
    testClock() = std::move(clock);
}

void CheckInAppPage::swapPanels(std::function<void()> show)
{
    m_showDefaultOverlay = false;
    m_showSuccessOverlay = false;
    m_showFailureOverlay = false;
    redisplay();
    // A swap still pending belongs to an older outcome: only the newest
    // outcome's panel comes up.
    m_pendingSwap = std::move(show);
    m_swapTimer->start();
}

void CheckInAppPage::cancelPendingSwap()
{
    m_swapTimer->stop();
    m_pendingSwap = nullptr;
}

void CheckInAppPage::showSuccess(ScanResult result)
{
    swapPanels([this, result = std::move(result)] {
        m_showSuccessOverlay = true;
        m_showFailureOverlay = false;
        m_currentResult = result;
        m_attendance.apply(result);
        m_scannedOnce = true;
        // The submitted text left the field on Enter; what is typed in it
        // now is the next ticket and stays.
        clearShownAgainText();
        redisplay();
        playSoundFor(result, true);
        // Printing starts once the result it prints is the current one.
        Async::startDetached(autoPrint(), QStringLiteral("CheckInAppPage@autoPrint"));
        focusTextfield();
    });
}

void CheckInAppPage::showFailure(ScanResult result, QString submittedText)
{
    swapPanels([this, result = std::move(result), submittedText = std::move(submittedText)] {
        m_showFailureOverlay = true;
        m_showSuccessOverlay = false;
        m_currentResult = result;
        m_attendance.apply(result);
        m_scannedOnce = true;
        redisplay();
        playSoundFor(result, false);
        restoreSubmittedText(submittedText);
        holdInput();
    });
}

void CheckInAppPage::restoreSubmittedText(const QString &text)
{
    // Something typed since is left alone; a text shown again earlier is
    // only a reminder and gives way.
    if (m_input->text().isEmpty() || m_input->text() == m_shownAgainText) {
        m_input->setText(text);
        m_shownAgainText = text;
    }
}

void CheckInAppPage::clearShownAgainText()
{
    if (!m_shownAgainText.isEmpty() && m_input->text() == m_shownAgainText)
        m_input->clear();
    m_shownAgainText.clear();
}

void CheckInAppPage::setInputHeld(bool held)
{
    m_inputHeld = held;
    m_keyRouter->setHeld(held);
    updateScannerReady();
}

void CheckInAppPage::holdInput()
{
    setInputHeld(true);
    if (m_input->lineEdit()->hasFocus())
        m_input->lineEdit()->clearFocus();
}

bool CheckInAppPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Hide
        || event->type() == QEvent::Show) {
        const auto all = panels();
        if (std::find(all.cbegin(), all.cend(), watched) != all.cend())
            update();
    }
    if (watched != m_input && watched != m_input->lineEdit())
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A click into the field hands it the keys again.
        setInputHeld(false);
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        if (m_inputHeld)
            return true;
        break;
    case QEvent::FocusIn:
        // Focus handed back by the window (a closed notice, a page taken off
        // the stack) does not reopen the field.
        if (m_inputHeld && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
            QTimer::singleShot(0, m_input->lineEdit(), [this] {
                if (m_inputHeld)
                    m_input->lineEdit()->clearFocus();
            });
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> CheckInAppPage::autoPrint()
{
    QPointer<CheckInAppPage> self(this);
    ScannerSettingsService &settingsService = m_scannerSettingsService;
    const ScannerSettings settings = co_await settingsService.getScannerSettings();
    if (!self)
        co_return;
    if (settings.printMode == PrintMode::Manual)
        co_return;
    // Printing that starts by itself never takes the keyboard from the field.
    m_autoPrintDelivery =
        settings.printMode == PrintMode::DirectPrint ? PrintDelivery::Direct : PrintDelivery::DialogBeside;
    co_await printNameBadge();
    if (self)
        m_autoPrintDelivery = PrintDelivery::Dialog;
}

QCoro::Task<> CheckInAppPage::printNameBadge()
{
    QPointer<CheckInAppPage> self(this);
    log.info(QStringLiteral("CheckInAppPage@printNameBadge(): ")
             + (m_currentResult ? m_currentResult->labelPath : QStringLiteral("null")));
    if (!m_currentResult || m_currentResult->labelPath.isEmpty())
        co_return;

    const QString labelPath = m_currentResult->labelPath;
    const PrintDelivery delivery = m_autoPrintDelivery;
    DomainService &domainService = m_domainService;
    PrintService &printService = m_printService;
    const QString baseUrl = co_await domainService.getDomain();
    Async::startDetached(printService.printUsingPrinting(baseUrl + labelPath, delivery),
                         QStringLiteral("PrintService@printUsingPrinting"));
    if (!self)
        co_return;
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

void CheckInAppPage::reset()
{
    cancelPendingSwap();
    m_showDefaultOverlay = true;
    m_showSuccessOverlay = false;
    m_showFailureOverlay = false;
    m_input->clear();
    m_shownAgainText.clear();
    m_currentResult.reset();
    m_lastScannerInput.clear();
    redisplay();
    focusTextfield();
}

void CheckInAppPage::navigateToGuestDetails()
{
    log.info(QStringLiteral("CheckInAppPage@navigateToGuestDetails()"));
    if (m_currentResult)
        m_navigationService.navigateToNamedRoute(RouteNames::details, m_currentResult->visitorId);
    else
        m_navigationService.navigateToNamedRoute(RouteNames::details);
}

void CheckInAppPage::navigateToSettings()
{
    log.info(QStringLiteral("CheckInAppPage@navigateToSettings()"));
    m_navigationService.navigateToNamedRoute(RouteNames::settings);
}

QString CheckInAppPage::getSuccessActionName() const
{
    if (!m_currentResult || !m_currentResult->settings)
        return {};
    const ScannerSettings &settings = *m_currentResult->settings;
    const QList<GuestListElement> guests = guestListOf(*m_currentResult);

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
        return selected->checkedIn ? kCheckedOut : kCheckedIn;
    }
    case EscortCheckinMode::all: {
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

QString CheckInAppPage::getGuestName() const
{
    if (!m_currentResult)
        return QStringLiteral("Kein Gast gefunden");
    return guestNameOf(*m_currentResult);
}

QString CheckInAppPage::guestNameOf(const ScanResult &result)
{
    QStringList selectedNames;
    for (const GuestListElement &guest : guestListOf(result)) {
        if (guest.selected)
            selectedNames << guest.name;
    }
    if (!selectedNames.isEmpty())
        return selectedNames.join(QStringLiteral(", "));

    if (!result.guestInfo)
        return {};
    const GuestInfo &info = *result.guestInfo;
    const QString fullName =
        (info.firstName.value_or(QString()) + QLatin1Char(' ') + info.lastName.value_or(QString())).trimmed();
    if (!fullName.isEmpty())
        return fullName;
    return info.email.value_or(QString());
}

QString CheckInAppPage::getGuestSubtitle() const
{
    if (!m_currentResult)
        return {};
    const QList<GuestListElement> guests = guestListOf(*m_currentResult);
    const bool escortSelected = std::any_of(guests.cbegin(), guests.cend(),
                                            [](const GuestListElement &guest) { return guest.selected && guest.isEscort; });
    if (!escortSelected)
        return {};

    QString mainGuestName = guests.isEmpty() ? QString() : guests.first().name.trimmed();
    if (mainGuestName.isEmpty() && m_currentResult->guestInfo)
        mainGuestName = m_currentResult->guestInfo->email.value_or(QString());
    if (mainGuestName.isEmpty())
        mainGuestName = QStringLiteral("Gast ohne Name oder Email");
    return QStringLiteral("( Begleitung von ") + mainGuestName + QStringLiteral(" )");
}

quint64 CheckInAppPage::recordInHistory(const ScanResult &result)
{
    ScanHistoryEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.visitorId = result.visitorId;
    entry.guestName = guestNameOf(result);
    if (result.connectionLoss != ConnectionLoss::None)
        entry.outcome = ScanHistoryEntry::Outcome::NoConnection;
    else if (!result.isSuccess())
        entry.outcome = ScanHistoryEntry::Outcome::Refused;
    else if (result.changedPersons.canCheckIn())
        entry.outcome = ScanHistoryEntry::Outcome::CheckedIn;
    else
        entry.outcome = ScanHistoryEntry::Outcome::CheckedOut;
    if (result.isSuccess())
        entry.changed = result.changedPersons;
    else
        entry.message = result.errorMessage;
    return m_history->add(std::move(entry));
}

void CheckInAppPage::openHistory()
{
    log.info(QStringLiteral("CheckInAppPage@openHistory()"));
    if (m_historySheet)
        return;
    auto *sheet = new ScanHistorySheet(m_history);
    m_historySheet = sheet;
    connect(sheet, &ScanHistorySheet::entryOpened, this, [this, sheet](const QString &visitorId) {
        BottomSheetRoute::closeHolding(sheet);
        m_navigationService.navigateToNamedRoute(RouteNames::details, visitorId);
    });
    connect(sheet, &ScanHistorySheet::undoRequested, this, [this](quint64 entryId) {
        Async::startDetached(undoScan(entryId), QStringLiteral("CheckInAppPage@undoScan"));
    });
    BottomSheetRoute::show(sheet);
}

CameraScanView *CheckInAppPage::cameraView() const
{
    return m_cameraView;
}

void CheckInAppPage::openCameraScan()
{
    log.info(QStringLiteral("CheckInAppPage@openCameraScan()"));
    if (m_cameraView)
        return;
    auto *view = new CameraScanView(QMediaDevices::defaultVideoInput());
    m_cameraView = view;
    connect(view, &CameraScanView::closeRequested, this, [view] { BottomSheetRoute::closeHolding(view); });
    connect(view, &CameraScanView::scanned, this, [this, view](const QString &text) {
        // The sheet closes after each result, so the panel of this scan is seen.
        BottomSheetRoute::closeHolding(view);
        onCameraScanned(text);
    });
    BottomSheetRoute::show(view);
}

void CheckInAppPage::onCameraScanned(const QString &text)
{
    log.info(QStringLiteral("CheckInAppPage@onCameraScanned()"));
    // The same way as a scanner's keys: kept out while a failure waits for
    // "Weiter Scannen", otherwise submitted like a typed text and its Enter.
    if (m_inputHeld) {
        onHeldScanDropped();
        return;
    }
    onInputSubmitted(text);
}

QCoro::Task<> CheckInAppPage::undoScan(quint64 entryId)
{
    QPointer<CheckInAppPage> self(this);
    const ScanHistoryEntry *entry = m_history->entry(entryId);
    if (!entry || !entry->canBeUndone())
        co_return;
    const bool wasCheckIn = entry->outcome == ScanHistoryEntry::Outcome::CheckedIn;
    const qint64 personsBack = entry->changed.checkoutGuests.size() - entry->changed.checkinGuests.size();
    ScanUndo &undo = m_undo;
    const bool taken = co_await undo.undo(m_history, entryId);
    if (!self || !taken)
        co_return;
    m_attendance.adjust(personsBack);
    // The success panel of the scan that was taken back no longer holds.
    if (m_showSuccessOverlay && entryId == m_currentEntryId)
        reset();
    else
        redisplay();
    Async::startDetached(m_snackbarService.showSnackBar(wasCheckIn ? QStringLiteral("Check-in rückgängig gemacht")
                                                                   : QStringLiteral("Check-out rückgängig gemacht")),
                         QStringLiteral("CheckInAppPage@showSnackBar"));
}
