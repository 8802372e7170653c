#pragma once

#include <QAbstractButton>
#include <QString>

class WrappingLabel;

// A large check box with its label beside it, as a row at least one touch
// target high: a tap anywhere on the row toggles it. The label is plain text
// and wraps, so a name from outside shows as typed and is never cut. Changes
// are announced by QAbstractButton's toggled() and clicked(). A disabled row
// keeps its state and stays readable: its box is drawn pale.
class CheckRow : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kBoxSize = 26;

    explicit CheckRow(const QString &label, QWidget *parent = nullptr);

    // Kept apart from QAbstractButton::text(), which would read an "&" as
    // a keyboard shortcut.
    QString label() const;
    void setLabel(const QString &label);
    WrappingLabel *labelWidget() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyLabelColour();

    WrappingLabel *m_label;
};
