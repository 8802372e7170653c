#include "modules/scanner_overlay_failure.h"

#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/custom_icon_button.h"
#include "modules/material_icon.h"
#include "modules/wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kIconSize = 64;
}

ScannerOverlayFailure::ScannerOverlayFailure(std::function<void()> onContinuePressed,
                                             std::function<void()> onGuestDetailsPressed, QWidget *parent)
    : ScannerOverlayPanel(AppTheme::color(AppTheme::kRed), kShownHeight, parent)
    // The message may carry the server's words or the scanned text itself.
    , m_message(new WrappingLabel(contentWidget()))
    , m_buttons(new QHBoxLayout)
    , m_onGuestDetailsPressed(std::move(onGuestDetailsPressed))
{
    setObjectName(QStringLiteral("ScannerOverlayFailure"));

    QLabel *icon = MaterialIcon::label(QStringLiteral("warning"), Qt::white, kIconSize, contentWidget());
    icon->setObjectName(QStringLiteral("failureIcon"));

    m_message->setObjectName(QStringLiteral("failureMessage"));
    m_message->setFont(AppTheme::baseFont(22, QFont::Bold));
    setTextColor(m_message, Qt::white);

    auto *continueButton = new CustomButton(QStringLiteral("Weiter Scannen"), std::move(onContinuePressed),
                                            AppTheme::color(AppTheme::kRed), Qt::white, false, contentWidget());
    continueButton->setObjectName(QStringLiteral("continueButton"));
    m_buttons->setSpacing(12);
    m_buttons->addWidget(continueButton, 1);

    QVBoxLayout *column = contentLayout();
    column->setSpacing(4);
    column->addWidget(icon);
    column->addSpacing(10);
    column->addWidget(m_message);
    column->addStretch(1);
    column->addSpacing(16);
    column->addLayout(m_buttons);
}

QString ScannerOverlayFailure::message() const
{
    return m_message->text();
}

void ScannerOverlayFailure::setContent(const QString &message, bool showGuestDetailsButton)
{
    m_message->setText(message);
    if (showGuestDetailsButton && !m_guestDetailsButton) {
        m_guestDetailsButton = new CustomIconButton(QStringLiteral("Gast-Details"), QStringLiteral("person"),
                                                    m_onGuestDetailsPressed, AppTheme::color(AppTheme::kRed),
                                                    contentWidget());
        m_guestDetailsButton->setObjectName(QStringLiteral("guestDetailsButton"));
        m_buttons->addWidget(m_guestDetailsButton, 1);
    } else if (!showGuestDetailsButton && m_guestDetailsButton) {
        m_guestDetailsButton->hide();
        m_guestDetailsButton->deleteLater();
        m_guestDetailsButton = nullptr;
    }
}
