// The check-in screen at a busy entrance, against the stand-in server and
// driven by real keys: counts, the time of an earlier check-in, sounds,
// scans that never go astray, the no-connection panel, printing that keeps
// the keyboard with the field, and toggle mode's re-scan.

#include "app_fixture.h"
#include "door_keys.h"
#include "door_screen.h"
#include "platform/clock.h"
#include "modules/app_theme.h"
#include "modules/custom_select.h"
#include "modules/door_panel_content.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "pages/settings_page.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "recording_sound_output.h"
#include "server_fixture.h"
#include "services/door_session.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "states/scan_history_model.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace DoorScreen;
using namespace DoorKeys;
using ShellTest::Window;

namespace {
// The server's switches and its request log are both addressed by these route strings, so a fault
// set on one and a count taken from it speak of the same calls. The second keeps the placeholder
// in braces and so covers every visitor.
const QString kLookupRoute = QStringLiteral("apiExtern/events/visitors/checkinInfos");
const QString kCheckInOutRoute = QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut");
// Compared with the panel's message in full, so a change of wording, dash or quotation mark in the
// app has to be made here too.
const QString kNoConnection = QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft");
const QString kCheckInUnconfirmed = QStringLiteral("Verbindung unterbrochen – Check-in nicht bestätigt");
const QString kHeldScanNotice = QStringLiteral("Scan nicht verarbeitet – erst „Weiter Scannen“");

// Names the locale outright so that the expected text does not follow the machine's language: 1234
// becomes "1.234", with the German dot between thousands.
QString germanNumber(qint64 value)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(value);
}
} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of those with a
// _data() partner. Every case therefore gets its own server, window and sound recorder. Settings
// and server faults are put in place before openPage(), scans come after it.
class TestCheckInDoor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    void countsFollowCheckInAndCheckOut();
    void successPanelNamesTheGuest_data();
    void successPanelNamesTheGuest();
    void refusalOfAGuestInsideShowsTheTime();
    void checkedInSinceText_data();
    void checkedInSinceText();
    void eachOutcomeAsksForItsSound_data();
    void eachOutcomeAsksForItsSound();
    void soundsSettingIsStoredAndObeyed();
    void scanWhileAButtonHasTheFocusArrivesWhole();
    void idlePanelTellsWhetherTheScannerIsReady();
    void noConnectionPanelAndRetry_data();
    void noConnectionPanelAndRetry();
    void lostCheckInAnswerOffersDetailsAndRetry();
    void autoOpenedDialogLeavesTheKeyboardWithTheField();
    void escapeOrSpaceOnRedContinues_data();
    void escapeOrSpaceOnRedContinues();
    void scanDuringRedGivesANotice();
    void toggleModeRescanAfterFiveSeconds();
    void slowServerIsShown();
    void serverRefusesTicketsOfClosedOrForeignEvents_data();
    void serverRefusesTicketsOfClosedOrForeignEvents();

private:
    // Gives null when the window does not settle, which is why the callers wrap it in QVERIFY. It
    // also sets m_page, which field() and the panel checks rely on.
    CheckInAppPage *openPage();
    // Builds the main guest's ticket as the scanner would type it: "v-0000" becomes the server's
    // base address followed by "checkin/v-0000?type=main". The base address comes from the running
    // server, so this works only between init() and cleanup().
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    // Follows m_page without a check; call it only after openPage() has succeeded.
    QLineEdit *field() const { return inputField(m_page)->lineEdit(); }
    // The figure is the sum for the whole event, read through one visitor's record. Two guests of
    // the same event therefore give the same number. A record without the value gives 0.
    qint64 serverAppeared(const QString &visitorId) const
    {
        return m_server->server().visitor(visitorId).value(QStringLiteral("eventSumAppearedVisitor")).toInteger();
    }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<RecordingSoundOutput> m_sounds;
    // Not owned: the page belongs to m_window and is gone once that is reset.
    CheckInAppPage *m_page = nullptr;
    QList<PdfPrintRequest> m_prints;
    // Message and error flag of each notice; the tests look for the pair, so a notice with the
    // right words but the wrong flag does not count.
    QList<QPair<QString, bool>> m_notices;
    // Kept for cleanup(). Both the sender and this object outlive a single test, so a connection
    // left in place would record each later notice twice.
    QMetaObject::Connection m_noticeConnection;
    TestClock m_clock;
};

