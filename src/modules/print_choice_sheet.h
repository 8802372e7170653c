#pragma once

#include <functional>

class NavigationService;
class QObject;
class Route;

// The bottom sheet of the print buttons: "Namenschild drucken" and "Ticket
// drucken". A choice runs its callback first and then closes the sheet (its
// own route, even under a notice), so the print it starts runs on while the
// sheet leaves. Dismissing the sheet otherwise runs nothing. The callbacks
// run only while `context` exists.
namespace PrintChoiceSheet {

Route *open(NavigationService &navigationService, QObject *context, std::function<void()> onNameTag,
            std::function<void()> onTicket);

} // namespace PrintChoiceSheet
