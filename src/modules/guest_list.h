#pragma once

#include "entities/guest_list_element.h"

#include <QList>
#include <QWidget>

class GuestListRow;
class NavigationService;
class QVBoxLayout;

// The rows of one registration: a check box, the name, the state and a print
// button per guest. It works on the list its screen holds (not a copy):
// ticking a box writes the element's `selected` there. The rows take the
// height they need and do not scroll by themselves.
class GuestList : public QWidget
{
    Q_OBJECT
public:
    GuestList(QList<GuestListElement> *list, NavigationService &navigationService, QWidget *parent = nullptr);

    // Shows the list as it is now. Rows that exist keep their widgets (an
    // open print sheet still prints for its row after a reload).
    void refresh();

    int rowCount() const { return int(m_rows.size()); }
    GuestListRow *row(int index) const { return m_rows.value(index); }

Q_SIGNALS:
    void selectionChanged();
    // `row` is the element's index: 0 the main guest, i the escort at
    // position i - 1.
    void printNameTagRequested(const GuestListElement &element, int row);
    void printTicketRequested(const GuestListElement &element, int row);

private:
    void onSelectChanged(int row, bool selected);

    QList<GuestListElement> *m_list;
    NavigationService &m_navigationService;
    QList<GuestListRow *> m_rows;
    QList<QWidget *> m_dividers;
    QVBoxLayout *m_layout;
};
