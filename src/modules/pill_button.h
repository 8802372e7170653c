#pragma once

#include <QAbstractButton>

#include <functional>

// What the app's wide buttons with rounded ends share: bold label, full
// width, a pointing cursor, reachable by Tab without a click taking the
// focus, and a hover state for the painter. `onPressed` runs on each click.
class PillButton : public QAbstractButton
{
    Q_OBJECT
public:
    PillButton(const QString &text, std::function<void()> onPressed, QWidget *parent);

protected:
    bool isHovered() const { return m_hovered; }

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<void()> m_onPressed;
    bool m_hovered = false;
};
