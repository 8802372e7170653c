#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

// The clean title bar at the top of a screen: a centred title, optionally a
// back arrow on the left and action buttons on the right.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBar(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    // Shows a back arrow on the left that runs `onBack`.
    void setBackAction(std::function<void()> onBack);
    // Adds a round icon button (a Material icon name) on the right.
    QWidget *addAction(const QString &iconName, std::function<void()> onPressed, const QString &toolTip = {});

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutSides();

    QLabel *m_title;
    QWidget *m_left;
    QWidget *m_right;
    QHBoxLayout *m_leftLayout;
    QHBoxLayout *m_rightLayout;
};
