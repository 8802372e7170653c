/*
 * Brings the state that tests share in one process back to a known start, and provides a navigator
 * that records calls. The two full resets differ only in the secret store, which they choose
 * before running the same common sequence; the restart variant removes no files and renews just
 * the services, the shift and the preferences store. Each path retires a constructed offline door,
 * empties the registry and finally registers the services again, so later lookups get new
 * instances.
 */
#include "app_fixture.h"

#include "locator.h"
#include "logging.h"
#include "platform/call_timeouts.h"
#include "platform/local_database.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "services/check_in_queue.h"
#include "services/domain_service.h"
#include "services/offline_door.h"
#include "services/offline_guest_list.h"
#include "services/service_reachability.h"
#include "test_certificate.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>

namespace AppFixture {

static void resetCommon()
{
    // A dropped instance stays alive; it must not send or fetch beside the
    // next test's.
    if (locator().isConstructed<OfflineDoor>())
        locate<OfflineDoor>().retire();
    // A list still being stored on a pool thread holds its own connection
    // to the file removed below.
    QThreadPool::globalInstance()->waitForDone();
    locator().reset();
    DomainService::endShift();
    LocalDatabase::removeFiles(OfflineGuestList::defaultPath());
    LocalDatabase::removeFiles(CheckInQueue::defaultPath());
    ServiceReachability::instance().resetForTests();
    PreferencesStore::resetForTests();
    QFile::remove(preferencesFile());
    // preferencesFile() goes through the store's instance to learn the path, so the store may have
    // read the old file just before its removal. This second reset drops that content.
    PreferencesStore::resetForTests();
    Logging::resetForTests();
    CallTimeouts::restoreDefaults();
    TestCertificate::restoreSystemTrust();
    setupLocator();
}

void resetAll()
{
    SecretStore::useMemoryOnlyForTests();
    resetCommon();
}

void resetAllWithKeychain()
{
    SecretStore::resetForTests();
    resetCommon();
}

void restartKeepingFiles()
{
    if (locator().isConstructed<OfflineDoor>())
        locate<OfflineDoor>().retire();
    locator().reset();
    // A new process has signed in to nothing yet.
    DomainService::endShift();
    PreferencesStore::resetForTests();
    setupLocator();
}

QString preferencesFile()
{
    return PreferencesStore::instance().filePath();
}

void storeScannerModes(const QString &checkinMode, const QString &escortMode, const QString &printMode)
{
    PreferencesStore::instance().setString(QStringLiteral("scanner_checkin_mode"), checkinMode);
    PreferencesStore::instance().setString(QStringLiteral("scanner_escort_checkin_mode"), escortMode);
    PreferencesStore::instance().setString(QStringLiteral("scanner_print_mode"), printMode);
}

} // namespace AppFixture

// Services that navigate through the shared key reach this object from here until its destructor
// detaches it, so keep it alive while they run.
RecordingNavigator::RecordingNavigator()
{
    NavigationService::navigatorKey().attach(this);
}

RecordingNavigator::~RecordingNavigator()
{
    NavigationService::navigatorKey().detach(this);
}

// Both lists grow together: the argument at an index belongs to the route at the same index.
void RecordingNavigator::pushNamed(const QString &name, const QVariant &argument)
{
    routes << name;
    arguments << argument;
}

void RecordingNavigator::pushNamedAndRemoveAll(const QString &name)
{
    routes = {name};
    arguments = {QVariant()};
}

// Needs at least one recorded route. A caller that asks canPop() first leaves one behind.
void RecordingNavigator::pop()
{
    routes.removeLast();
    arguments.removeLast();
}

std::optional<QString> RecordingNavigator::currentRouteName() const
{
    if (routes.isEmpty())
        return std::nullopt;
    return routes.last();
}

bool AppFixture::waitForDoorList()
{
    // A tried list alone is not enough, since another fetch may be running by then.
    OfflineDoor &door = locate<OfflineDoor>();
    return QTest::qWaitFor(
        [&door] { return door.hasTriedList() && !door.isRefreshing(); },
        10000);
}
