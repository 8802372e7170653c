#pragma once

#include "modules/pill_button.h"

#include <QColor>

// Like CustomButton, but always white and raised (a soft shadow), without
// outline: the Material icon `icon` followed by `text`, both in `color`
// (darkened where it would not read on white).
class CustomIconButton : public PillButton
{
    Q_OBJECT
public:
    // `icon` is a Material icon name, for example "badge" or "person".
    CustomIconButton(const QString &text, const QString &icon, std::function<void()> onPressed,
                     const QColor &color, QWidget *parent = nullptr);

    QString iconName() const { return m_iconName; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
    QColor m_color;
};
