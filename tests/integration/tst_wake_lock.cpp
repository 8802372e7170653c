/*
 * Checks the wake lock against a fake screen saver that answers real D-Bus calls, and through an
 * injected recorder that needs no bus service. The first bus test needs the service name to be
 * free, so it has to run before the two that register the fake, which then stays registered for
 * the rest of the run. Calls and cookies travel asynchronously, so the tests poll for the outcome,
 * and a final round trip on the same connection shows that no late call is still on its way.
 */
#include "app_fixture.h"
#include "logging.h"
#include "platform/wake_lock.h"
#include "test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTest>

// A stand-in for the desktop's screen saver, registered on the test's
// private session bus through a connection of its own, so that the calls
// really travel over the bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList inhibits;
    QList<uint> releases;
    uint lastCookie = 0;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        inhibits << application + QLatin1Char('|') + reason;
        // Counted after the append, so the first call since the list was cleared gets 7001 and the
        // second 7002. A release can thus be matched to the inhibit it belongs to.
        lastCookie = 7000 + uint(inhibits.size());
        return lastCookie;
    }
    void UnInhibit(uint cookie) { releases << cookie; }
    int Ping() { return 1; }
};

class TestWakeLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppFixture::resetAll(); }
    void cleanup();

    void withoutScreenSaverItOnlyLogs();
    void inhibitsAndReleasesOverTheBus();
    void releaseAskedBeforeTheCookieArrivesIsSent();
    void overlappingHoldersKeepOneInhibit();

private:
    void registerFake();
    // A round trip to the fake on the application's connection: whatever
    // that connection sent before has arrived once it returns.
    void flushBus();

    FakeScreenSaver m_fake;
    bool m_registered = false;
};

static const QString kFakeConnection = QStringLiteral("fake-screensaver");

void TestWakeLock::cleanup()
{
    // The recorder of the overlap test captures a local list by reference, so it must not outlive
    // that test.
    WakeLock::setRecorderForTests({});
}

void TestWakeLock::registerFake()
{
    // Object and service stay registered between tests, so the second caller reuses them and only
    // clears the recorded calls.
    if (m_registered)
        return;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kFakeConnection);
    QVERIFY(bus.isConnected());
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_fake,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    m_registered = true;
}

void TestWakeLock::flushBus()
{
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Ping"));
    // The fake lives in this same thread and answers from its event loop. BlockWithGui keeps that
    // loop running during the wait; a plain blocking call would stall until its timeout.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ping, QDBus::BlockWithGui);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
}

void TestWakeLock::withoutScreenSaverItOnlyLogs()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver")));

    WakeLock lock;
    lock.enable();
    QVERIFY(lock.isEnabled());
    const auto logged = [] {
        QFile file(Logging::logFilePath());
        return !file.fileName().isEmpty() && file.open(QIODevice::ReadOnly)
            && QString::fromUtf8(file.readAll()).contains(QStringLiteral("No screen saver service"));
    };
    // The line is logged only once the bus has answered, so the file is opened and read afresh on
    // each poll.
    QTRY_VERIFY_WITH_TIMEOUT(logged(), 30000);
    QVERIFY(!WakeLock::isInhibiting());
    lock.disable();
    QVERIFY(!WakeLock::isInhibiting());
}

void TestWakeLock::inhibitsAndReleasesOverTheBus()
{
    registerFake();
    m_fake.inhibits.clear();
    m_fake.releases.clear();

    {
        WakeLock lock;
        lock.enable();
        lock.enable(); // a second redraw changes nothing
        QTRY_VERIFY_WITH_TIMEOUT(WakeLock::isInhibiting(), 30000);
        QCOMPARE(m_fake.inhibits,
                 QStringList{QStringLiteral("vantora-checkin|Check-in screen is open: guests are being scanned")});
        QVERIFY(m_fake.releases.isEmpty());
    } // going away switches the lock off

    QVERIFY(!WakeLock::isInhibiting());
    QTRY_COMPARE_WITH_TIMEOUT(m_fake.releases, QList<uint>{m_fake.lastCookie}, 30000);
    QCOMPARE(m_fake.inhibits.size(), 1);
}

void TestWakeLock::releaseAskedBeforeTheCookieArrivesIsSent()
{
    registerFake();
    m_fake.inhibits.clear();
    m_fake.releases.clear();

    WakeLock lock;
    lock.enable();
    lock.disable();
    // The cookie was still unknown when the lock was disabled, so the release can go out only
    // after the inhibit's reply has come in.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake.releases.size(), 1, 30000);
    QCOMPARE(m_fake.releases.first(), m_fake.lastCookie);
    QVERIFY(!WakeLock::isInhibiting());
    // A surplus inhibit or release sent earlier would have arrived by now and would show in the
    // counts below.
    flushBus();
    QCOMPARE(m_fake.inhibits.size(), 1);
    QCOMPARE(m_fake.releases.size(), 1);
}

void TestWakeLock::overlappingHoldersKeepOneInhibit()
{
    QList<bool> switches;
    WakeLock::setRecorderForTests([&](bool inhibit) { switches << inhibit; });

    WakeLock closing;
    WakeLock opening;
    closing.enable();
    opening.enable(); // a fresh screen appears before the old one is gone
    closing.disable();
    // One of two holders has let go, so no false has been recorded yet.
    QCOMPARE(switches, QList<bool>{true});
    opening.disable();
    opening.disable();
    // The last holder's first disable() adds the false; its second one adds nothing.
    QCOMPARE(switches, (QList<bool>{true, false}));
}

VANTORA_TEST_GUILESS_MAIN(TestWakeLock)
#include "tst_wake_lock.moc"
