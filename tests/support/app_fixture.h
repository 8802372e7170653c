#pragma once

#include "services/navigation_service.h"

#include <QStringList>
#include <QVariant>

#include <optional>

namespace AppFixture {

// A fresh process state for one test: empty preferences file, secrets in
// memory only, a new registry with every service registered, and no log
// output yet. Call from init() (or initTestCase()).
void resetAll();

// Same, but secrets go to the real credential store.
void resetAllWithKeychain();

// The app as after a restart: every service is dropped and created anew,
// and the preferences are read again from their file. Files and secrets stay.
void restartKeepingFiles();

// Path of the preferences file the app uses in this test.
QString preferencesFile();

// Stores the three scanner modes as the settings screen writes them
// ("CheckinMode.checkIn", "EscortCheckinMode.all", "PrintMode.Manual").
void storeScannerModes(const QString &checkinMode, const QString &escortMode,
                       const QString &printMode = QStringLiteral("PrintMode.Manual"));

// Waits until the door's first fetch of its local list has ended (stored
// or failed), so that a scan knows the registration's event. False when it
// did not end in time.
bool waitForDoorList();

} // namespace AppFixture

// A navigation stack stand-in for tests of services that navigate or show
// notices without a window: it records what was asked of it.
class RecordingNavigator : public NavigatorState
{
public:
    RecordingNavigator();
    ~RecordingNavigator() override;

    void pushNamed(const QString &name, const QVariant &argument) override;
    void pushNamedAndRemoveAll(const QString &name) override;
    bool canPop() const override { return routes.size() > 1; }
    void pop() override;
    std::optional<QString> currentRouteName() const override;

    QStringList routes;
    QList<QVariant> arguments;
};
