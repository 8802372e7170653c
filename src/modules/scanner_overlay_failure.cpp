/*
 * Shows the outcome of a check that did not simply succeed, and offers the buttons that fit it.
 * setContent() is the one way in: it compares the content with what is shown, fills the labels,
 * picks a panel colour from the flags, shows or hides the buttons and ends in restyle(), which
 * sets colours and icon. The content is kept in m_shown, which restyle() and announcement() read
 * afterwards. Continue and guest details run callbacks given to the constructor, while retry,
 * sign-in and admit leave as signals.
 */
#include "modules/scanner_overlay_failure.h"

#include "modules/accessibility.h"
#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/custom_icon_button.h"
#include "modules/material_icon.h"
#include "modules/wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kFailureIconSize = 64;
}

// Builds the widgets in their red state. The message and detail get their text colour only in
// restyle(), so a setContent() call has to come before the panel is shown.
ScannerOverlayFailure::ScannerOverlayFailure(std::function<void()> onContinuePressed,
                                             std::function<void()> onGuestDetailsPressed, QWidget *parent)
    : ScannerOverlayPanel(AppTheme::color(AppTheme::kRed), kShownHeight, parent)
    // The message may carry the server's words or the scanned text itself.
    , m_message(new WrappingLabel(contentWidget()))
    , m_detail(new WrappingLabel(contentWidget()))
    , m_buttons(new QHBoxLayout)
    , m_onGuestDetailsPressed(std::move(onGuestDetailsPressed))
{
    setObjectName(QStringLiteral("ScannerOverlayFailure"));

    m_icon = MaterialIcon::label(QStringLiteral("warning"), Qt::white, kFailureIconSize, contentWidget());
    m_icon->setObjectName(QStringLiteral("failureIcon"));

    m_message->setObjectName(QStringLiteral("failureMessage"));
    m_message->setFont(AppTheme::baseFont(22, QFont::Bold));
    m_detail->setObjectName(QStringLiteral("failureDetail"));
    m_detail->setFont(AppTheme::baseFont(19));
    m_detail->hide();

    // Built once, so its callback can be moved in; the one for the details button is kept as a
    // member because that button may be built several times.
    m_continueButton = new CustomButton(QStringLiteral("Weiter Scannen"), std::move(onContinuePressed),
                                        AppTheme::color(AppTheme::kRed), Qt::white, false, contentWidget());
    m_continueButton->setObjectName(QStringLiteral("continueButton"));
    // This button and the two after it are each given the colour of the panel they belong to (dark
    // grey, slate, amber), so restyle() recolours only the continue button.
    m_retryButton = new CustomButton(QStringLiteral("Erneut versuchen"), [this] { emit retryPressed(); }, Qt::white,
                                     AppTheme::color(AppTheme::kDarkGrey), true, contentWidget());
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    m_retryButton->hide();
    m_signInButton = new CustomButton(
        QStringLiteral("Neu anmelden"), [this] { emit signInPressed(); }, Qt::white, AppTheme::color(AppTheme::kSlate),
        true, contentWidget());
    m_signInButton->setObjectName(QStringLiteral("signInButton"));
    m_signInButton->hide();
    m_admitButton = new CustomButton(
        QStringLiteral("Trotzdem einchecken"), [this] { emit admitPressed(); }, Qt::white,
        AppTheme::color(AppTheme::kAmber), true, contentWidget());
    m_admitButton->setObjectName(QStringLiteral("admitButton"));
    m_admitButton->hide();
    m_buttons->setSpacing(12);
    // With the same stretch as the details button that setContent() may add after it, the two
    // share the row equally.
    m_buttons->addWidget(m_continueButton, 1);

    QVBoxLayout *column = contentLayout();
    column->setSpacing(4);
    column->addWidget(m_icon);
    column->addSpacing(10);
    column->addWidget(m_message);
    column->addSpacing(6);
    column->addWidget(m_detail);
    // Pushes the buttons to the bottom of the panel; the spacing after it keeps a gap when the
    // text leaves no height over.
    column->addStretch(1);
    column->addSpacing(16);
    // "Erneut versuchen" is the way on when the server was not reached: a
    // row of its own above the others, so that no label is cut short.
    column->addWidget(m_retryButton);
    column->addWidget(m_signInButton);
    column->addWidget(m_admitButton);
    column->addSpacing(8);
    column->addLayout(m_buttons);
}

// Speaks from the flags in m_shown, as colour and icon say nothing to a listener. The detail is
// read only for a ticket scanned before: message M with detail "Eingecheckt um 19:42" becomes "M:
// Eingecheckt um 19:42".
QString ScannerOverlayFailure::announcement() const
{
    if (!m_shown)
        return message();
    const ScannerOverlayFailureContent &content = *m_shown;
    // The question is what staff answer; the others say what happened first.
    if (content.question || content.signInExpired)
        return content.message;
    if (content.alreadyScanned)
        return content.detail.isEmpty() ? content.message : content.message + QStringLiteral(": ") + content.detail;
    if (content.connectionLost)
        return QStringLiteral("Nicht geprüft: ") + content.message;
    return QStringLiteral("Abgewiesen: ") + content.message;
}

QString ScannerOverlayFailure::message() const
{
    return m_message->text();
}

QString ScannerOverlayFailure::detail() const
{
    return m_detail->isHidden() ? QString() : m_detail->text();
}

