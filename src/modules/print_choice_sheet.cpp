#include "modules/print_choice_sheet.h"

#include "modules/app_theme.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_bottom_modal.h"
#include "modules/custom_button.h"
#include "services/navigation_service.h"

#include <QPointer>

namespace PrintChoiceSheet {

Route *open(NavigationService &navigationService, QObject *context, std::function<void()> onNameTag,
            std::function<void()> onTicket)
{
    NavigationService *navigation = &navigationService;
    auto choice = [navigation, guard = QPointer<QObject>(context)](std::function<void()> callback) {
        return [navigation, guard, callback = std::move(callback)] {
            if (guard && callback)
                callback();
            navigation->navigateBack();
        };
    };
    const QColor grey = AppTheme::color(AppTheme::kGrey);
    const QColor white = AppTheme::color(AppTheme::kWhite);
    auto *nameTag =
        new CustomButton(QStringLiteral("Namenschild drucken"), choice(std::move(onNameTag)), grey, white, true);
    nameTag->setObjectName(QStringLiteral("printNameTagChoice"));
    auto *ticket = new CustomButton(QStringLiteral("Ticket drucken"), choice(std::move(onTicket)), grey, white, true);
    ticket->setObjectName(QStringLiteral("printTicketChoice"));
    auto *modal = new CustomBottomModal({nameTag, ticket});
    modal->setObjectName(QStringLiteral("printChoiceSheet"));
    return BottomSheetRoute::show(modal);
}

} // namespace PrintChoiceSheet
