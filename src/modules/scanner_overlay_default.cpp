/*
 * Builds the idle panel and keeps its texts in step with the state handed to it. The constructor
 * creates the widgets and then starts one detached load of the settings, whose answer replaces the
 * placeholder in the modes line. The setters for readiness, waiting and the credential store just
 * keep a flag; showStatus() picks text, icon and spinner from the three together. The offline
 * status and the printed note change their label first and then call fitHeight(), which works out
 * the panel's height from what those labels show. Clicks leave as signals, except for the settings
 * button, which runs the callback given to the constructor.
 */
#include "modules/scanner_overlay_default.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"
#include "modules/circular_progress_indicator.h"
#include "modules/material_icon.h"
#include "platform/async.h"
#include "services/door_session.h"
#include "services/scanner_settings_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kLoading = QStringLiteral("Läd noch...");
const QString kSeparator = QStringLiteral("  |  ");
const QString kReady = QStringLiteral("Scanner bereit");
const QString kTapToScan = QStringLiteral("Zum Scannen hier tippen");
const QString kWaiting = QStringLiteral("Warte auf Server …");
const QString kScanPlease = QStringLiteral("Bitte QR-Code scannen");
const QString kChecking = QStringLiteral("Prüfe Ticket …");
// Serves as the camera button's lasting accessible name and as its hint while a camera is there;
// setCameraAvailable() swaps only the hint for kNoCamera.
const QString kScanWithCamera = QStringLiteral("Mit der Kamera scannen");
const QString kNoCamera = QStringLiteral("Keine Kamera gefunden");
constexpr int kSpinnerSize = 20;
} // namespace

