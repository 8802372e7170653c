#pragma once

#include <QString>
#include <QWidget>

class CustomButton;
class QLabel;

// The amber question before guests are checked in on the guest details, as
// the door asks it at a scan: "Status: Abgesagt – trotzdem einchecken?"
// with the guest's name, "Trotzdem einchecken" and "Abbrechen". Shown as a
// bottom sheet; a choice closes the sheet and announces itself once. Closed
// any other way, it announces "Abbrechen": nobody is admitted unasked.
class AdmissionQuestionSheet : public QWidget
{
    Q_OBJECT
public:
    AdmissionQuestionSheet(const QString &question, const QString &guestName, QWidget *parent = nullptr);
    ~AdmissionQuestionSheet() override;

    // Shows the question on the live navigation stack; nullptr when there
    // is none to show it on.
    static AdmissionQuestionSheet *ask(const QString &question, const QString &guestName);

    QString question() const;

Q_SIGNALS:
    void answered(bool admit);

private:
    void choose(bool admit);

    QLabel *m_question;
    CustomButton *m_admitButton;
    CustomButton *m_cancelButton;
    bool m_answered = false;
};
