#pragma once

#include <QObject>

#include <functional>

class QLineEdit;
class QWidget;

// The scan field takes the keys back whenever the check-in screen is in
// view again (shown, or a page or sheet above it closed), unless the screen
// says it may not (a red or grey panel holds the field, the credential store
// is busy). A notice coming and going leaves the keys where staff put them.
class DoorFocusReturn : public QObject
{
    Q_OBJECT
public:
    DoorFocusReturn(QWidget *screen, QLineEdit *field, std::function<bool()> mayTakeKeys);

    // The screen was shown: the field takes the keys, and from now on
    // whenever the screen is uncovered.
    void screenShown();
    // No page or sheet lies above the screen.
    bool isOnTop() const;

private:
    void takeKeys();

    QWidget *m_screen;
    QLineEdit *m_field;
    std::function<bool()> m_mayTakeKeys;
    bool m_stackWatched = false;
    bool m_covered = false;
};