// roundButton() is called from the initialiser list, before this object is complete. That works
// because it uses only contentWidget() of the base class, which is already built, and no member of
// this class; keep it so.
ScannerOverlayDefault::ScannerOverlayDefault(ScannerSettingsService &scannerSettingsService,
                                             std::function<void()> onSettingsPressed, QWidget *parent)
    : ScannerOverlayPanel(AppTheme::color(AppTheme::kGrey), kShownHeight, parent)
    , m_scannerSettingsService(scannerSettingsService)
    , m_modes(new QLabel(contentWidget()))
    , m_settingsButton(roundButton(QStringLiteral("settingsButton"), QStringLiteral("settings"),
                                   QStringLiteral("Checkin-Einstellungen")))
    , m_historyButton(
          roundButton(QStringLiteral("historyButton"), QStringLiteral("history"), QStringLiteral("Letzte Scans")))
    , m_cameraButton(roundButton(QStringLiteral("cameraButton"), QStringLiteral("photo_camera"), kScanWithCamera))
    , m_status(new QToolButton(contentWidget()))
    , m_spinner(new CircularProgressIndicator(Qt::white, contentWidget()))
    , m_attendance(new QLabel(contentWidget()))
    , m_offlineStatus(new QLabel(contentWidget()))
    , m_printedNote(new QLabel(contentWidget()))
{
    setObjectName(QStringLiteral("ScannerOverlayDefault"));

    auto *title = new QLabel(kScanPlease, contentWidget());
    m_title = title;
    title->setObjectName(QStringLiteral("idleTitle"));
    title->setFont(AppTheme::slabFont(27, QFont::Bold));
    setTextColor(title, Qt::white);
    title->setWordWrap(true);

    m_modes->setObjectName(QStringLiteral("scannerModes"));
    m_modes->setFont(AppTheme::baseFont(18));
    // Full white: a dimmed white would not read on the grey.
    setTextColor(m_modes, Qt::white);
    m_modes->setText(modesText());
    // "Ein- / Auschecken  |  Expliziter Gast" is wider than the room beside
    // the buttons: the second name goes to a second line, never cut.
    m_modes->setTextFormat(Qt::PlainText);
    m_modes->setWordWrap(true);

    connect(m_historyButton, &QToolButton::clicked, this, &ScannerOverlayDefault::historyPressed);
    connect(m_cameraButton, &QToolButton::clicked, this, &ScannerOverlayDefault::cameraPressed);
    // Stays hidden until the first setCameraAvailable() call tells whether a camera exists.
    m_cameraButton->hide();
    // The callback may be empty, and calling an empty std::function throws, hence the test inside
    // the lambda.
    connect(m_settingsButton, &QToolButton::clicked, this, [onSettingsPressed = std::move(onSettingsPressed)] {
        if (onSettingsPressed)
            onSettingsPressed();
    });

    m_status->setObjectName(QStringLiteral("scannerStatus"));
    m_status->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_status->setAutoRaise(true);
    // A tap must not pull the keyboard focus onto this button, as the keys belong to the scan
    // field.
    m_status->setFocusPolicy(Qt::NoFocus);
    m_status->setFont(AppTheme::baseFont(16, QFont::Bold));
    m_status->setIconSize(QSize(18, 18));
    m_status->setStyleSheet(QStringLiteral("QToolButton { border: none; color: white; padding: 0; }"));
    connect(m_status, &QToolButton::clicked, this, &ScannerOverlayDefault::tapToScanPressed);

    m_spinner->setObjectName(QStringLiteral("waitingIndicator"));
    m_spinner->setFixedSize(kSpinnerSize, kSpinnerSize);

    // A figure from the server: plain text.
    m_attendance->setObjectName(QStringLiteral("attendance"));
    m_attendance->setTextFormat(Qt::PlainText);
    m_attendance->setFont(AppTheme::baseFont(16, QFont::Bold));
    m_attendance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColor(m_attendance, Qt::white);
    m_attendance->hide();

    m_offlineStatus->setObjectName(QStringLiteral("offlineStatus"));
    m_offlineStatus->setTextFormat(Qt::PlainText);
    m_offlineStatus->setFont(AppTheme::baseFont(16, QFont::Bold));
    m_offlineStatus->setWordWrap(true);
    setTextColor(m_offlineStatus, Qt::white);
    m_offlineStatus->hide();

    // A guest's name: plain text.
    m_printedNote->setObjectName(QStringLiteral("printedNote"));
    m_printedNote->setTextFormat(Qt::PlainText);
    m_printedNote->setFont(AppTheme::baseFont(16));
    setTextColor(m_printedNote, Qt::white);
    m_printedNote->hide();

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    statusRow->addWidget(m_status, 0, Qt::AlignVCenter);
    // The stretch keeps spinner and status at the left and pushes the attendance to the right
    // edge.
    statusRow->addStretch(1);
    statusRow->addWidget(m_attendance, 0, Qt::AlignVCenter);

    auto *modesRow = new QHBoxLayout;
    modesRow->setSpacing(10);
    modesRow->addWidget(m_modes, 1);
    modesRow->addWidget(m_cameraButton, 0, Qt::AlignVCenter);
    modesRow->addWidget(m_historyButton, 0, Qt::AlignVCenter);
    modesRow->addWidget(m_settingsButton, 0, Qt::AlignVCenter);

    QVBoxLayout *column = contentLayout();
    // Replaces the margins the base class set for its panels.
    column->setContentsMargins(28, 26, 20, 18);
    column->setSpacing(8);
    column->addWidget(title);
    column->addLayout(modesRow);
    column->addLayout(statusRow);
    column->addWidget(m_offlineStatus);
    column->addWidget(m_printedNote);
    // Takes up the height left over, so that the rows stay together at the top.
    column->addStretch(1);
    // Needed for the first drawing: the setters return early when the value is unchanged, so
    // setScannerReady(true) on a new panel, where m_ready is already true, would draw nothing.
    showStatus();

    // Comes last because the coroutine runs at once up to its first suspension, and may write to
    // m_modes before the constructor returns.
    Async::startDetached(loadSettings(), QStringLiteral("ScannerOverlayDefault@loadSettings"));
}

