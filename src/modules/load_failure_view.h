#pragma once

#include <QString>
#include <QWidget>

class CustomButton;
class QAbstractButton;
class QLabel;
class WrappingLabel;

// What a screen shows in place of a list that could not be loaded: an icon,
// the screen's heading, the failure's short German reason under it and an
// "Erneut versuchen" button. It never reads like an empty answer.
class LoadFailureView : public QWidget
{
    Q_OBJECT
public:
    explicit LoadFailureView(const QString &heading, QWidget *parent = nullptr);

    QString heading() const;
    QString reason() const;
    // The reason comes from the failure (it may quote the server), so it is
    // shown as plain text; an empty reason hides its line.
    void setReason(const QString &reason);
    QAbstractButton *retryButton() const;

Q_SIGNALS:
    void retryPressed();

private:
    QLabel *m_icon;
    WrappingLabel *m_heading;
    WrappingLabel *m_reason;
    CustomButton *m_retryButton;
};