void TestCheckInDoor::init()
{
    // The reset comes before the server and the sign-in, which would otherwise be wiped with the
    // rest of the state; the sign-in in turn needs the server.
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_prints.clear();
    m_notices.clear();
    m_sounds = std::make_unique<RecordingSoundOutput>();
    // Requests for a print are collected here and no dialog opens, so no dialog can take the
    // keyboard during a test. The one test about the real dialog removes this handler again.
    PdfPrinter::setDialogHandlerForTests([this](const PdfPrintRequest &request) { m_prints << request; });
    WakeLock::setRecorderForTests([](bool) {});
    // The clock is installed by address and belongs to this object. cleanup() puts null in its
    // place, so no pointer to it stays behind.
    Clock::install(&m_clock);
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool isError) {
                                     m_notices.append({message, isError});
                                 });
}

void TestCheckInDoor::cleanup()
{
    // The window goes first, while the clock, the sound recorder and the server its page works
    // with still exist. After that m_page would dangle, hence the null.
    m_window.reset();
    m_page = nullptr;
    disconnect(m_noticeConnection);
    PdfPrinter::setDialogHandlerForTests({});
    WakeLock::setRecorderForTests({});
    Clock::install(nullptr);
    m_sounds.reset();
    m_server.reset();
}

CheckInAppPage *TestCheckInDoor::openPage()
{
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled())
        return nullptr;
    m_page = m_window->topPage<CheckInAppPage>();
    // The panels name the registration's event from the door's list; tests
    // whose server is gone go on without it.
    AppFixture::waitForDoorList();
    return m_page;
}

void TestCheckInDoor::countsFollowCheckInAndCheckOut()
{
    storeSettings(QStringLiteral("CheckinMode.checkInAndOut"));
    // Read before the scan, as the expected texts are counted from it. With 40 guests inside, the
    // panel must say 41 after the check-in and 40 after the check-out.
    const qint64 before = serverAppeared(SeedData::freshWithTwoEscorts);
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    // Nothing to show before the first scan.
    QVERIFY(defaultOverlay(m_page)->attendanceText().isEmpty());

    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    // One more, although this guest has two escorts: the ticket is of type main and checks in the
    // main guest alone.
    const QString in = QStringLiteral("Im Saal: %1 von 250").arg(germanNumber(before + 1));
    QCOMPARE(successOverlay(m_page)->content().attendance, in);
    // The number moved by itself is the server's new figure.
    QCOMPARE(serverAppeared(SeedData::freshWithTwoEscorts), before + 1);

    // Michael Becker is inside: toggle mode checks him out.
    scan(ticket(SeedData::checkedInWithEscort));
    // The green panel of the first scan may still be up, so waiting for a green panel would
    // succeed too early. The changed action name is what tells the second answer from the first.
    QTRY_COMPARE(successOverlay(m_page)->content().actionName, QStringLiteral("Ausgecheckt"));
    QCOMPARE(successOverlay(m_page)->content().attendance,
             QStringLiteral("Im Saal: %1 von 250").arg(germanNumber(before)));
    // He was already part of the starting figure, so one in and one out lead back to it. This is
    // read through his own record, which carries the same event's sum.
    QCOMPARE(serverAppeared(SeedData::checkedInWithEscort), before);
    QCOMPARE(m_server->server().requestsTo(kLookupRoute).size(), 2);

    // The idle panel shows it once a scan was made.
    m_page->reset();
    // The same getter was empty before the first scan; the reset clears the panel but keeps the
    // last known figure.
    QCOMPARE(defaultOverlay(m_page)->attendanceText(),
             QStringLiteral("Im Saal: %1 von 250").arg(germanNumber(before)));
}

