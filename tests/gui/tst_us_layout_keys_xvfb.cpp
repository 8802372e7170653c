// A scanner set to the US keyboard layout on a German one, with the X
// server's own keyboard: the keys of each US character (as `setxkbmap us`
// names them) are pressed through XTEST while the display has the German
// layout (`setxkbmap de`), so Qt's xcb platform and its compose handling turn
// them into the characters staff would get, and the real check-in screen
// scans what the scanner meant.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "door_keys.h"
#include "door_screen.h"
#include "engine/door/scanner_text_reader.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <dlfcn.h>

using namespace DoorScreen;
using namespace DoorKeys;
using namespace CheckInRequests;
using ShellTest::Window;

namespace {

// The few calls of Xlib and its XTEST extension this needs, loaded at run
// time: the build has no X development files.
class XKeys
{
public:
    XKeys()
    {
        m_x11 = dlopen("libX11.so.6", RTLD_NOW);
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!m_x11 || !m_xtst)
            return;
        m_open = reinterpret_cast<void *(*)(const char *)>(dlsym(m_x11, "XOpenDisplay"));
        m_close = reinterpret_cast<int (*)(void *)>(dlsym(m_x11, "XCloseDisplay"));
        m_keysymOf = reinterpret_cast<unsigned long (*)(void *, unsigned char, int)>(dlsym(m_x11, "XKeycodeToKeysym"));
        m_sync = reinterpret_cast<int (*)(void *, int)>(dlsym(m_x11, "XSync"));
        m_fake =
            reinterpret_cast<int (*)(void *, unsigned int, int, unsigned long)>(dlsym(m_xtst, "XTestFakeKeyEvent"));
    }
    ~XKeys()
    {
        if (m_xtst)
            dlclose(m_xtst);
        if (m_x11)
            dlclose(m_x11);
    }
    bool isReady() const { return m_open && m_close && m_keysymOf && m_sync && m_fake; }

    // Which key (and whether with Shift) types each printable ASCII character
    // on the layout the display has now, from the main block of keys only.
    QHash<QChar, QPair<unsigned, bool>> keysOfLayout() const
    {
        QHash<QChar, QPair<unsigned, bool>> keys;
        void *display = m_open(nullptr);
        for (unsigned code = 9; code < 98; ++code) {
            for (int level = 1; level >= 0; --level) {
                const unsigned long keysym = m_keysymOf(display, static_cast<unsigned char>(code), level);
                if (keysym >= 0x20 && keysym < 0x7f)
                    keys.insert(QChar(char16_t(keysym)), {code, level == 1});
            }
        }
        m_close(display);
        return keys;
    }

    void press(const QList<QPair<unsigned, bool>> &keys) const
    {
        constexpr unsigned kShiftL = 50;
        void *display = m_open(nullptr);
        for (const auto &[code, shift] : keys) {
            if (shift)
                m_fake(display, kShiftL, 1, 0);
            m_fake(display, code, 1, 0);
            m_fake(display, code, 0, 0);
            if (shift)
                m_fake(display, kShiftL, 0, 0);
        }
        m_sync(display, 0);
        m_close(display);
    }

private:
    void *m_x11 = nullptr;
    void *m_xtst = nullptr;
    void *(*m_open)(const char *) = nullptr;
    int (*m_close)(void *) = nullptr;
    unsigned long (*m_keysymOf)(void *, unsigned char, int) = nullptr;
    int (*m_sync)(void *, int) = nullptr;
    int (*m_fake)(void *, unsigned int, int, unsigned long) = nullptr;
};

bool setLayout(const QString &layout)
{
    return QProcess::execute(QStringLiteral("setxkbmap"), {layout}) == 0;
}

} // namespace

class TestUsLayoutKeysXvfb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void ticketTypedWithTheUsKeysIsScanned_data();
    void ticketTypedWithTheUsKeysIsScanned();

private:
    // The US keys of the text, and Enter.
    QList<QPair<unsigned, bool>> usKeysOf(const QString &text) const;

    XKeys m_keys;
    QHash<QChar, QPair<unsigned, bool>> m_usKeys;
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

void TestUsLayoutKeysXvfb::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display");
    QVERIFY2(m_keys.isReady(), "libX11 and libXtst are needed");
    ShellTest::installTheme();
    WakeLock::setRecorderForTests([](bool) {});
    PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    QVERIFY(setLayout(QStringLiteral("us")));
    m_usKeys = m_keys.keysOfLayout();
    QCOMPARE(m_usKeys.size(), 95);
    QVERIFY(setLayout(QStringLiteral("de")));

    // Qt follows the display's layout: the US ";" key types "ö" now.
    QLineEdit probe;
    probe.show();
    probe.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&probe));
    probe.setFocus();
    QVERIFY(QTest::qWaitFor(
        [&] {
            probe.clear();
            m_keys.press({m_usKeys.value(u';')});
            return QTest::qWaitFor([&] { return !probe.text().isEmpty(); }, 500) && probe.text() == u"ö";
        },
        5000));
}

void TestUsLayoutKeysXvfb::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.explicitGuest"));
}

void TestUsLayoutKeysXvfb::cleanup()
{
    m_window.reset();
    m_server.reset();
}

QList<QPair<unsigned, bool>> TestUsLayoutKeysXvfb::usKeysOf(const QString &text) const
{
    QList<QPair<unsigned, bool>> keys;
    for (const QChar character : text)
        keys.append(m_usKeys.value(character));
    constexpr unsigned kReturn = 36;
    keys.append({kReturn, false});
    return keys;
}

void TestUsLayoutKeysXvfb::ticketTypedWithTheUsKeysIsScanned_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("guestName");
    QTest::newRow("main guest") << QStringLiteral("?type=main") << QStringLiteral("Anna Schmidt");
    QTest::newRow("an escort") << QStringLiteral("?type=escort&escort=1") << QStringLiteral("Lena Schmidt");
}

void TestUsLayoutKeysXvfb::ticketTypedWithTheUsKeysIsScanned()
{
    QFETCH(QString, query);
    QFETCH(QString, guestName);
    QStringList notices;
    const QMetaObject::Connection noticed = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                                    [&notices](const QString &message, bool) { notices << message; });
    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack());
    QVERIFY(m_window->waitForSettled());
    CheckInAppPage *door = m_window->topPage<CheckInAppPage>();
    QVERIFY(door);
    QTRY_VERIFY(inputField(door)->lineEdit()->hasFocus());

    const QString meant = m_server->baseUrl() + QStringLiteral("checkin/") + SeedData::freshWithTwoEscorts + query;
    // Key by key, as a scanner's keys come in: Qt hands a composed letter to
    // the field at once, ahead of keys of the same batch still queued.
    for (const QPair<unsigned, bool> &key : usKeysOf(meant)) {
        m_keys.press({key});
        QTest::qWait(2);
    }

    QTRY_VERIFY(showsSuccessOverlay(door));
    QCOMPARE(successOverlay(door)->findChild<QLabel *>(QStringLiteral("guestName"))->text(), guestName);
    QCOMPARE(scannedText(m_server->server().requestsTo(lookupRoute).first()), meant);
    QVERIFY(notices.contains(ScannerTextReader::layoutNotice()));
    disconnect(noticed);
}

VANTORA_TEST_MAIN(TestUsLayoutKeysXvfb)
#include "tst_us_layout_keys_xvfb.moc"
