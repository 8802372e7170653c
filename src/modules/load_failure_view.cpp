/*
 * Lays out an icon, a heading, an optional reason and a retry button in one centred column. The
 * heading is set once at construction, while the reason can change at any time through
 * setReason(). The button does no loading of its own: it only emits retryPressed(), and whoever
 * shows the view has to act on it.
 */
#include "modules/load_failure_view.h"

#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/material_icon.h"
#include "modules/wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kErrorIconSize = 40;
constexpr int kButtonWidth = 220;

WrappingLabel *centredLabel(const QString &objectName, const QFont &font, QRgb colour, QWidget *parent)
{
    auto *label = new WrappingLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    // palette() gives a read-only reference, so the colour is changed on a copy that is then set
    // back.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::color(colour));
    label->setPalette(palette);
    return label;
}
} // namespace

LoadFailureView::LoadFailureView(const QString &heading, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LoadFailureView"));
    m_icon =
        MaterialIcon::label(QStringLiteral("error_outline"), AppTheme::color(AppTheme::kRed), kErrorIconSize, this);
    m_icon->setObjectName(QStringLiteral("failureIcon"));
    m_heading =
        centredLabel(QStringLiteral("failureHeading"), AppTheme::baseFont(19, QFont::Bold), AppTheme::kDarkGrey, this);
    m_heading->setText(heading);
    m_reason = centredLabel(QStringLiteral("failureReason"), AppTheme::baseFont(15), AppTheme::kGrey, this);
    // An explicit hide() survives the parent being shown, so the line stays away until setReason()
    // gets a text.
    m_reason->hide();

    m_retryButton = new CustomButton(
        QStringLiteral("Erneut versuchen"), [this] { Q_EMIT retryPressed(); }, AppTheme::color(AppTheme::kWhite),
        AppTheme::color(AppTheme::kDarkGrey), false, this);
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    m_retryButton->setFont(AppTheme::baseFont(17, QFont::Bold));
    m_retryButton->setFixedWidth(kButtonWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppTheme::kPagePadding, 16, AppTheme::kPagePadding, 16);
    column->setSpacing(0);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(m_heading);
    column->addSpacing(6);
    // A hidden reason takes no height, but the fixed spacings around it stay: heading and button
    // are then 6 + 18 = 24 pixels apart.
    column->addWidget(m_reason);
    column->addSpacing(18);
    column->addWidget(m_retryButton, 0, Qt::AlignHCenter);
}

QString LoadFailureView::heading() const
{
    return m_heading->text();
}

QString LoadFailureView::reason() const
{
    return m_reason->text();
}

void LoadFailureView::setReason(const QString &reason)
{
    m_reason->setText(reason);
    // This also works before the view is on screen: Qt remembers the request and shows the line
    // together with its parent.
    m_reason->setVisible(!reason.isEmpty());
}

QAbstractButton *LoadFailureView::retryButton() const
{
    return m_retryButton;
}