QToolButton *ScannerOverlayDefault::roundButton(const QString &objectName, const QString &icon,
                                               const QString &toolTip)
{
    auto *button = new QToolButton(contentWidget());
    button->setObjectName(objectName);
    button->setIcon(MaterialIcon::icon(icon, Qt::white, 26));
    button->setIconSize(QSize(26, 26));
    // The radius of 22 in the style below is half of this side, which makes the button a circle;
    // change both together, and the radius passed to the focus rule as well.
    button->setFixedSize(44, 44);
    button->setAutoRaise(true);
    // Tab reaches it; a click leaves the keys with the scan field.
    KeyboardFocus::makeReachable(button);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 22px; background: rgba(255, 255, 255, 28); }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 56); }"
                       "QToolButton:disabled { background: rgba(255, 255, 255, 12); }")
        + KeyboardFocus::toolButtonRule(22, Qt::white));
    return button;
}

void ScannerOverlayDefault::setCameraAvailable(bool available)
{
    // Shown either way, so that staff see where the camera would be and why
    // it does not answer.
    m_cameraButton->setEnabled(available);
    // The icon is drawn in a fixed colour, so the dimmed look for a missing camera has to be drawn
    // as an icon of its own with a translucent white.
    m_cameraButton->setIcon(MaterialIcon::icon(QStringLiteral("photo_camera"),
                                               available ? QColor(Qt::white) : QColor(255, 255, 255, 110), 26));
    const QString hint = available ? kScanWithCamera : kNoCamera;
    m_cameraButton->setToolTip(hint);
    // The accessible name stays as roundButton() set it, so a screen reader still names the button
    // and adds the reason as the description.
    m_cameraButton->setAccessibleDescription(hint);
    m_cameraButton->show();
}

QString ScannerOverlayDefault::checkinModeName(CheckinMode mode)
{
    switch (mode) {
    case CheckinMode::checkIn:
        return QStringLiteral("Einchecken");
    case CheckinMode::checkOut:
        return QStringLiteral("Auschecken");
    case CheckinMode::checkInAndOut:
        return QStringLiteral("Ein- / Auschecken");
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new mode lacks its case.
    return {};
}

QString ScannerOverlayDefault::escortCheckinModeName(EscortCheckinMode mode)
{
    switch (mode) {
    case EscortCheckinMode::manualSelection:
        return QStringLiteral("Zeige Gäste");
    case EscortCheckinMode::all:
        return QStringLiteral("Alle Gäste");
    case EscortCheckinMode::mainGuestOnly:
        return QStringLiteral("Nur Hauptgast");
    case EscortCheckinMode::explicitGuest:
        return QStringLiteral("Expliziter Gast");
    }
    return {};
}

// Gives both names with the separator between them. For checkInAndOut and explicitGuest the spaces
// inside "Ein- / Auschecken" and "Expliziter Gast" become no-break spaces, while those of the
// separator stay ordinary, so the line can break only there. Text compared with the result must
// use the same no-break spaces.
QString ScannerOverlayDefault::modesText() const
{
    if (!m_settings)
        return kLoading + kSeparator + kLoading;
    // A line that wraps breaks between the two names, not inside one.
    const auto unbroken = [](QString name) { return name.replace(QLatin1Char(' '), QChar::Nbsp); };
    return unbroken(checkinModeName(m_settings->checkinMode)) + kSeparator
        + unbroken(escortCheckinModeName(m_settings->escortCheckinMode));
}

QCoro::Task<> ScannerOverlayDefault::loadSettings()
{
    // The panel can be destroyed while the answer is outstanding; this guard lives in the
    // coroutine's frame and turns null then.
    QPointer<ScannerOverlayDefault> self(this);
    ScannerSettingsService &service = m_scannerSettingsService;
    const ScannerSettings settings = co_await service.getScannerSettings();
    // Must stand before the first use of a member after the await, since "this" may dangle from
    // here on.
    if (!self)
        co_return;
    // Set before modesText() is called, which reads it and would otherwise return the placeholder
    // again.
    m_settings = settings;
    m_modes->setText(modesText());
}

void ScannerOverlayDefault::setScannerReady(bool ready)
{
    if (ready == m_ready)
        return;
    m_ready = ready;
    showStatus();
}

void ScannerOverlayDefault::setWaiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    showStatus();
}

