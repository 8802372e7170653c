/*
 * Opens the print sheet on a click and emits the choice with the guest element the button holds.
 */
#include "modules/print_icon_button.h"

#include "modules/print_choice_sheet.h"
#include "services/navigation_service.h"

PrintIconButton::PrintIconButton(GuestListElement element, NavigationService &navigationService, QWidget *parent)
    : RoundPrintButton(parent)
    , m_element(std::move(element))
    , m_navigationService(navigationService)
{
    setObjectName(QStringLiteral("PrintIconButton"));
    connect(this, &QAbstractButton::clicked, this, &PrintIconButton::openSheet);
}

void PrintIconButton::openSheet()
{
    // The callbacks read m_element when the choice is made, so setElement() during an open sheet
    // changes what is announced.
    PrintChoiceSheet::open(
        m_navigationService, this, [this] { Q_EMIT printNameTagChosen(m_element); },
        [this] { Q_EMIT printTicketChosen(m_element); });
}
