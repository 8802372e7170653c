#pragma once

#include "modules/scanner_overlay_panel.h"

#include <functional>
#include <optional>

class CustomButton;
class CustomIconButton;
class QAbstractButton;
class QHBoxLayout;
class QLabel;

// What the failure panel shows; the screen hands it in each time.
struct ScannerOverlayFailureContent
{
    QString message;
    // A second line under the message ("Eingecheckt um 19:42"); none when empty.
    QString detail;
    bool showGuestDetailsButton = false;
    // The server was not reached: a dark grey panel that offers to try again.
    bool connectionLost = false;
    // The same ticket again: an amber panel, not a refusal.
    bool alreadyScanned = false;
    // The sign-in expired: a slate panel that leads to the login screen.
    bool signInExpired = false;
    // A question before anything is sent (another event's ticket, a
    // registration that does not admit): amber, "Trotzdem einchecken" or
    // "Abbrechen".
    bool question = false;

    bool operator==(const ScannerOverlayFailureContent &other) const = default;
};

// The failure panel of the check-in screen: the message, the way back to
// scanning and, when the visitor is known, to the guest details. Red for an
// answer of the server, dark grey with "Erneut versuchen" when the server
// could not be asked, amber for a ticket scanned before, slate with "Neu
// anmelden" when the sign-in expired, amber with "Trotzdem einchecken" for
// a question.
class ScannerOverlayFailure : public ScannerOverlayPanel
{
    Q_OBJECT
public:
    static constexpr int kShownHeight = 400;

    ScannerOverlayFailure(std::function<void()> onContinuePressed, std::function<void()> onGuestDetailsPressed,
                          QWidget *parent = nullptr);

    void setContent(const ScannerOverlayFailureContent &content);
    void setContent(const QString &message, bool showGuestDetailsButton);
    QString message() const;
    // What a screen reader says for the outcome: "Abgewiesen: …" for a
    // refusal, "Nicht geprüft: …" when the server was not reached, the
    // question itself for a question.
    QString announcement() const override;
    QString detail() const;
    bool showsGuestDetailsButton() const { return m_guestDetailsButton != nullptr; }
    bool showsRetryButton() const;
    QAbstractButton *retryButton() const;
    bool showsSignInButton() const;
    QAbstractButton *signInButton() const;
    bool showsAdmitButton() const;
    QAbstractButton *admitButton() const;
    QAbstractButton *continueButton() const;

Q_SIGNALS:
    void retryPressed();
    void signInPressed();
    // "Trotzdem einchecken" on a question.
    void admitPressed();

private:
    void restyle(const QColor &color);

    QLabel *m_icon;
    QLabel *m_message;
    QLabel *m_detail;
    CustomButton *m_continueButton;
    CustomButton *m_retryButton;
    CustomButton *m_signInButton;
    CustomButton *m_admitButton;
    QHBoxLayout *m_buttons;
    CustomIconButton *m_guestDetailsButton = nullptr;
    std::function<void()> m_onGuestDetailsPressed;
    std::optional<ScannerOverlayFailureContent> m_shown;
};
