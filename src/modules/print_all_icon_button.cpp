/*
 * Opens the print sheet on a click and turns each of its two choices into a signal for whoever is
 * connected.
 */
#include "modules/print_all_icon_button.h"

#include "modules/print_choice_sheet.h"

PrintAllIconButton::PrintAllIconButton(NavigationService &navigationService, QWidget *parent)
    : RoundPrintButton(parent)
    , m_navigationService(navigationService)
{
    setObjectName(QStringLiteral("PrintAllIconButton"));
    setAccessibleName(QStringLiteral("Alle Namensschilder oder Tickets drucken"));
    connect(this, &QAbstractButton::clicked, this, &PrintAllIconButton::openSheet);
}

void PrintAllIconButton::openSheet()
{
    // Both callbacks capture this, so the button itself is passed as their context.
    PrintChoiceSheet::open(
        m_navigationService, this, [this] { Q_EMIT printAllNameTagsChosen(); },
        [this] { Q_EMIT printFullTicketsChosen(); });
}