void TestCheckInDoor::successPanelNamesTheGuest_data()
{
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("name");
    // v-1027: no name and no e-mail address, one escort without names.
    QTest::newRow("named") << SeedData::freshWithTwoEscorts << QStringLiteral("?type=main")
                           << QStringLiteral("Anna Schmidt");
    // Without a name the e-mail address stands in; only when that is missing as well does the
    // neutral wording of the next rows appear.
    QTest::newRow("e-mail address only") << SeedData::emailOnly << QStringLiteral("?type=main")
                                         << QStringLiteral("gast.ohne.namen@mail.example");
    QTest::newRow("main guest without name")
        << QStringLiteral("v-1027") << QStringLiteral("?type=main") << QStringLiteral("Gast ohne Name");
    // The escort number in the ticket counts from zero, so 0 means the one escort this
    // registration has.
    QTest::newRow("escort without name") << QStringLiteral("v-1027") << QStringLiteral("?type=escort&escort=0")
                                         << QStringLiteral("Gast ohne Name");
}

void TestCheckInDoor::successPanelNamesTheGuest()
{
    QFETCH(QString, visitorId);
    QFETCH(QString, query);
    QFETCH(QString, name);
    storeSettings(QStringLiteral("CheckinMode.checkIn"));
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    // Put together by hand because ticket() can only make main guest tickets, and one row needs an
    // escort's.
    scan(m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + query);
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    // The title as drawn, and the history's line of the scan.
    auto *title = successOverlay(m_page)->findChild<QLabel *>(QStringLiteral("guestName"));
    QVERIFY(title);
    QCOMPARE(title->text(), name);
    QTRY_VERIFY(title->isVisible());
    // Only one scan was made, so row 0 is that scan. Panel and history must agree on the name,
    // including the wording used for a missing one.
    QCOMPARE(m_page->history()->at(0).guestName, name);
}

void TestCheckInDoor::refusalOfAGuestInsideShowsTheTime()
{
    // No mode is stored here, so the one left by the reset applies, in which a guest who is
    // already inside is refused and not checked out.
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(SeedData::checkedInWithEscort));
    QTRY_VERIFY(showsFailureOverlay(m_page));
    const qint64 since = m_server->server()
                             .visitor(SeedData::checkedInWithEscort)
                             .value(QStringLiteral("mainGuestCheckinDate"))
                             .toInteger();
    QVERIFY(since > 0);
    // The time first, then the registration's event, as on every panel.
    QCOMPARE(failureOverlay(m_page)->detail(),
             DoorPanelContent::checkedInSinceText(since, QDateTime::currentDateTime())
                 + QStringLiteral("\nJahresempfang der Handelskammer Köln"));
    // The comparison above takes its expected text from the same helper the app may use, so it
    // could not notice an empty or changed wording. This fixed word does.
    QVERIFY(failureOverlay(m_page)->detail().startsWith(QStringLiteral("Eingecheckt")));

    // A refusal for a guest who is not inside adds nothing.
    m_page->reset();
    scan(ticket(QStringLiteral("v-0000")));
    // Waiting for the second lookup makes sure that the panel read next belongs to this scan and
    // not to the refusal before it.
    QTRY_COMPARE(m_server->server().requestsTo(kLookupRoute).size(), 2);
    QTRY_VERIFY(failureOverlay(m_page)->message().contains(QStringLiteral("Keinen gültiger Gast gefunden")));
    QVERIFY(failureOverlay(m_page)->detail().isEmpty());
}

