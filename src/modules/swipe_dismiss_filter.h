#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Lets a finger (or the mouse) drag `target` vertically and dismiss it: the
// owner moves the widget by offset() whenever `moved` is called, and a
// release farther than `distance` calls `swiped` (the offset stays, so the
// widget leaves from where it was let go); a shorter one springs back. While
// `active` says no, events pass through untouched. Presses on the target
// are taken, so nothing below it sees them.
class SwipeDismissFilter : public QObject
{
public:
    enum class Directions { Down, UpOrDown };

    struct Hooks
    {
        std::function<bool()> active;
        std::function<void()> moved;
        std::function<void()> swiped;
    };

    SwipeDismissFilter(QWidget *target, Directions directions, int distance, Hooks hooks, QObject *parent);

    qreal offset() const { return m_offset; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool farEnough(qreal moved) const;

    QWidget *m_target;
    Directions m_directions;
    int m_distance;
    Hooks m_hooks;
    qreal m_pressY = 0.0;
    qreal m_offset = 0.0;
    bool m_pressed = false;
};
