#pragma once

// The set-up the offline door's tests share: signed in at the stand-in
// server, navigation recorded, the test clock at a fixed time, the door's
// list refresh out of the way and its probe quick; and at the end, the
// door quiet again before the next test.

#include "app_fixture.h"
#include "locator.h"
#include "platform/clock.h"
#include "server_fixture.h"
#include "services/door_session.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"

#include <QTest>

#include <memory>

namespace OfflineDoorFixture {

inline void start(std::unique_ptr<ServerFixture> &server, std::unique_ptr<RecordingNavigator> &navigator,
                  TestClock &clock)
{
    AppFixture::resetAll();
    server = std::make_unique<ServerFixture>();
    server->signInAs();
    navigator = std::make_unique<RecordingNavigator>();
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.mainGuestOnly"));
    clock.set(100000);
    Clock::install(&clock);
    OfflineDoor::setIntervalsForTests(60 * 60 * 1000, 200);
}

// The server back, no scan in flight and no refresh running.
inline void settle(ServerFixture &server)
{
    server.server().setReachable(true);
    QTRY_COMPARE(locate<DoorSession>().scansInFlight(), 0);
    QTRY_VERIFY(!locate<OfflineDoor>().isRefreshing());
}

inline void finish(std::unique_ptr<ServerFixture> &server, std::unique_ptr<RecordingNavigator> &navigator)
{
    Clock::install(nullptr);
    OfflineDoor::setIntervalsForTests(0, 0);
    navigator.reset();
    server.reset();
}

// Turns the mode on and waits for the first list.
inline void startOffline()
{
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    locate<DoorSession>();
    QTRY_VERIFY(!locate<OfflineDoor>().events().isEmpty());
    QTRY_VERIFY(!locate<OfflineDoor>().isRefreshing());
}

} // namespace OfflineDoorFixture
