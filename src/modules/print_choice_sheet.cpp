/*
 * Builds a sheet with two buttons and shows it; each button runs its own callback and then takes
 * the sheet away. The buttons exist before the sheet that holds them, so their handlers share a
 * holder that is filled just before the sheet is shown.
 */
#include "modules/print_choice_sheet.h"

#include "modules/app_theme.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_bottom_modal.h"
#include "modules/custom_button.h"
#include "services/navigation_service.h"

#include <QPointer>

#include <memory>

namespace PrintChoiceSheet {

Route *open(NavigationService &navigationService, QObject *context, std::function<void()> onNameTag,
            std::function<void()> onTicket)
{
    NavigationService *navigation = &navigationService;
    // The sheet's content, known once it is built; a choice closes that very
    // sheet even when a notice has come up above it.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    // Makes one click handler per callback. The handlers outlive this call, so they capture by
    // value; the navigation service itself must outlive the sheet.
    auto choice = [navigation, sheet, guard = QPointer<QObject>(context)](std::function<void()> callback) {
        return [navigation, sheet, guard, callback = std::move(callback)] {
            // A destroyed or null context, or an empty callback, skips only the callback; the
            // sheet still closes.
            if (guard && callback)
                callback();
            // The callback may already have destroyed the sheet, so the pointer is checked again
            // here.
            if (!*sheet || !BottomSheetRoute::closeHolding(*sheet))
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
    *sheet = modal;
    return BottomSheetRoute::show(modal);
}

} // namespace PrintChoiceSheet