void TestCheckInDoor::checkedInSinceText_data()
{
    QTest::addColumn<QDateTime>("checkedIn");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    // Both times are fixed, so the rows give the same result on any day the tests run.
    const QDateTime evening(QDate(2026, 12, 15), QTime(19, 42));
    // An hour later it is 20:42 on the same day, so the time is enough. In the next row a day has
    // passed, and the date is added.
    QTest::newRow("today") << evening << evening.addSecs(3600) << "Eingecheckt um 19:42";
    QTest::newRow("yesterday") << evening << evening.addDays(1) << "Eingecheckt am 15.12.2026 um 19:42";
}

void TestCheckInDoor::checkedInSinceText()
{
    QFETCH(QDateTime, checkedIn);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    // The check-in goes in as milliseconds since the epoch, as the server sends it, and must come
    // back as the same local time of day.
    QCOMPARE(DoorPanelContent::checkedInSinceText(checkedIn.toMSecsSinceEpoch(), now), text);
}

void TestCheckInDoor::eachOutcomeAsksForItsSound_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<ScanSound>("sound");
    QTest::newRow("check-in") << "CheckinMode.checkIn" << SeedData::freshWithTwoEscorts << ScanSound::CheckIn;
    QTest::newRow("check-out") << "CheckinMode.checkOut" << SeedData::checkedInWithEscort << ScanSound::CheckOut;
    // The same guest as in the row above. Being inside already, he can be checked out but not in,
    // so only the mode makes this a failure.
    QTest::newRow("failure") << "CheckinMode.checkIn" << SeedData::checkedInWithEscort << ScanSound::Failure;
}

void TestCheckInDoor::eachOutcomeAsksForItsSound()
{
    QFETCH(QString, mode);
    QFETCH(QString, visitorId);
    QFETCH(ScanSound, sound);
    storeSettings(mode);
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(visitorId));
    // The rows end on different panels, so either one ends the wait.
    QTRY_VERIFY(showsSuccessOverlay(m_page) || showsFailureOverlay(m_page));
    // Comparing the whole list also catches a sound played twice or a second, different one.
    QCOMPARE(m_sounds->played, QList<ScanSound> {sound});
}

void TestCheckInDoor::soundsSettingIsStoredAndObeyed()
{
    storeSettings(QStringLiteral("CheckinMode.checkIn"));
    SettingsPage settings;
    QTRY_COMPARE(settings.selects().size(), 5);
    auto *sound = settings.findChild<CustomSelect *>(QStringLiteral("soundSelect"));
    QVERIFY(sound);
    QCOMPARE(settings.selectedSound(), QStringLiteral("on"));
    // A person picks "Aus" from the dropdown.
    QComboBox *combo = sound->comboBox();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    // Where the key does not move the selection, it is moved by hand. Qt sends activated() only
    // for a person's choice, not for setCurrentIndex(), so the signal has to be sent as well or
    // the choice might never be stored.
    if (combo->currentIndex() != 1) {
        combo->setCurrentIndex(1);
        emit combo->activated(1);
    }
    // Stored as the number 0. A key that is missing altogether gives an empty optional and does
    // not pass.
    QTRY_COMPARE(PreferencesStore::instance().getInt(QStringLiteral("scanner_sound")), std::optional<qint64>(0));
    // The three modes are stored under their own keys, unchanged.
    QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("scanner_checkin_mode")),
             std::optional<QString>(QStringLiteral("CheckinMode.checkIn")));

    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    scan(ticket(QStringLiteral("v-0000")));
    QTRY_VERIFY(showsFailureOverlay(m_page));
    // One success and one failure have gone by, so the setting has silenced both kinds.
    QVERIFY(m_sounds->played.isEmpty());
}

void TestCheckInDoor::scanWhileAButtonHasTheFocusArrivesWhole()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    // A button takes focus but no text, so the ticket's first keys arrive at a widget that has no
    // use for them.
    auto *button = new QPushButton(QStringLiteral("Knopf"), m_page);
    button->setFocusPolicy(Qt::StrongFocus);
    button->show();
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());

    const QString text = ticket(SeedData::freshWithTwoEscorts);
    scan(text);
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    const QList<RecordedRequest> lookups = m_server->server().requestsTo(kLookupRoute);
    QCOMPARE(lookups.size(), 1);
    // The full comparison matters: a page that moved the focus but lost the key that caused it
    // would look up a ticket without its first character.
    QCOMPARE(scannedText(lookups.first()), text);
}

