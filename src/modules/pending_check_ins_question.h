#pragma once

#include <QString>
#include <QWidget>

class CustomButton;
class QLabel;

// The question before staff leave a sign-in while check-ins the door made
// offline still wait to be sent: "3 Check-ins noch nicht übertragen", what
// becomes of them, and two choices. "Warten" closes the question and leaves
// everything as it is; "Trotzdem abmelden" ("Trotzdem wechseln" before an
// account switch) leaves. Shown as a bottom sheet; a choice closes the sheet
// first and then announces itself, once: a second click of a double click
// does nothing. Dismissing the sheet otherwise chooses nothing.
class PendingCheckInsQuestion : public QWidget
{
    Q_OBJECT
public:
    enum class Leaving { Logout, AccountSwitch };
    // In place of a count: the queue cannot be read, so nobody knows what
    // waits ("Offline-Check-ins nicht lesbar").
    static constexpr int kUnreadable = -1;

    PendingCheckInsQuestion(int waiting, Leaving leaving, QWidget *parent = nullptr);

    // Shows the question as a bottom sheet on the live navigation stack;
    // nullptr when there is none.
    static PendingCheckInsQuestion *ask(int waiting, Leaving leaving);

    // "1 Check-in noch nicht übertragen", "3 Check-ins noch nicht übertragen".
    static QString titleText(int waiting);
    static QString messageText(Leaving leaving);
    static QString unreadableMessageText();
    static QString leaveText(Leaving leaving);

    QString title() const;
    QString message() const;

Q_SIGNALS:
    // "Warten": the sign-in stays.
    void waitChosen();
    // "Trotzdem abmelden" / "Trotzdem wechseln".
    void leaveChosen();

private:
    void choose(bool leave);

    QLabel *m_title;
    QLabel *m_message;
    CustomButton *m_waitButton;
    CustomButton *m_leaveButton;
    bool m_answered = false;
};
