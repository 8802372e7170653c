#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

// Like CustomButton, but always white and raised (a soft shadow), without
// outline: the Material icon `icon` followed by `text`, both in `color`
// (darkened where it would not read on white).
class CustomIconButton : public QAbstractButton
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
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<void()> m_onPressed;
    QString m_iconName;
    QColor m_color;
    bool m_hovered = false;
};
