/*
 * Fills the process-wide registry with the application's services. Nearly every entry stores only
 * a factory, which the first locate() of that type runs, so the order of the lines does not decide
 * the order of construction. A type left out here makes its lookup throw std::out_of_range.
 */
#include "locator.h"

#include "platform/url_launcher.h"
#include "services/account_api_service.h"
#include "services/account_service.h"
#include "services/auth_api_service.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/browser_service.h"
#include "services/check_in_api_service.h"
#include "services/check_in_service.h"
#include "services/domain_service.h"
#include "services/door_badge_printer.h"
#include "services/door_session.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "services/name_tag_service.h"
#include "services/navigation_service.h"
#include "services/offline_door.h"
#include "services/print_queue.h"
#include "services/print_service.h"
#include "services/scanner_input_service.h"
#include "services/scanner_service.h"
#include "services/scanner_settings_service.h"
#include "services/session_renewal.h"
#include "services/snackbar_service.h"
#include "services/ticket_service.h"
#include "states/search_model.h"

// Call it once, or again only after reset(): registering a type anew replaces its entry and
// destroys an instance already made, while reset() first moves the instances to m_retired.
void setupLocator()
{
    Locator &registry = locator();
    registry.registerLazySingleton<AuthService>();
    registry.registerLazySingleton<AuthApiService>();
    registry.registerLazySingleton<AuthTokenService>();
    registry.registerLazySingleton<CheckInApiService>();
    registry.registerLazySingleton<CheckInService>();
    registry.registerLazySingleton<DomainService>();
    registry.registerLazySingleton<EventService>();
    registry.registerLazySingleton<GuestService>();
    registry.registerLazySingleton<PrintQueue>();
    registry.registerLazySingleton<PrintService>();
    registry.registerLazySingleton<ScannerInputService>();
    registry.registerLazySingleton<ScannerSettingsService>();
    registry.registerLazySingleton<SnackbarService>();
    registry.registerLazySingleton<NavigationService>();
    registry.registerLazySingleton<ScannerService>();
    registry.registerLazySingleton<OfflineDoor>();
    // The lookup inside runs when DoorSession is first asked for, and constructs PrintService then
    // if nothing has yet. PrintService must not look up DoorSession while being constructed: the
    // instance is stored only after the factory returns, so the two would recurse without end.
    registry.registerLazySingleton<DoorSession>(
        [] { return std::make_unique<DoorSession>(std::make_unique<DoorBadgePrinter>(locate<PrintService>())); });
    registry.registerLazySingleton<NameTagService>();
    registry.registerLazySingleton<AccountApiService>();
    registry.registerLazySingleton<AccountService>();
    registry.registerLazySingleton<TicketService>();
    registry.registerLazySingleton<SessionRenewal>();
    registry.registerLazySingleton<BrowserService>(
        [] { return std::make_unique<BrowserService>(std::make_unique<SystemUrlOpener>()); });
    // Constructed right here, and main() calls this before it creates the QApplication, so the
    // constructor cannot rely on one.
    registry.registerSingleton<SearchModel>(std::make_unique<SearchModel>());
}