void TestCheckInDoor::idlePanelTellsWhetherTheScannerIsReady()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    ScannerOverlayDefault *idle = defaultOverlay(m_page);
    QTRY_COMPARE(idle->statusText(), QStringLiteral("Scanner bereit"));

    // Another text input takes the keys: the scanner would type there.
    auto *other = new QLineEdit(m_page);
    other->show();
    other->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(idle->statusText(), QStringLiteral("Zum Scannen hier tippen"));

    auto *status = idle->findChild<QAbstractButton *>(QStringLiteral("scannerStatus"));
    QVERIFY(status);
    // Clicking the status line is the way back: it takes the keyboard from the other input and
    // returns it to the scan field.
    QTest::mouseClick(status, Qt::LeftButton);
    QTRY_VERIFY(field()->hasFocus());
    QTRY_COMPARE(idle->statusText(), QStringLiteral("Scanner bereit"));
}

void TestCheckInDoor::noConnectionPanelAndRetry_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("server switched off") << "off";
    QTest::newRow("connection dropped") << "drop";
    QTest::newRow("503") << "503";
}

void TestCheckInDoor::noConnectionPanelAndRetry()
{
    QFETCH(QString, fault);
    DemoServer &server = m_server->server();
    if (fault == QLatin1String("off")) {
        // Nobody listens on the server's port any more.
        QVERIFY(server.setReachable(false));
    } else if (fault == QLatin1String("drop")) {
        server.dropConnection(kLookupRoute);
    } else {
        // The body is HTML, as a proxy in front of a server might send, so the page must report a
        // missing connection and not trip over an answer it cannot read.
        server.forceResponse(kLookupRoute, 503, "<html><body>Service Unavailable</body></html>", "text/html");
    }
    // The fault is in place before the page opens; with the server off, openPage() still has to
    // hand over a usable page.
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString text = ticket(SeedData::freshWithTwoEscorts);
    scan(text);

    QTRY_VERIFY(showsFailureOverlay(m_page));
    ScannerOverlayFailure *panel = failureOverlay(m_page);
    QCOMPARE(panel->message(), kNoConnection);
    // Grey, not red: the ticket was not refused, it was never checked. For the same reason there
    // is no guest whose details could be offered.
    QCOMPARE(panel->color(), AppTheme::color(AppTheme::kDarkGrey));
    QVERIFY(panel->showsRetryButton());
    QVERIFY(!panel->showsGuestDetailsButton());
    QCOMPARE(m_sounds->played, QList<ScanSound> {ScanSound::Failure});

    // The server is back: the retry is no double read.
    QVERIFY(server.setReachable(true));
    // Each row undoes every kind of fault, whichever it had set. Emptying the request log lets the
    // counts below cover the retry alone.
    server.clearSwitches();
    server.clearRequests();
    QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    QCOMPARE(server.requestsTo(kLookupRoute).size(), 1);
    QCOMPARE(scannedText(server.requestsTo(kLookupRoute).first()), text);
    QCOMPARE(server.requestsTo(kCheckInOutRoute).size(), 1);
    // The retry sends the same text a second time within moments, which from the scanner would be
    // turned away with this notice.
    QVERIFY(!m_notices.contains({QStringLiteral("Ticket bereits eingescannt"), false}));
}

