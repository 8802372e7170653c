#pragma once

#include "modules/pill_button.h"

#include <QColor>

// A wide, flat button with fully rounded ends: `text` in bold `textColor` on
// `color`, with a thin outline in `textColor` unless `borderless`. It takes
// the full width it is given. Tab reaches it (a ring shows it has the keys),
// a click does not take the focus, so pressing it leaves the keys in the
// field that has them.
class CustomButton : public PillButton
{
    Q_OBJECT
public:
    CustomButton(const QString &text, std::function<void()> onPressed, const QColor &color,
                 const QColor &textColor, bool borderless = false, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // A new fill colour, for a button whose colour tells whether a press will act.
    void setColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    // The colour the label is drawn in.
    QColor shownTextColor() const;
    // False: a press does nothing now (the owner greys the button), and
    // assistive technology hears it as unavailable. It still takes the press.
    void setAvailable(bool available);
    bool isAvailable() const { return m_available; }
    bool borderless() const { return m_borderless; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QColor m_textColor;
    bool m_borderless;
    bool m_available = true;
};
