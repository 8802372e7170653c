#pragma once

#include "modules/scanner_overlay_panel.h"

#include <functional>

class CustomButton;
class CustomIconButton;
class QHBoxLayout;
class QLabel;
class QToolButton;

// What the success panel shows; the screen hands it in each time.
struct ScannerOverlaySuccessContent
{
    QString actionName;
    QString guestName;
    QString subtitle;
    // "3 Personen eingecheckt" for a scan that changed several persons.
    QString groupLine;
    QString internalNote;
    QString eventInternalNote;
    // "Im Saal: …"; nothing when empty.
    QString attendance;
    // "Gedruckt: Anna Schmidt" after the last badge that printed.
    QString printedNote;
    // Admitted offline in "Direkt drucken": the badge follows later; shown
    // in place of the printed note, which is another guest's.
    QString badgeNote;
    // The event of the registration ("Jahresempfang …"); nothing when empty.
    QString eventName;
    // A registration status that does not admit, "Status: Abgesagt".
    QString statusLine;
    // Admitted from the local list while the server is gone: blue, and no
    // way to the guest details, which need the server.
    bool offline = false;
    bool showNameBadgeButton = false;
    // "Rückgängig" for a scan of this run that can still be taken back.
    bool showUndoButton = false;

    bool operator==(const ScannerOverlaySuccessContent &other) const = default;
};

// The success panel of the check-in screen: orange for a check-out, blue
// for an admission from the local list, green for everything else, with the guest's name and notes and the ways to the
// guest details and to the name badge.
class ScannerOverlaySuccess : public ScannerOverlayPanel
{
    Q_OBJECT
public:
    static constexpr int kShownHeight = 400;

    ScannerOverlaySuccess(std::function<void()> onGuestDetailsPressed, std::function<void()> onNameBadgePressed,
                          QWidget *parent = nullptr);

    void setContent(const ScannerOverlaySuccessContent &content);
    const ScannerOverlaySuccessContent &content() const { return m_content; }

    bool isCheckOut() const;
    // The Material icon shown: person_remove for a check-out, person_add otherwise.
    QString iconName() const;
    // What a screen reader says for the outcome: "Eingecheckt: Anna Schmidt".
    QString announcement() const override;

Q_SIGNALS:
    void undoPressed();

private:
    // The icon's accessible name.
    QString iconText() const;
    void applyTextColour(const QColor &panelColor);

    ScannerOverlaySuccessContent m_content;
    bool m_hasContent = false;
    QLabel *m_icon;
    QLabel *m_actionName;
    QLabel *m_guestName;
    QLabel *m_subtitle;
    QLabel *m_groupLine;
    QLabel *m_eventName;
    QLabel *m_statusLine;
    QLabel *m_internalNote;
    QLabel *m_eventInternalNote;
    QLabel *m_attendance;
    QLabel *m_printedNote;
    QToolButton *m_undoButton;
    QHBoxLayout *m_buttons;
    CustomButton *m_guestDetailsButton = nullptr;
    CustomIconButton *m_nameBadgeButton = nullptr;
    std::function<void()> m_onGuestDetailsPressed;
    std::function<void()> m_onNameBadgePressed;
};
