#pragma once

#include <QAbstractButton>

// The small circular print button: the print icon in grey inside a thin grey
// ring on white. Always enabled; it never takes the keyboard focus.
class RoundPrintButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kDiameter = 44;

    explicit RoundPrintButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};
