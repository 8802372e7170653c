/*
 * Checks when the Locator constructs its singletons, first on private registries and then on the
 * application's own registrations. The registry tests use the Counted probe, while the others look
 * at the shared locator() and compare the type names that constructedOf() returns. The last test
 * reads the log file to see that a service sets up its log only once it has been looked up. Log
 * set-up runs asynchronously, so init() and that test give the event loop time to work.
 */
#include "app_fixture.h"
#include "locator.h"
#include "logging.h"
#include "platform/async.h"
#include "services/account_api_service.h"
#include "services/account_service.h"
#include "services/auth_api_service.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/check_in_api_service.h"
#include "services/check_in_service.h"
#include "services/domain_service.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "services/name_tag_service.h"
#include "services/navigation_service.h"
#include "services/print_service.h"
#include "services/scanner_input_service.h"
#include "services/scanner_service.h"
#include "services/scanner_settings_service.h"
#include "services/snackbar_service.h"
#include "services/ticket_service.h"
#include "states/search_model.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

struct Counted
{
    // The counter is static and outlives each test, so a test that reads it has to set it to 0
    // first.
    static inline int constructed = 0;
    Counted() { ++constructed; }
};

// The comma fold visits the types in the order given and adds the typeid name of each constructed
// one. Those names depend on the compiler, so compare them only with other results of this
// function.
template<typename... Services>
QStringList constructedOf()
{
    QStringList names;
    ((locator().isConstructed<Services>() ? names << QString::fromLatin1(typeid(Services).name()) : names), ...);
    return names;
}

// Expands to a list of template arguments. A service left out here escapes the check that set-up
// constructs nothing.
#define ALL_SERVICES                                                                                                  \
    AuthService, AuthApiService, AuthTokenService, CheckInApiService, CheckInService, DomainService, EventService,    \
        GuestService, PrintService, ScannerInputService, ScannerSettingsService, SnackbarService, NavigationService,  \
        ScannerService, NameTagService, AccountApiService, AccountService, TicketService

// Gives an empty string when the file cannot be opened, so a check that some text is missing also
// passes without a log file.
QString logText()
{
    QFile file(Logging::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestLocator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        AppFixture::resetAll();
        // Let the log set-up of the previous test's services finish before
        // starting from an empty log folder.
        QTest::qWait(50);
        QDir(Logging::applicationFolder()).removeRecursively();
        Logging::resetForTests();
    }

    void lazyRegistrationConstructsOnFirstLookupOnly();
    void readyRegistrationHandsOutTheGivenInstance();
    void setupConstructsNothingButTheSearchModel();
    void firstLookupConstructsTheDependencies();
    void serviceLogsReadyOnlyAfterItWasLookedUp();
};

void TestLocator::lazyRegistrationConstructsOnFirstLookupOnly()
{
    Locator registry;
    Counted::constructed = 0;
    registry.registerLazySingleton<Counted>();
    QCOMPARE(Counted::constructed, 0);
    QVERIFY(!registry.isConstructed<Counted>());
    Counted &first = registry.get<Counted>();
    Counted &second = registry.get<Counted>();
    QCOMPARE(&first, &second);
    QCOMPARE(Counted::constructed, 1);
}

void TestLocator::readyRegistrationHandsOutTheGivenInstance()
{
    Locator registry;
    auto instance = std::make_unique<Counted>();
    // The address is taken before the move, because the unique_ptr is null afterwards.
    Counted *raw = instance.get();
    registry.registerSingleton<Counted>(std::move(instance));
    QVERIFY(registry.isConstructed<Counted>());
    QCOMPARE(&registry.get<Counted>(), raw);
}

void TestLocator::setupConstructsNothingButTheSearchModel()
{
    QCOMPARE(constructedOf<ALL_SERVICES>(), QStringList());
    QVERIFY(locator().isConstructed<SearchModel>());
    QVERIFY(locate<SearchModel>().eventId().isEmpty());
    QVERIFY(locate<SearchModel>().searchText().isEmpty());
}

void TestLocator::firstLookupConstructsTheDependencies()
{
    locate<ScannerService>();
    QStringList constructed = constructedOf<ALL_SERVICES>();
    // The expected names come from the same query, so a service that was not constructed would be
    // missing from both lists. The size check of 6 below catches that.
    QStringList expected = constructedOf<ScannerSettingsService, ScannerInputService, CheckInService,
                                         CheckInApiService, NavigationService, ScannerService>();
    // The two type lists name the services in different orders, so both results are sorted before
    // they are compared.
    constructed.sort();
    expected.sort();
    QCOMPARE(expected.size(), 6);
    QCOMPARE(constructed, expected);
    QCOMPARE(&locate<AuthService>(), &locate<AuthService>());
}

void TestLocator::serviceLogsReadyOnlyAfterItWasLookedUp()
{
    // The probe opens the log first, so the missing DomainService line is not simply due to a
    // missing file.
    Async::waitFor(Logging::initLogger(QStringLiteral("Probe")));
    QTest::qWait(20);
    QVERIFY(!logText().contains(QStringLiteral("[DomainService]: initLog(): Ready to Log!")));
    locate<DomainService>();
    // The lookup returns before the line is written, hence the polling.
    QTRY_VERIFY(logText().contains(QStringLiteral("[DomainService]: initLog(): Ready to Log!")));
}

VANTORA_TEST_GUILESS_MAIN(TestLocator)
#include "tst_locator.moc"
