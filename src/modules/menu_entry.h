#pragma once

#include <QAbstractButton>
#include <QColor>

// One row of the menu: a title in Roboto Slab, a subtitle below it and an
// icon at the trailing edge, with a thin line below (and above, for the
// first row). The whole row is the tap target.
class MenuEntry : public QAbstractButton
{
    Q_OBJECT
public:
    MenuEntry(const QString &title, const QString &subtitle, const QString &iconName, const QColor &titleColor,
              const QColor &iconColor, QWidget *parent = nullptr);

    QString title() const { return text(); }
    QString subtitle() const { return m_subtitle; }
    QString iconName() const { return m_iconName; }
    QColor titleColor() const { return m_titleColor; }

    void setLineAbove(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_subtitle;
    QString m_iconName;
    QColor m_titleColor;
    QColor m_iconColor;
    bool m_lineAbove = false;
    bool m_hovered = false;
};
