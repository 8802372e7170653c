/*
 * Keeps one row widget and one divider for each element of a list it reaches through a pointer.
 * refresh() brings the widgets in line with that list, and a row's tick or print choice leaves as
 * a signal, the print ones with the index fixed when the row was built. Rows are added and removed
 * at the end alone, so that index stays right for as long as the row lives.
 */
#include "modules/guest_list.h"

#include "modules/app_theme.h"
#include "modules/guest_list_row.h"
#include "modules/print_icon_button.h"

#include <QVBoxLayout>

namespace {
QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppTheme::color(AppTheme::kDivider));
    line->setPalette(palette);
    return line;
}
} // namespace

GuestList::GuestList(QList<GuestListElement> *list, NavigationService &navigationService, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
    , m_navigationService(navigationService)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("GuestList"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    refresh();
}

void GuestList::refresh()
{
    const int wanted = int(m_list->size());
    // Going from five rows to three deletes rows 4 and 3; the others keep the index their lambdas
    // captured.
    while (m_rows.size() > wanted) {
        delete m_rows.takeLast();
        delete m_dividers.takeLast();
    }
    for (int index = 0; index < int(m_rows.size()); ++index)
        m_rows[index]->setElement(m_list->at(index));
    // The count before appending is the new row's index, which keeps m_rows, m_dividers and the
    // list in step.
    while (m_rows.size() < wanted) {
        const int index = int(m_rows.size());
        auto *row = new GuestListRow(m_list->at(index), m_navigationService, this);
        connect(row, &GuestListRow::selectChanged, this,
                [this, index](bool selected) { onSelectChanged(index, selected); });
        connect(row->printButton(), &PrintIconButton::printNameTagChosen, this,
                [this, index](const GuestListElement &element) { Q_EMIT printNameTagRequested(element, index); });
        connect(row->printButton(), &PrintIconButton::printTicketChosen, this,
                [this, index](const GuestListElement &element) { Q_EMIT printTicketRequested(element, index); });
        QWidget *line = divider(this);
        m_layout->addWidget(row);
        m_layout->addWidget(line);
        m_rows << row;
        m_dividers << line;
    }
}

void GuestList::onSelectChanged(int row, bool selected)
{
    // A row can outlast its element until the next refresh(); its tick is then dropped without a
    // signal.
    if (row >= m_list->size())
        return;
    (*m_list)[row].selected = selected;
    Q_EMIT selectionChanged();
}
