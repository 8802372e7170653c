#pragma once

#include <QAbstractButton>
#include <QColor>

// One row of the menu: a title in Roboto Slab, a subtitle below it and an
// icon at the trailing edge, with a thin line below (and above, for the
// first row). A row can carry a note in a colour of its own below the
// subtitle (up to two lines; the row grows for it). The whole row is the
// tap target.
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
    void setSubtitle(const QString &subtitle);
    QString note() const { return m_note; }
    QColor noteColor() const { return m_noteColor; }
    // An empty note removes it.
    void setNote(const QString &note, const QColor &color);

    void setLineAbove(bool on);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int textWidth(int width) const;
    // The note laid out for `width`: its height, and the text cut to two lines.
    int noteHeight(int width) const;

    QString m_subtitle;
    QString m_note;
    QColor m_noteColor;
    QString m_iconName;
    QColor m_titleColor;
    QColor m_iconColor;
    bool m_lineAbove = false;
    bool m_hovered = false;
};