void TestCheckInDoor::lostCheckInAnswerOffersDetailsAndRetry()
{
    DemoServer &server = m_server->server();
    // Unlike a dropped connection, the request is carried out here and only the answer is lost, so
    // the server and the door disagree about the guest.
    server.dropAnswer(kCheckInOutRoute);
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(SeedData::freshWithTwoEscorts));

    QTRY_VERIFY(showsFailureOverlay(m_page));
    ScannerOverlayFailure *panel = failureOverlay(m_page);
    QCOMPARE(panel->message(), kCheckInUnconfirmed);
    QCOMPARE(panel->color(), AppTheme::color(AppTheme::kDarkGrey));
    QVERIFY(panel->showsRetryButton());
    // The lookup had succeeded before the check-in was sent, so the guest is known and the details
    // can be offered, unlike when the lookup itself fails.
    QVERIFY(panel->showsGuestDetailsButton());
    // The check-in was stored all the same.
    QVERIFY(server.visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool());

    // The retry reads the registration first: the check-in is there, so
    // nothing is sent again and the panel turns green, saying so.
    server.clearSwitches();
    server.clearRequests();
    QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(showsSuccessOverlay(m_page));
    QCOMPARE(server.requestsTo(kCheckInOutRoute).size(), 0);
    // The registration is read by another route than the ticket lookup, so both counts stay at
    // zero.
    QCOMPARE(server.requestsTo(kLookupRoute).size(), 0);
    QCOMPARE(successOverlay(m_page)->content().actionName, QStringLiteral("Eingecheckt – bestätigt"));
    QCOMPARE(successOverlay(m_page)->content().guestName, QStringLiteral("Anna Schmidt"));
    // The retry settles the entry of the first scan and adds none, so the history shows one guest
    // once.
    QCOMPARE(m_page->history()->rowCount(), 1);
    QCOMPARE(m_page->history()->at(0).outcome, ScanHistoryEntry::Outcome::CheckedIn);
}

void TestCheckInDoor::autoOpenedDialogLeavesTheKeyboardWithTheField()
{
    storeSettings(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.explicitGuest"),
                  QStringLiteral("PrintMode.AutoOpenPrintDialog"));
    // This takes out the handler set by init(); it has to happen before the scan, as the dialog
    // opens by itself on success.
    PdfPrinter::setDialogHandlerForTests({}); // the real dialog
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(m_page));

    QPrintDialog *dialog = nullptr;
    // The assignment inside the condition is meant: the search runs again until a visible dialog
    // turns up, and the pointer is then kept. The cast null in the lambda gives both returns one
    // type, without which it would not compile.
    QTRY_VERIFY((dialog = qobject_cast<QPrintDialog *>([] {
                     for (QWidget *top : QApplication::topLevelWidgets()) {
                         if (qobject_cast<QPrintDialog *>(top) && top->isVisible())
                             return top;
                     }
                     return static_cast<QWidget *>(nullptr);
                 }())));
    // A modal dialog would block input to the main window, and the next ticket could not reach the
    // field.
    QVERIFY(!dialog->isModal());
    QTRY_VERIFY(field()->hasFocus());

    // The next guest's ticket reaches the field whole, and the dialog
    // prints nothing by it.
    const QString next = ticket(SeedData::withNote);
    scan(next);
    QTRY_COMPARE(m_server->server().requestsTo(kLookupRoute).size(), 2);
    QCOMPARE(scannedText(m_server->server().requestsTo(kLookupRoute).last()), next);
    QTRY_COMPARE(successOverlay(m_page)->content().guestName, QStringLiteral("Jürgen Öztürk"));
    // One dialog at a time: the next guest's badge waits behind it, and the
    // dialog says so.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Namensschild – Anna Schmidt"));
    auto *waiting = dialog->findChild<QLabel *>(QStringLiteral("printWaiting"));
    QVERIFY(waiting);
    QTRY_COMPARE(waiting->text(), QStringLiteral("Danach: 1 weiteres Namensschild"));
    QCOMPARE(visiblePrintDialogs().size(), 1);
    dialog->reject();
    // Closing the first dialog, even by cancelling, brings up the waiting one. The new title below
    // shows that the one visible dialog is not the old one.
    QTRY_COMPARE(visiblePrintDialogs().size(), 1);
    QPrintDialog *following = visiblePrintDialogs().first();
    QCOMPARE(following->windowTitle(), QStringLiteral("Namensschild – Jürgen Öztürk"));
    QTRY_VERIFY(field()->hasFocus());
    following->reject();
    QTRY_VERIFY(visiblePrintDialogs().isEmpty());
}

