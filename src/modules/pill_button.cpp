/*
 * Sets up a text button that runs a callback on each click and repaints when the pointer enters or
 * leaves, with the drawing left to subclasses.
 */
#include "modules/pill_button.h"

#include "modules/app_theme.h"
#include "modules/keyboard_focus.h"

PillButton::PillButton(const QString &text, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent)
    , m_onPressed(std::move(onPressed))
{
    setText(text);
    setFont(AppTheme::baseFont(18, QFont::Bold));
    KeyboardFocus::makeReachable(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a button without a callback ignores the click
        // here.
        if (m_onPressed)
            m_onPressed();
    });
}

void PillButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PillButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
