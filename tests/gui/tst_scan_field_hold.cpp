// The scan field belongs to the typist: a hold (a red panel arriving, the
// credential store busy during a silent renewal) never changes text that is
// being typed, and a ticket that was being typed when the hold began is
// dropped whole, with a notice, never glued to the next scan. Driven by real
// keys, first on the key router with a bare field, then on the check-in
// screen against the stand-in server.

#include "app_fixture.h"
#include "door_keys.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/custom_button.h"
#include "modules/scan_key_router.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/async.h"
#include "platform/secret_store.h"
#include "server_fixture.h"
#include "services/check_in_service.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace DoorScreen;
using namespace DoorKeys;
using ShellTest::Window;

namespace {
const QString kLookupRoute = QStringLiteral("apiExtern/events/visitors/checkinInfos");
const QString kHeldByPanel = QStringLiteral("Scan nicht verarbeitet – erst „Weiter Scannen“");
const QString kHeldByStore = QStringLiteral("Scan nicht verarbeitet – Anmeldung wird gespeichert …");
} // namespace

class TestScanFieldHold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    void heldTicketIsDroppedWhole_data();
    void heldTicketIsDroppedWhole();
    void halfTicketHeldByARedPanelIsDroppedWhole();
    void halfTicketHeldDuringASilentRenewalIsDroppedWhole();

private:
    CheckInAppPage *openPage();
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    QLineEdit *field() const { return inputField(m_page)->lineEdit(); }
    QStringList lookedUp() const
    {
        QStringList texts;
        for (const RecordedRequest &lookup : m_server->server().requestsTo(kLookupRoute))
            texts << scannedText(lookup);
        return texts;
    }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    CheckInAppPage *m_page = nullptr;
    QStringList m_notices;
    QMetaObject::Connection m_noticeConnection;
};

void TestScanFieldHold::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_notices.clear();
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool) { m_notices << message; });
}

void TestScanFieldHold::cleanup()
{
    SecretStore::releaseHeldJobsForTests();
    m_window.reset();
    m_page = nullptr;
    disconnect(m_noticeConnection);
    m_server.reset();
}

CheckInAppPage *TestScanFieldHold::openPage()
{
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled())
        return nullptr;
    m_page = m_window->topPage<CheckInAppPage>();
    return m_page;
}

void TestScanFieldHold::heldTicketIsDroppedWhole_data()
{
    // Steps, each done at once after the other as a scanner types: "hold",
    // "release", "enter", or text to type.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("submitted");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<QString>("left"); // the field's text at the end

    const QString a = QStringLiteral("https://door.example/checkin/v-1001?type=main");
    const QString b = QStringLiteral("https://door.example/checkin/v-1002?type=main");
    const QString a1 = a.left(20);
    const QString a2 = a.mid(20, 12);
    const QString a3 = a.mid(32);
    QTest::newRow("hold before the ticket")
        << QStringList {"hold", a, "enter", "release", b, "enter"} << QStringList {b} << 1 << "";
    QTest::newRow("hold begins inside the ticket, which ends while held")
        << QStringList {a1, "hold", a2 + a3, "enter", "release", b, "enter"} << QStringList {b} << 1 << "";
    QTest::newRow("hold begins just before the ticket's Enter")
        << QStringList {a, "hold", "enter", "release", b, "enter"} << QStringList {b} << 1 << "";
    QTest::newRow("hold begins and ends inside the ticket")
        << QStringList {a1, "hold", a2, "release", a3, "enter", b, "enter"} << QStringList {b} << 1 << "";
    QTest::newRow("two holds inside one ticket: one notice")
        << QStringList {a1, "hold", a2, "release", "hold", a3, "enter", "release", b, "enter"} << QStringList {b} << 1
        << "";
    // No key was kept from the field: the typist's text stays as typed.
    QTest::newRow("a hold without keys leaves the text being typed")
        << QStringList {a1, "hold", "release", a2 + a3, "enter"} << QStringList {a} << 0 << "";
    QTest::newRow("the field keeps its text while held") << QStringList {a1, "hold"} << QStringList {} << 0 << a1;
}

