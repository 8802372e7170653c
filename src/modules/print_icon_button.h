#pragma once

#include "entities/guest_list_element.h"
#include "modules/round_print_button.h"

class NavigationService;

// The print button at the end of a guest row: opens the print sheet and
// announces the choice with the row's own element.
class PrintIconButton : public RoundPrintButton
{
    Q_OBJECT
public:
    PrintIconButton(GuestListElement element, NavigationService &navigationService, QWidget *parent = nullptr);

    const GuestListElement &element() const { return m_element; }
    // The row shows a newer state of the same guest.
    void setElement(const GuestListElement &element) { m_element = element; }

Q_SIGNALS:
    void printNameTagChosen(const GuestListElement &element);
    void printTicketChosen(const GuestListElement &element);

private:
    void openSheet();

    GuestListElement m_element;
    NavigationService &m_navigationService;
};