bool ScannerOverlayFailure::showsRetryButton() const
{
    // Asks for the button's own hidden flag, so the answer holds while the panel itself is not on
    // screen.
    return !m_retryButton->isHidden();
}

QAbstractButton *ScannerOverlayFailure::retryButton() const
{
    return m_retryButton;
}

bool ScannerOverlayFailure::showsSignInButton() const
{
    return !m_signInButton->isHidden();
}

QAbstractButton *ScannerOverlayFailure::signInButton() const
{
    return m_signInButton;
}

bool ScannerOverlayFailure::showsAdmitButton() const
{
    return !m_admitButton->isHidden();
}

QAbstractButton *ScannerOverlayFailure::admitButton() const
{
    return m_admitButton;
}

QAbstractButton *ScannerOverlayFailure::continueButton() const
{
    return m_continueButton;
}

// Leaves the other fields at their defaults, which gives the red panel without a detail line and
// takes back any question, retry or sign-in shown before.
void ScannerOverlayFailure::setContent(const QString &message, bool showGuestDetailsButton)
{
    ScannerOverlayFailureContent content;
    content.message = message;
    content.showGuestDetailsButton = showGuestDetailsButton;
    setContent(content);
}

void ScannerOverlayFailure::setContent(const ScannerOverlayFailureContent &content)
{
    // Drawn anew only for a change: the details button may be built anew.
    if (m_shown == content)
        return;
    m_shown = content;
    m_message->setText(content.message);
    m_detail->setText(content.detail);
    m_detail->setVisible(!content.detail.isEmpty());
    // The first flag that holds decides. With signInExpired and connectionLost both set the panel
    // is slate, and the retry button below stays hidden.
    const QColor color = AppTheme::color(content.signInExpired                            ? AppTheme::kSlate
                                             : content.connectionLost                     ? AppTheme::kDarkGrey
                                             : content.alreadyScanned || content.question ? AppTheme::kAmber
                                                                                          : AppTheme::kRed);
    m_retryButton->setVisible(content.connectionLost && !content.signInExpired);
    m_signInButton->setVisible(content.signInExpired);
    m_admitButton->setVisible(content.question);
    // Only the label changes; "Abbrechen" runs the same callback as "Weiter Scannen".
    m_continueButton->setText(content.question ? QStringLiteral("Abbrechen") : QStringLiteral("Weiter Scannen"));
    // The button colours follow the panel's; the details button is made anew.
    if (m_guestDetailsButton && color != m_guestDetailsButton->property("panelColor").value<QColor>()) {
        // Hidden at once so that it leaves the row, but deleted only from the event loop, since
        // this may run inside the button's own click.
        m_guestDetailsButton->hide();
        m_guestDetailsButton->deleteLater();
        // The null pointer makes the next block build a new one. From red to amber with details
        // still wanted, the old button goes here and an amber one follows; with the colour
        // unchanged the button is kept.
        m_guestDetailsButton = nullptr;
    }
    if (content.showGuestDetailsButton && !m_guestDetailsButton) {
        m_guestDetailsButton = new CustomIconButton(QStringLiteral("Gast-Details"), QStringLiteral("person"),
                                                    m_onGuestDetailsPressed, color, contentWidget());
        m_guestDetailsButton->setObjectName(QStringLiteral("guestDetailsButton"));
        // Remembers the colour the button was built with, for the comparison above on the next
        // call.
        m_guestDetailsButton->setProperty("panelColor", color);
        m_buttons->addWidget(m_guestDetailsButton, 1);
    } else if (!content.showGuestDetailsButton && m_guestDetailsButton) {
        m_guestDetailsButton->hide();
        m_guestDetailsButton->deleteLater();
        m_guestDetailsButton = nullptr;
    }
    // Runs even when the colour is unchanged: a ticket scanned before and a question are both
    // amber, yet differ in their icon.
    restyle(color);
}

void ScannerOverlayFailure::restyle(const QColor &color)
{
    setColor(color);
    // The panel's colour carries the outcome; the text takes whichever of
    // white and the dark ink reads on it (dark on red and amber).
    const QColor text = AppTheme::textOn(color);
    setTextColor(m_message, text);
    setTextColor(m_detail, text);
    m_continueButton->setColor(color);
    QString icon = QStringLiteral("warning");
    QString iconText = QStringLiteral("Warnung");
    if (color == AppTheme::color(AppTheme::kDarkGrey)) {
        icon = QStringLiteral("cloud_off");
        iconText = QStringLiteral("Keine Verbindung");
    } else if (m_shown && m_shown->question) {
        icon = QStringLiteral("help_outline");
        iconText = QStringLiteral("Frage");
    } else if (color == AppTheme::color(AppTheme::kAmber)) {
        icon = QStringLiteral("history");
        iconText = QStringLiteral("Bereits gescannt");
    } else if (color == AppTheme::color(AppTheme::kSlate)) {
        icon = QStringLiteral("lock");
        iconText = QStringLiteral("Anmeldung abgelaufen");
    }
    // Drawn in the text colour and for the present device pixel ratio, so that it matches the
    // message and is sharp on a dense screen.
    m_icon->setPixmap(MaterialIcon::pixmap(icon, text, kFailureIconSize, devicePixelRatioF()));
    Accessibility::describe(m_icon, iconText);
}
