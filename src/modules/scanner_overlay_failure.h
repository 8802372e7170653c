#pragma once

#include "modules/scanner_overlay_panel.h"

#include <functional>

class CustomIconButton;
class QHBoxLayout;
class QLabel;

// The red failure panel of the check-in screen: the message, the way back
// to scanning and, when the visitor is known, to the guest details.
class ScannerOverlayFailure : public ScannerOverlayPanel
{
    Q_OBJECT
public:
    static constexpr int kShownHeight = 400;

    ScannerOverlayFailure(std::function<void()> onContinuePressed, std::function<void()> onGuestDetailsPressed,
                          QWidget *parent = nullptr);

    void setContent(const QString &message, bool showGuestDetailsButton);
    QString message() const;
    bool showsGuestDetailsButton() const { return m_guestDetailsButton != nullptr; }

private:
    QLabel *m_message;
    QHBoxLayout *m_buttons;
    CustomIconButton *m_guestDetailsButton = nullptr;
    std::function<void()> m_onGuestDetailsPressed;
};
