#pragma once

#include <QList>
#include <QWidget>

class QScrollArea;

// The body of a bottom sheet: the given buttons stacked in a column,
// vertically centred; it grows with the number of buttons and scrolls when
// they do not fit. Show it with BottomSheetRoute::show().
class CustomBottomModal : public QWidget
{
    Q_OBJECT
public:
    explicit CustomBottomModal(const QList<QWidget *> &buttons, QWidget *parent = nullptr);

    QList<QWidget *> buttons() const { return m_buttons; }

    QSize sizeHint() const override;

private:
    QList<QWidget *> m_buttons;
    QScrollArea *m_scrollArea;
    QWidget *m_column;
};
