#pragma once

#include "modules/round_print_button.h"

class NavigationService;

// The print button for a whole registration: opens the print sheet and
// announces the choice.
class PrintAllIconButton : public RoundPrintButton
{
    Q_OBJECT
public:
    explicit PrintAllIconButton(NavigationService &navigationService, QWidget *parent = nullptr);

Q_SIGNALS:
    void printAllNameTagsChosen();
    void printFullTicketsChosen();

private:
    void openSheet();

    NavigationService &m_navigationService;
};