void TestCheckInDoor::escapeOrSpaceOnRedContinues_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestCheckInDoor::escapeOrSpaceOnRedContinues()
{
    QFETCH(int, key);
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString text = ticket(QStringLiteral("v-0000"));
    scan(text);
    QTRY_VERIFY(showsFailureOverlay(m_page));
    // The key must not be sent before the red panel has taken the focus from the field, or a space
    // would be typed into the field.
    QTRY_VERIFY(!field()->hasFocus());

    // Without a widget Qt sends the key to whatever has the focus, as a real keyboard would. The
    // cast is needed to choose between the overloads for widgets and windows.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key(key));
    QTRY_VERIFY(showsDefaultOverlay(m_page));
    QVERIFY(!showsFailureOverlay(m_page));
    QTRY_VERIFY(field()->hasFocus());
    // Space must act as an answer to the panel and leave no character behind, or it would stand in
    // front of the next ticket.
    QVERIFY(field()->text().isEmpty());
    QVERIFY(m_page->lastScannerInput().isEmpty());
}

void TestCheckInDoor::scanDuringRedGivesANotice()
{
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString failed = ticket(QStringLiteral("v-0000"));
    scan(failed);
    QTRY_VERIFY(showsFailureOverlay(m_page));
    // With the field out of focus, the next scan arrives while the failure still waits for an
    // answer, which is the case under test.
    QTRY_VERIFY(!field()->hasFocus());
    QCOMPARE(m_sounds->played, QList<ScanSound> {ScanSound::Failure});

    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(m_notices.contains({kHeldScanNotice, true}));
    // The second failure sound matters as much as the notice: whoever scans may be looking at the
    // guest and not at the screen.
    QCOMPARE(m_sounds->played, (QList<ScanSound> {ScanSound::Failure, ScanSound::Failure}));
    // Not processed, and the failure stays to be acknowledged.
    QCOMPARE(m_server->server().requestsTo(kLookupRoute).size(), 1);
    QVERIFY(showsFailureOverlay(m_page));
    // The field never keeps an old ticket that the next scan would join.
    QVERIFY(field()->text().isEmpty());
}

void TestCheckInDoor::toggleModeRescanAfterFiveSeconds()
{
    storeSettings(QStringLiteral("CheckinMode.checkInAndOut"));
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const QString text = ticket(SeedData::freshWithTwoEscorts);
    scan(text);
    QTRY_COMPARE(successOverlay(m_page)->content().actionName, QStringLiteral("Eingecheckt"));
    QTRY_VERIFY(field()->hasFocus());

    // A double read: refused as before.
    m_clock.advance(4000);
    // Four seconds after the accepted scan the same ticket still counts as a double read, and it
    // is refused without asking the server: the lookup count stays at 1.
    scan(text);
    QTRY_VERIFY(m_notices.contains({QStringLiteral("Ticket bereits eingescannt"), false}));
    QCOMPARE(m_server->server().requestsTo(kLookupRoute).size(), 1);
    QTRY_VERIFY(field()->hasFocus());

    // The guest goes out again.
    m_clock.advance(1500);
    // Now 4000 + 1500 = 5500 ms have passed since the accepted scan, but only 1500 ms since the
    // refused one. The scan goes through, so a refused read does not start the waiting time anew.
    scan(text);
    QTRY_COMPARE(m_server->server().requestsTo(kLookupRoute).size(), 2);
    QTRY_COMPARE(successOverlay(m_page)->content().actionName, QStringLiteral("Ausgecheckt"));
    // The server may note a check-out by taking back the check-in or by setting a mark of its own;
    // either will do here.
    QVERIFY(
        !m_server->server().visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool()
        || m_server->server()
               .visitor(SeedData::freshWithTwoEscorts)
               .value(QStringLiteral("mainGuestCheckedOut"))
               .toBool());
}

