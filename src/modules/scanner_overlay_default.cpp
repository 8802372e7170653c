#include "modules/scanner_overlay_default.h"

#include "locator.h"
#include "modules/app_theme.h"
#include "modules/material_icon.h"
#include "platform/async.h"
#include "services/scanner_settings_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kLoading = QStringLiteral("Läd noch...");
const QString kSeparator = QStringLiteral("  |  ");
} // namespace

ScannerOverlayDefault::ScannerOverlayDefault(std::function<void()> onSettingsPressed, QWidget *parent)
    : ScannerOverlayPanel(AppTheme::color(AppTheme::kGrey), kShownHeight, parent)
    , m_scannerSettingsService(locate<ScannerSettingsService>())
    , m_modes(new QLabel(contentWidget()))
    , m_settingsButton(new QToolButton(contentWidget()))
{
    setObjectName(QStringLiteral("ScannerOverlayDefault"));

    auto *title = new QLabel(QStringLiteral("Bitte QR-Code scannen"), contentWidget());
    title->setObjectName(QStringLiteral("idleTitle"));
    title->setFont(AppTheme::slabFont(27, QFont::Bold));
    setTextColor(title, Qt::white);
    title->setWordWrap(true);

    m_modes->setObjectName(QStringLiteral("scannerModes"));
    m_modes->setFont(AppTheme::baseFont(18));
    setTextColor(m_modes, QColor(255, 255, 255, 190));
    m_modes->setText(modesText());

    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setIcon(MaterialIcon::icon(QStringLiteral("settings"), Qt::white, 26));
    m_settingsButton->setIconSize(QSize(26, 26));
    m_settingsButton->setFixedSize(44, 44);
    m_settingsButton->setAutoRaise(true);
    m_settingsButton->setFocusPolicy(Qt::NoFocus);
    m_settingsButton->setCursor(Qt::PointingHandCursor);
    m_settingsButton->setToolTip(QStringLiteral("Checkin-Einstellungen"));
    m_settingsButton->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 22px; background: rgba(255, 255, 255, 28); }"
        "QToolButton:hover { background: rgba(255, 255, 255, 56); }"));
    connect(m_settingsButton, &QToolButton::clicked, this, [onSettingsPressed = std::move(onSettingsPressed)] {
        if (onSettingsPressed)
            onSettingsPressed();
    });

    auto *modesRow = new QHBoxLayout;
    modesRow->setSpacing(10);
    modesRow->addWidget(m_modes, 1);
    modesRow->addWidget(m_settingsButton, 0, Qt::AlignVCenter);

    QVBoxLayout *column = contentLayout();
    column->setContentsMargins(28, 34, 20, 24);
    column->setSpacing(14);
    column->addWidget(title);
    column->addLayout(modesRow);
    column->addStretch(1);

    Async::startDetached(loadSettings(), QStringLiteral("ScannerOverlayDefault@loadSettings"));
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

QString ScannerOverlayDefault::modesText() const
{
    if (!m_settings)
        return kLoading + kSeparator + kLoading;
    return checkinModeName(m_settings->checkinMode) + kSeparator + escortCheckinModeName(m_settings->escortCheckinMode);
}

QCoro::Task<> ScannerOverlayDefault::loadSettings()
{
    QPointer<ScannerOverlayDefault> self(this);
    ScannerSettingsService &service = m_scannerSettingsService;
    const ScannerSettings settings = co_await service.getScannerSettings();
    if (!self)
        co_return;
    m_settings = settings;
    m_modes->setText(modesText());
}
