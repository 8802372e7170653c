// Each outcome at the door reaches a screen reader as an accessible event of
// its panel, in the words staff would hear. On X11 with the accessibility
// bridge switched on (as when a screen reader runs), the events Qt would
// hand to AT-SPI are caught by an update handler; the offscreen platform
// has no bridge and sends none.

#include "app_fixture.h"
#include "door_screen.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLineEdit>
#include <QTest>

using namespace DoorScreen;
using ShellTest::Window;

namespace {

// As though a screen reader were running: the bridge is on from the start.
const bool g_bridgeOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

const QString kLookupRoute = QStringLiteral("apiExtern/events/visitors/checkinInfos");

struct SeenEvent
{
    QAccessible::Event type;
    QObject *object;
    QString name;
};
QList<SeenEvent> g_events;

void recordEvent(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    g_events.append({event->type(), event->object(), iface ? iface->text(QAccessible::Name) : QString()});
}

} // namespace

class TestScreenReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void eachOutcomeIsAnnounced_data();
    void eachOutcomeIsAnnounced();

private:
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

void TestScreenReader::initTestCase()
{
    QVERIFY(g_bridgeOn);
    // The accessibility bus of the session (at-spi-bus-launcher), which
    // Qt's bridge connects to, as a desktop session starts it.
    const QDBusReply<void> started =
        QDBusConnection::sessionBus().interface()->startService(QStringLiteral("org.a11y.Bus"));
    QVERIFY2(started.isValid(), qPrintable(started.error().message()));
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    ShellTest::installTheme();
}

void TestScreenReader::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    WakeLock::setRecorderForTests([](bool) {});
    g_events.clear();
}

void TestScreenReader::cleanup()
{
    QAccessible::installUpdateHandler(nullptr);
    m_window.reset();
    PdfPrinter::setDialogHandlerForTests({});
    WakeLock::setRecorderForTests({});
    m_server.reset();
}

void TestScreenReader::eachOutcomeIsAnnounced_data()
{
    QTest::addColumn<QString>("checkinMode");
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("words");
    QTest::newRow("green") << "CheckinMode.checkIn" << SeedData::freshWithTwoEscorts << ""
                           << "ScannerOverlaySuccess"
                           << "Eingecheckt: Anna Schmidt";
    QTest::newRow("orange") << "CheckinMode.checkOut" << SeedData::checkedInWithEscort << ""
                            << "ScannerOverlaySuccess"
                            << "Ausgecheckt: Michael Becker";
    QTest::newRow("red") << "CheckinMode.checkIn" << SeedData::checkedInWithEscort << ""
                         << "ScannerOverlayFailure"
                         << "Abgewiesen: ";
    QTest::newRow("grey") << "CheckinMode.checkIn" << SeedData::freshWithTwoEscorts << "503"
                          << "ScannerOverlayFailure"
                          << "Nicht geprüft: Keine Verbindung zum Server – Ticket nicht geprüft";
    QTest::newRow("amber question") << "CheckinMode.checkIn" << QStringLiteral("v-7001") << ""
                                    << "ScannerOverlayFailure"
                                    << "Event unbekannt – nicht in der Gästeliste – trotzdem einchecken?";
}

void TestScreenReader::eachOutcomeIsAnnounced()
{
    QFETCH(QString, checkinMode);
    QFETCH(QString, visitorId);
    QFETCH(QString, fault);
    QFETCH(QString, panel);
    QFETCH(QString, words);
    AppFixture::storeScannerModes(checkinMode, QStringLiteral("EscortCheckinMode.explicitGuest"));
    m_server->signInAs();
    if (fault == QLatin1String("503"))
        m_server->server().forceResponse(kLookupRoute, 503, "<html><body>Service Unavailable</body></html>",
                                         "text/html");
    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack() && m_window->waitForSettled());
    auto *page = m_window->topPage<CheckInAppPage>();
    QVERIFY(page);
    AppFixture::waitForDoorList();

    QVERIFY(QAccessible::isActive());
    QAccessible::installUpdateHandler(recordEvent);
    // The scanner's keys, straight into the field (no window manager here
    // to give the window the focus).
    QLineEdit *field = inputField(page)->lineEdit();
    QTest::keyClicks(field,
                     m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main"));
    QTest::keyClick(field, Qt::Key_Return);
    const auto alerts = [&panel] {
        QList<SeenEvent> found;
        for (const SeenEvent &event : std::as_const(g_events)) {
            if (event.type == QAccessible::Alert && event.object && event.object->objectName() == panel)
                found << event;
        }
        return found;
    };
    QTRY_COMPARE(alerts().size(), 1);
    const SeenEvent alert = alerts().first();
    QVERIFY2(words.endsWith(QLatin1String(": ")) ? alert.name.startsWith(words) && alert.name.size() > words.size()
                                                 : alert.name == words,
             qPrintable(alert.name));
    // The panel is an alert whose name is the outcome, and its name change
    // was told too.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(alert.object);
    QCOMPARE(iface->role(), QAccessible::AlertMessage);
    QCOMPARE(iface->text(QAccessible::Name), alert.name);
    bool nameChanged = false;
    for (const SeenEvent &event : std::as_const(g_events))
        nameChanged = nameChanged || (event.type == QAccessible::NameChanged && event.object == alert.object);
    QVERIFY(nameChanged);

    // The panel's icon has a name too.
    QWidget *icon = alert.object->findChild<QWidget *>(panel == QLatin1String("ScannerOverlaySuccess")
                                                           ? QStringLiteral("successIcon")
                                                           : QStringLiteral("failureIcon"));
    QVERIFY(icon);
    QVERIFY(!QAccessible::queryAccessibleInterface(icon)->text(QAccessible::Name).isEmpty());
}

VANTORA_TEST_MAIN(TestScreenReader)
#include "tst_screen_reader_xvfb.moc"