void TestScanFieldHold::heldTicketIsDroppedWhole()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, submitted);
    QFETCH(int, dropped);
    QFETCH(QString, left);

    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    auto *input = new QLineEdit(&screen);
    layout->addWidget(input);
    ScanKeyRouter router(&screen, input);
    QStringList taken;
    // As the check-in screen does: the text leaves the field at its Enter.
    connect(input, &QLineEdit::returnPressed, &screen, [&] {
        taken << input->text();
        input->setText(QString());
    });
    QSignalSpy drops(&router, &ScanKeyRouter::heldScanDropped);
    screen.show();
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    input->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(input->hasFocus());

    for (const QString &step : steps) {
        if (step == QLatin1String("hold"))
            router.setHeld(true);
        else if (step == QLatin1String("release"))
            router.setHeld(false);
        else if (step == QLatin1String("enter"))
            QTest::keyClick(input, Qt::Key_Return);
        else
            QTest::keyClicks(input, step);
    }
    QCOMPARE(taken, submitted);
    QCOMPARE(drops.size(), dropped);
    QCOMPARE(input->text(), left);
}

void TestScanFieldHold::halfTicketHeldByARedPanelIsDroppedWhole()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    // The first ticket's answer (red) comes while the next one is typed.
    m_server->server().setDelay(kLookupRoute, 500);
    scan(ticket(QStringLiteral("v-0000")));
    const QString next = ticket(SeedData::freshWithTwoEscorts);
    typeKeys(next.left(25));
    QTRY_VERIFY(showsFailureOverlay(m_page));
    QVERIFY(m_page->isInputHeld());
    // The hold did not touch what was typed.
    QCOMPARE(field()->text(), next.left(25));

    typeKeys(next.mid(25));
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    QTRY_COMPARE(m_notices, QStringList {kHeldByPanel});
    QCOMPARE(field()->text(), QString());
    QVERIFY(showsFailureOverlay(m_page));

    // A click into the field takes it back; the next ticket goes alone.
    m_server->server().setDelay(kLookupRoute, 0);
    QTest::mouseClick(field(), Qt::LeftButton);
    QVERIFY(!m_page->isInputHeld());
    QTRY_VERIFY(field()->hasFocus());
    const QString third = ticket(SeedData::noBadgeVisitor);
    scan(third);
    QTRY_COMPARE(m_page->lastScannerInput(), third);
    QTRY_COMPARE(lookedUp(), (QStringList {ticket(QStringLiteral("v-0000")), third}));
}

void TestScanFieldHold::halfTicketHeldDuringASilentRenewalIsDroppedWhole()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString next = ticket(SeedData::noBadgeVisitor);
    typeKeys(next.left(25));
    // A call in the background renews the sign-in; the new token goes to a
    // credential store whose prompt nobody answers yet.
    SecretStore::holdJobsForTests();
    m_server->server().expireAllTokens();
    Async::startDetached(locate<CheckInService>().getGestInfo(SeedData::withNote), QStringLiteral("test"));
    QTRY_VERIFY(m_page->isWaitingForCredentialStore());
    // The hold did not touch what was typed.
    QCOMPARE(field()->text(), next.left(25));

    typeKeys(next.mid(25));
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    QTRY_COMPARE(m_notices, QStringList {kHeldByStore});
    QCOMPARE(field()->text(), QString());
    QVERIFY(lookedUp().isEmpty());

    // The store is done: the next ticket goes alone.
    SecretStore::releaseHeldJobsForTests();
    QTRY_VERIFY(!m_page->isWaitingForCredentialStore());
    QTRY_VERIFY(field()->hasFocus());
    QCOMPARE(field()->text(), QString());
    const QString third = ticket(SeedData::withNote);
    scan(third);
    QTRY_COMPARE(m_page->lastScannerInput(), third);
    QTRY_COMPARE(lookedUp(), QStringList {third});
}

VANTORA_TEST_MAIN(TestScanFieldHold)
#include "tst_scan_field_hold.moc"