void TestCheckInDoor::slowServerIsShown()
{
    // The answer comes 1500 ms after the door begins to call the server slow, which leaves time to
    // see the waiting state before the green panel replaces it.
    m_server->server().setDelay(kLookupRoute, DoorSession::kSlowServerMs + 1500);
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    ScannerOverlayDefault *idle = defaultOverlay(m_page);
    QVERIFY(!idle->isWaiting());
    scan(ticket(SeedData::freshWithTwoEscorts));
    // At once: the ticket is being checked.
    QVERIFY(showsDefaultOverlay(m_page));
    // Compared without waiting, since the title must change with the scan itself. The waiting sign
    // below comes only after the slow limit has passed.
    QCOMPARE(idle->titleText(), QStringLiteral("Prüfe Ticket …"));
    QTRY_VERIFY(idle->isWaiting());
    QCOMPARE(idle->statusText(), QStringLiteral("Warte auf Server …"));
    auto *spinner = idle->findChild<QWidget *>(QStringLiteral("waitingIndicator"));
    // Asks for visibility relative to the panel, so the result does not hang on the windows around
    // it.
    QVERIFY(spinner && spinner->isVisibleTo(idle));
    // The delay uses up much of the usual five seconds of a waiting check, so this one gets ten.
    QTRY_VERIFY_WITH_TIMEOUT(showsSuccessOverlay(m_page), 10000);
    QVERIFY(!idle->isWaiting());
}

void TestCheckInDoor::serverRefusesTicketsOfClosedOrForeignEvents_data()
{
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<QString>("message");
    // Of no current event of this account: the door asks first.
    QTest::addColumn<bool>("asked");
    QTest::newRow("cancelled event") << "v-7001"
                                     << "wurde abgesagt." << true;
    // Not asked first: this refusal comes straight after the scan, while the other two rows need
    // the operator's consent before the server has its say.
    QTest::newRow("event over") << "v-3003"
                                << "ist bereits beendet." << false;
    QTest::newRow("another agency's event") << "v-9003"
                                            << "gehört zu einer Veranstaltung eines anderen Veranstalters." << true;
}

void TestCheckInDoor::serverRefusesTicketsOfClosedOrForeignEvents()
{
    QFETCH(QString, visitorId);
    QFETCH(QString, message);
    QFETCH(bool, asked);
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(visitorId));
    QTRY_VERIFY(showsFailureOverlay(m_page));
    if (asked) {
        QCOMPARE(failureOverlay(m_page)->message(),
                 QStringLiteral("Event unbekannt – nicht in der Gästeliste – trotzdem einchecken?"));
        // Until the operator agrees, nothing may be sent that could check the guest in.
        QCOMPARE(m_server->server().requestsTo(kCheckInOutRoute).size(), 0);
        QTest::mouseClick(failureOverlay(m_page)->admitButton(), Qt::LeftButton);
        QTRY_VERIFY(failureOverlay(m_page)->message().endsWith(message));
    }
    // Reached by both paths, with the actual message printed on failure. Only the end is compared,
    // because the text in front of it is not part of the row.
    QVERIFY2(failureOverlay(m_page)->message().endsWith(message), qPrintable(failureOverlay(m_page)->message()));
    QCOMPARE(failureOverlay(m_page)->color(), AppTheme::color(AppTheme::kRed));
    // The refusal must hold on the server too, even after the operator has chosen to admit the
    // guest.
    QVERIFY(!m_server->server().visitor(visitorId).value(QStringLiteral("mainGuestCheckedIn")).toBool());
}

VANTORA_TEST_MAIN(TestCheckInDoor)
#include "tst_check_in_door.moc"