void ScannerOverlayDefault::setCredentialStoreBusy(bool busy)
{
    if (busy == m_storeBusy)
        return;
    m_storeBusy = busy;
    showStatus();
}

// Changes the title alone and not the status row, so a check can show at the same time as the
// waiting spinner.
void ScannerOverlayDefault::setChecking(bool checking)
{
    m_checking = checking;
    m_title->setText(checking ? kChecking : kScanPlease);
}

QString ScannerOverlayDefault::titleText() const
{
    return m_title->text();
}

void ScannerOverlayDefault::setAttendance(const QString &text)
{
    // Shares the row of the scanner state, so unlike the two setters below it needs no
    // fitHeight().
    m_attendance->setText(text);
    m_attendance->setVisible(!text.isEmpty());
}

void ScannerOverlayDefault::setOfflineStatus(const QString &text)
{
    // A hidden label counts as empty here, so clearing a status that is not shown changes nothing.
    if (text == offlineStatusText())
        return;
    m_offlineStatus->setText(text);
    m_offlineStatus->setVisible(!text.isEmpty());
    // Only after text and visibility are set, because fitHeight() reads both back through
    // offlineStatusText().
    fitHeight();
}

void ScannerOverlayDefault::setPrintedNote(const QString &text)
{
    if (text == printedNoteText())
        return;
    m_printedNote->setText(text);
    m_printedNote->setVisible(!text.isEmpty());
    fitHeight();
}

QString ScannerOverlayDefault::printedNoteText() const
{
    // isHidden() looks at the label's own flag. isVisible() would also be false while the whole
    // panel is hidden, and the note would then be left out of the height.
    return m_printedNote->isHidden() ? QString() : m_printedNote->text();
}

void ScannerOverlayDefault::fitHeight()
{
    // The panel grows by the lines, so that nothing of it scrolls away.
    const QString offline = offlineStatusText();
    // One line more than there are line breaks: "A\nB" has one break and gives 2. With a printed
    // note that makes 3 lines, and the height becomes 200 + 3 * 24 = 272.
    int lines = offline.isEmpty() ? 0 : int(offline.count(QLatin1Char('\n'))) + 1;
    if (!printedNoteText().isEmpty())
        ++lines;
    setShownHeight(kShownHeight + lines * kOfflineLineHeight);
}

QString ScannerOverlayDefault::offlineStatusText() const
{
    return m_offlineStatus->isHidden() ? QString() : m_offlineStatus->text();
}

QString ScannerOverlayDefault::statusText() const
{
    return m_status->text();
}

QString ScannerOverlayDefault::attendanceText() const
{
    // Needs no test for a hidden label: setAttendance() hides it only when the text is empty.
    return m_attendance->text();
}

// Draws the status row from the three flags: a busy credential store goes before waiting, and both
// go before the scanner state. As each flag is kept by itself, the waiting text comes back when
// the store is done but the server is still awaited.
void ScannerOverlayDefault::showStatus()
{
    m_spinner->setVisible(m_waiting || m_storeBusy);
    if (m_storeBusy || m_waiting) {
        m_status->setText(m_storeBusy ? DoorSession::storeBusyText() : kWaiting);
        // The spinner stands in for the icon, so one left from the scanner state has to go.
        m_status->setIcon(QIcon());
        m_status->setCursor(Qt::ArrowCursor);
        return;
    }
    m_status->setText(m_ready ? kReady : kTapToScan);
    m_status->setIcon(MaterialIcon::icon(m_ready ? QStringLiteral("check_circle") : QStringLiteral("touch_app"),
                                         m_ready ? AppTheme::color(AppTheme::kGreen) : Qt::white, 18));
    // Only the look changes with the state; the button stays enabled and its click is passed on as
    // tapToScanPressed() in each of them.
    m_status->setCursor(m_ready ? Qt::ArrowCursor : Qt::PointingHandCursor);
}
