// The check-in screen as a view of the door session, in the real window
// against the stand-in server, driven by real keys: the shift survives every
// way the screen is rebuilt, a scan in flight completes exactly once, a new
// ticket never leaves the earlier green up, an answer never touches text
// being typed, the field never glues an old ticket to the next, scans typed
// on other screens reach the door, and Escape and Space do what hands expect.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "door_keys.h"
#include "door_screen.h"
#include "locator.h"
#include "modules/custom_button.h"
#include "modules/custom_navbar.h"
#include "modules/custom_select.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/guest_details_page.h"
#include "pages/login_page.h"
#include "pages/search_page.h"
#include "pages/settings_page.h"
#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "platform/wake_lock.h"
#include "route_names.h"
#include "server_fixture.h"
#include "services/auth_token_service.h"
#include "services/door_session.h"
#include "services/navigation_service.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "states/scan_history_model.h"
#include "states/search_model.h"
#include "test_main.h"
#include "us_scanner_keys.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace DoorScreen;
using namespace DoorKeys;
using namespace CheckInRequests;
using ShellTest::Window;

// init() gives each test its own server with a signed-in user, and the test then opens the window
// itself, so it can change modes, delays or stored data first. The door session comes from the
// locator and not from the window, which is why a shift can outlive a screen and why cleanup() has
// to wait for it.
class TestDoorScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ShellTest::installTheme();
        // The two handlers ignore what they are given, so wake-lock changes and print requests end
        // here and no print dialog holds up the run.
        WakeLock::setRecorderForTests([](bool) {});
        PdfPrinter::setDialogHandlerForTests([](const PdfPrintRequest &) {});
    }
    void init();
    void cleanup();

    void shiftSurvivesTheScreen_data();
    void shiftSurvivesTheScreen();
    void newTicketShowsThatItIsBeingChecked();
    void undoAnswerLeavesATicketBeingTypedWhole();
    void nextScanAfterTheDetailsIsOnlyTheNewText();
    void scanTypedOnTheDetailsScreenReachesTheDoor();
    void scanTypedIntoTheSearchFieldReachesTheDoor();
    void ticketGluedToTheSearchTextReachesTheDoor_data();
    void ticketGluedToTheSearchTextReachesTheDoor();
    void scanTypedWhileTheHistoryIsOpenShowsItsPanel();
    void scanTypedWhileADropdownIsOpenClosesItAndReachesTheDoor_data();
    void scanTypedWhileADropdownIsOpenClosesItAndReachesTheDoor();
    void escapeClosesTheHistoryAndLeavesTheDetails();
    void escapeOrSpacePutTheGreenAway_data();
    void escapeOrSpacePutTheGreenAway();
    void expiredSignInLeadsToLoginAndKeepsTheShift();
    void firstSignInTakesNoScanUntilItIsStored();

private:
    // Returns a bool because QVERIFY leaves with a bare return and so cannot be used in a function
    // with a result. Callers wrap the call in QVERIFY instead.
    bool openDoor();
    // The check-in screen on top, after any rebuild.
    CheckInAppPage *door() const { return m_window->topPage<CheckInAppPage>(); }
    // Looked up again on each call, as a rebuilt screen has a new page with a new field. The
    // check-in screen has to be on top.
    QLineEdit *field() const { return inputField(door())->lineEdit(); }
    // Builds the text of a ticket's QR code. For a visitor "v-1" it is the server's base address
    // followed by "checkin/v-1?type=main", so the base address has to end in a slash.
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    void leaveAndComeBack(const QString &way);

    // Declared before the window and therefore destroyed after it, which keeps the server up for
    // as long as the window may talk to it.
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

// The order matters: first the reset, then the server and the sign-in, then the modes. The window
// is not opened here, so a test can still store other modes before the screen is built.
void TestDoorScreens::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
    // The search model is shared through the locator, and
    // ticketGluedToTheSearchTextReachesTheDoor() leaves a name in it.
    locate<SearchModel>().setSearchText(QString());
}

// Also runs after a failed test, so it must cope with a test that stopped halfway.
void TestDoorScreens::cleanup()
{
    // A test that fails while the credential store is held never reaches its own release. The held
    // jobs must not reach into the next test.
    SecretStore::releaseHeldJobsForTests();
    m_window.reset();
    // Scans belong to the session and go on after the window is gone. The server stays up until
    // the last one is answered and is taken down only then.
    QTRY_COMPARE(locate<DoorSession>().scansInFlight(), 0);
    m_server.reset();
}

bool TestDoorScreens::openDoor()
{
    m_window = std::make_unique<Window>();
    // The conditions build on each other from left to right: a stack, no transition, the check-in
    // screen on top. field() below reads through door(), so door() must not be null by then.
    if (!m_window->waitForStack() || !m_window->waitForSettled() || !door())
        return false;
    // Scans are typed to whatever has the focus, so the door counts as open only when its input
    // field has it.
    return QTest::qWaitFor([this] { return field()->hasFocus(); }, 5000);
}

// Leaves the check-in screen in one of three ways and returns when a settled one is on top again.
// The text picks the way; whatever is not one of the first two goes through the search.
void TestDoorScreens::leaveAndComeBack(const QString &way)
{
    if (way == QLatin1String("settings back button")) {
        QTest::mouseClick(defaultOverlay(door())->findChild<QAbstractButton *>(QStringLiteral("settingsButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(m_window->topPage<SettingsPage>() != nullptr);
        QVERIFY(m_window->waitForSettled());
        // The settings page is closed by its own button, which brings the check-in screen back.
        QTest::mouseClick(named<QAbstractButton>(m_window->topPage<SettingsPage>(), "closeButton"), Qt::LeftButton);
    } else if (way == QLatin1String("CHECKIN tab")) {
        // A tap on the tab of the screen already shown. No other page comes between, yet the
        // caller expects a new page afterwards.
        QTest::mouseClick(m_window->topNavbar()->itemButton(CustomNavbar::CheckinIndex), Qt::LeftButton);
    } else {
        QTest::mouseClick(m_window->topNavbar()->itemButton(CustomNavbar::SearchIndex), Qt::LeftButton);
        QTRY_VERIFY(m_window->topPage<SearchPage>() != nullptr);
        QVERIFY(m_window->waitForSettled());
        // The navigation bar is asked for again, because the search page is on top by now.
        QTest::mouseClick(m_window->topNavbar()->itemButton(CustomNavbar::CheckinIndex), Qt::LeftButton);
    }
    QTRY_VERIFY(door() != nullptr);
    QVERIFY(m_window->waitForSettled());
}

void TestDoorScreens::shiftSurvivesTheScreen_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("settings back button") << QStringLiteral("settings back button");
    QTest::newRow("CHECKIN tab") << QStringLiteral("CHECKIN tab");
    // This value matches neither of the texts that leaveAndComeBack() compares, so it takes the
    // last branch there.
    QTest::newRow("search, then CHECKIN") << QStringLiteral("search then CHECKIN");
}

// Leaves the screen with a scan in flight and checks that the session, not the page, holds the
// shift: the answer, the history, the attendance count and the undo are all there on the rebuilt
// screen.
void TestDoorScreens::shiftSurvivesTheScreen()
{
    QFETCH(QString, way);
    DemoServer &server = m_server->server();
    QVERIFY(openDoor());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(door()));
    const QString count = door()->attendanceText();
    QVERIFY(count.startsWith(QStringLiteral("Im Saal: ")));

    // The next ticket is still with the server when staff leave the screen.
    server.setDelay(checkInOutRoute, 800);
    scan(ticket(SeedData::noBadgeVisitor));
    QTRY_COMPARE(server.requestsTo(checkInOutRoute).size(), 1);
    // Kept only to compare with the new page. It is not read through, as the old page may be
    // deleted by then.
    const CheckInAppPage *before = door();
    leaveAndComeBack(way);
    QVERIFY(door() != before);

    // The scan in flight completes once and shows on the rebuilt screen.
    QTRY_VERIFY_WITH_TIMEOUT(showsSuccessOverlay(door()), 5000);
    QCOMPARE(door()->currentResult()->visitorId, SeedData::noBadgeVisitor);
    // A second request for the same ticket would come a little later. Without this pause the count
    // below could be right only because it was taken too early.
    QTest::qWait(300);
    // Two requests for two tickets: the rebuilt screen has not sent the second one again.
    QCOMPARE(server.requestsTo(checkInOutRoute).size(), 2);
    QCOMPARE(door()->history()->rowCount(), 2);
    // The newest entry is at index 0, so the first ticket has moved to 1.
    QCOMPARE(door()->history()->at(1).visitorId, SeedData::freshWithTwoEscorts);
    QVERIFY(!door()->attendanceText().isEmpty());
    QCOMPARE(defaultOverlay(door())->attendanceText(), door()->attendanceText());

    // Undo is still there, on the panel of the scan it belongs to.
    QVERIFY(undoButton(door())->isVisible());
    QTest::mouseClick(undoButton(door()), Qt::LeftButton);
    // The entry stays in the history and is only marked as undone.
    QTRY_VERIFY(door()->history()->at(0).undone);
    QTRY_VERIFY(showsDefaultOverlay(door()));
}

void TestDoorScreens::newTicketShowsThatItIsBeingChecked()
{
    QVERIFY(openDoor());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(door()));
    // Slows the lookup down after the first ticket is through, so that the state between scan and
    // answer lasts long enough to be looked at.
    m_server->server().setDelay(lookupRoute, 2200);

    // The two checks that follow do not wait: the green has to be gone by the time scan() returns.
    scan(ticket(SeedData::checkedOut));
    // At once, not after the answer: the green of Anna Schmidt is gone.
    QVERIFY(!showsSuccessOverlay(door()));
    QVERIFY(showsDefaultOverlay(door()));
    QCOMPARE(defaultOverlay(door())->titleText(), QStringLiteral("Prüfe Ticket …"));
    // The waiting sign may come a little later than the title, but it has to be there within 2000
    // ms, before the answer held back by 2200.
    QTRY_VERIFY_WITH_TIMEOUT(defaultOverlay(door())->isWaiting(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(showsSuccessOverlay(door()), 5000);
    QCOMPARE(successOverlay(door())->content().guestName, QStringLiteral("Sabine Wagner"));
    // The default overlay still exists behind the success panel, and its title must not be left on
    // the checking text.
    QCOMPARE(defaultOverlay(door())->titleText(), QStringLiteral("Bitte QR-Code scannen"));
}

void TestDoorScreens::undoAnswerLeavesATicketBeingTypedWhole()
{
    DemoServer &server = m_server->server();
    QVERIFY(openDoor());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(door()));

    // The undo's answer comes while the scanner is in the middle of a ticket.
    server.setDelay(checkInOutRoute, 300);
    QTest::mouseClick(undoButton(door()), Qt::LeftButton);
    // typeKeys() sends to the widget with the focus, so the field has to have it back after the
    // click on the undo button.
    QTRY_VERIFY(field()->hasFocus());
    const QString next = ticket(SeedData::checkedOut);
    // Splits the ticket in two: of 61 characters, the first 30 are typed before the undo's answer
    // and the other 31 after it.
    const qsizetype half = next.size() / 2;
    typeKeys(next.left(half));
    QTRY_VERIFY(door()->history()->at(0).undone);
    // The answer has arrived by now, and the half-typed ticket must be neither cleared nor
    // changed.
    QCOMPARE(field()->text(), next.left(half));
    typeKeys(next.mid(half));
    // Without a widget, QTest sends the key to whatever has the keyboard focus. The cast picks the
    // QWidget overload, as a bare nullptr would fit the QWindow one as well.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);

    // One lookup for each of the two tickets. The undo goes to the other route and adds none here.
    QTRY_COMPARE(server.requestsTo(lookupRoute).size(), 2);
    QCOMPARE(scannedText(server.requestsTo(lookupRoute).last()), next);
}

void TestDoorScreens::nextScanAfterTheDetailsIsOnlyTheNewText()
{
    // Replaces the modes stored in init(), and does so before the window is built. With escorts to
    // be picked by hand, a guest with two of them leads to the details page and not to the green
    // panel.
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.manualSelection"));
    DemoServer &server = m_server->server();
    QVERIFY(openDoor());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(m_window->topPage<GuestDetailsPage>() != nullptr);
    QVERIFY(m_window->waitForSettled());

    locate<NavigationService>().navigateBack();
    QTRY_VERIFY(door() != nullptr);
    QVERIFY(m_window->waitForSettled());
    // Free, empty and with the keys.
    QVERIFY(!door()->isInputHeld());
    QVERIFY(field()->text().isEmpty());
    QTRY_VERIFY(field()->hasFocus());

    const QString next = ticket(SeedData::checkedOut);
    scan(next);
    QTRY_COMPARE(server.requestsTo(lookupRoute).size(), 2);
    // The server has to receive exactly the new ticket, with nothing of the first one in front of
    // it.
    QCOMPARE(scannedText(server.requestsTo(lookupRoute).last()), next);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    // Nothing of earlier tickets stays behind, not even in the field's undo
    // history (over a shift it would hold every character scanned).
    QVERIFY(field()->text().isEmpty());
    // QLineEdit drops its undo history on setText(), while text removed by editing could still be
    // brought back.
    QVERIFY(!field()->isUndoAvailable());
}

// A scan typed while another page is on top has to bring the check-in screen back by itself,
// without a key of it acting on that page.
void TestDoorScreens::scanTypedOnTheDetailsScreenReachesTheDoor()
{
    DemoServer &server = m_server->server();
    QVERIFY(openDoor());
    // The last check of the test looks at this visitor. It fails only if the guest is checked in
    // and not checked out, which is how a check-in by the focused button would leave the record.
    locate<NavigationService>().navigateToNamedRoute(RouteNames::details, SeedData::checkedOut);
    QTRY_VERIFY(m_window->topPage<GuestDetailsPage>() != nullptr);
    QVERIFY(m_window->waitForSettled());
    GuestDetailsPage *details = m_window->topPage<GuestDetailsPage>();
    // A button has the keys, no text input.
    named<CustomButton>(details, "checkInAllButton")->setFocus(Qt::TabFocusReason);
    // The button needs the focus for the test to mean anything, as the keys of the scan are sent
    // to the focused widget.
    QTRY_VERIFY(named<CustomButton>(details, "checkInAllButton")->hasFocus());

    const QString text = ticket(SeedData::freshWithTwoEscorts);
    scan(text);
    QTRY_VERIFY(door() != nullptr);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(door()->currentResult()->visitorId, SeedData::freshWithTwoEscorts);
    const QList<RecordedRequest> lookups = server.requestsTo(lookupRoute);
    // One scan, one lookup: the way through the other page must not send the ticket twice.
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(scannedText(lookups.first()), text);
    // The focused button was not pressed by the scan's keys.
    QVERIFY(!server.visitor(SeedData::checkedOut).value(QStringLiteral("mainGuestCheckedIn")).toBool()
            || server.visitor(SeedData::checkedOut).value(QStringLiteral("mainGuestCheckedOut")).toBool());
}

void TestDoorScreens::scanTypedIntoTheSearchFieldReachesTheDoor()
{
    QVERIFY(openDoor());
    locate<NavigationService>().navigateToNamedRoute(RouteNames::search);
    QTRY_VERIFY(m_window->topPage<SearchPage>() != nullptr);
    QVERIFY(m_window->waitForSettled());
    SearchPage *search = m_window->topPage<SearchPage>();
    // The search field has the keys as the screen opens.
    QTRY_VERIFY(named<SexyTextField>(search, "searchField")->lineEdit()->hasFocus());
    // The search screen may search by itself when it opens. Only requests after this count are
    // looked at below.
    const qsizetype searchesBefore =
        m_server->server().requestsTo(QStringLiteral("apiExtern/events/{event}/visitors/search")).size();

    const QString text = ticket(SeedData::freshWithTwoEscorts);
    scan(text);
    QTRY_VERIFY(door() != nullptr);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(door()->currentResult()->visitorId, SeedData::freshWithTwoEscorts);
    // The lookup has to carry the ticket whole, although its first characters were typed while the
    // search field had the focus.
    QCOMPARE(scannedText(m_server->server().requestsTo(lookupRoute).first()), text);
    // Not searched for.
    for (const RecordedRequest &request :
         m_server->server().requestsTo(QStringLiteral("apiExtern/events/{event}/visitors/search")).mid(searchesBefore))
        QVERIFY2(!request.body.contains("checkin"), request.body.constData());
}

void TestDoorScreens::ticketGluedToTheSearchTextReachesTheDoor_data()
{
    // Picks how the ticket is typed: through typeKeys() or through the helper for a scanner with
    // the US layout.
    QTest::addColumn<bool>("usLayout");
    QTest::newRow("ticket") << false;
    QTest::newRow("ticket from a scanner with the US layout") << true;
}

// The ticket is typed right behind a name that is already in the search field. Name and ticket
// have to be taken apart: the ticket goes to the door, and the name stays as the search text.
void TestDoorScreens::ticketGluedToTheSearchTextReachesTheDoor()
{
    QFETCH(bool, usLayout);
    // The field shows the last search again, and the scanner types after it.
    locate<SearchModel>().setSearchText(QStringLiteral("Schmidt"));
    QVERIFY(openDoor());
    locate<NavigationService>().navigateToNamedRoute(RouteNames::search);
    QTRY_VERIFY(m_window->topPage<SearchPage>() != nullptr);
    QVERIFY(m_window->waitForSettled());
    // The search page may be deleted when the check-in screen comes back, so the field is checked
    // for null before it is read again.
    QPointer<QLineEdit> searchField = named<SexyTextField>(m_window->topPage<SearchPage>(), "searchField")->lineEdit();
    QTRY_VERIFY(searchField->hasFocus());
    QCOMPARE(searchField->text(), QStringLiteral("Schmidt"));
    const qsizetype searchesBefore =
        m_server->server().requestsTo(QStringLiteral("apiExtern/events/{event}/visitors/search")).size();

    const QString text = ticket(SeedData::freshWithTwoEscorts);
    if (usLayout) {
        // The helper types the whole scan including its end, as no Return follows here. The other
        // branch sends Return itself, to look at the field before it.
        UsScannerKeys::scan(text);
    } else {
        typeKeys(text);
        // Up to Return, name and ticket stand in the field as one text. Only the end of the scan
        // separates them.
        QCOMPARE(searchField->text(), QStringLiteral("Schmidt") + text);
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    }
    // The field keeps what was there before the ticket.
    if (searchField)
        QCOMPARE(searchField->text(), QStringLiteral("Schmidt"));
    QTRY_VERIFY(door() != nullptr);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(door()->currentResult()->visitorId, SeedData::freshWithTwoEscorts);
    const QList<RecordedRequest> lookups = m_server->server().requestsTo(lookupRoute);
    QCOMPARE(lookups.size(), 1);
    // The lookup carries the ticket without the name in front of it.
    QCOMPARE(scannedText(lookups.first()), text);
    // Nothing was searched for but the name.
    for (const RecordedRequest &request :
         m_server->server().requestsTo(QStringLiteral("apiExtern/events/{event}/visitors/search")).mid(searchesBefore))
        QVERIFY2(!request.body.contains("checkin") && !request.body.contains("127.0.0.1"), request.body.constData());
    // The model has to hold the name alone, since the search page fills its field from it when it
    // is opened again below.
    QCOMPARE(locate<SearchModel>().searchText(), QStringLiteral("Schmidt"));

    // Back on the search screen, the name is there.
    QTest::mouseClick(m_window->topNavbar()->itemButton(CustomNavbar::SearchIndex), Qt::LeftButton);
    QTRY_VERIFY(m_window->topPage<SearchPage>() != nullptr);
    QCOMPARE(named<SexyTextField>(m_window->topPage<SearchPage>(), "searchField")->lineEdit()->text(),
             QStringLiteral("Schmidt"));
}

void TestDoorScreens::scanTypedWhileTheHistoryIsOpenShowsItsPanel()
{
    QVERIFY(openDoor());
    // The sheet lies over the check-in screen, and door() still finds the page while it is open.
    door()->openHistory();
    QTRY_VERIFY(door()->historySheet() != nullptr);
    QVERIFY(m_window->waitForSettled());

    const QString text = ticket(SeedData::freshWithTwoEscorts);
    scan(text);
    // Nobody closes the sheet. The scan has to do it, or the result would stay hidden behind the
    // history.
    QTRY_VERIFY(door()->historySheet() == nullptr);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(scannedText(m_server->server().requestsTo(lookupRoute).first()), text);
}

void TestDoorScreens::scanTypedWhileADropdownIsOpenClosesItAndReachesTheDoor_data()
{
    QTest::addColumn<QString>("route");
    // The position among the CustomSelects of the window as findChildren() lists them, counted
    // from 0, so 1 is the second one. A select added before it on that screen would shift the
    // number.
    QTest::addColumn<int>("dropdown");
    // "Für wen soll diese Aktion ausgeführt werden?"
    QTest::newRow("settings") << RouteNames::settings << 1;
    // The event of the search.
    QTest::newRow("search") << RouteNames::search << 0;
}

// An open dropdown takes the keys before the rest of the window does, so a scan could pick an
// entry with its letters and its Return. The scan has to close the list, choose nothing and reach
// the door.
void TestDoorScreens::scanTypedWhileADropdownIsOpenClosesItAndReachesTheDoor()
{
    QFETCH(QString, route);
    QFETCH(int, dropdown);
    QVERIFY(openDoor());
    locate<NavigationService>().navigateToNamedRoute(route);
    QTRY_VERIFY(door() == nullptr);
    QVERIFY(m_window->waitForSettled());
    QList<CustomSelect *> selects;
    // The list is read again on each try, because the page may build its selects late. More
    // entries than the index are needed for at() to be in range: index 1 needs at least two.
    QTRY_VERIFY((selects = m_window->widget()->findChildren<CustomSelect *>()).size() > dropdown);
    QPointer<CustomSelect> select = selects.at(dropdown);
    QTRY_VERIFY(select->isVisible());
    // Value, shown text and stored setting are noted now and compared after the scan.
    const QString chosen = select->selectedValue();
    const QString shown = select->comboBox()->currentText();
    const QString storedEscortMode =
        PreferencesStore::instance().getString(QStringLiteral("scanner_escort_checkin_mode")).value_or(QString());
    // QComboBox sends activated even when the entry already chosen is picked again. That catches a
    // Return reaching the list, which a comparison of the values alone would miss.
    QSignalSpy choices(select->comboBox(), &QComboBox::activated);
    // Staff open the dropdown with a click; its list has the keys.
    QTest::mouseClick(select->comboBox(), Qt::LeftButton);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);

    const QString text = ticket(SeedData::freshWithTwoEscorts);
    scan(text);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QTRY_VERIFY(door() != nullptr);
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(door()->currentResult()->visitorId, SeedData::freshWithTwoEscorts);
    const QList<RecordedRequest> lookups = m_server->server().requestsTo(lookupRoute);
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(scannedText(lookups.first()), text);
    // The scan chose nothing in the dropdown.
    QCOMPARE(choices.size(), 0);
    QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("scanner_escort_checkin_mode")).value_or(QString()),
             storedEscortMode);
    // (The screen may be gone by now.)
    if (select) {
        QCOMPARE(select->selectedValue(), chosen);
        QCOMPARE(select->comboBox()->currentText(), shown);
    }
}

// Escape closes what is on top and no more: first the history sheet, with the check-in screen
// still there, then the details page.
void TestDoorScreens::escapeClosesTheHistoryAndLeavesTheDetails()
{
    QVERIFY(openDoor());
    door()->openHistory();
    QTRY_VERIFY(door()->historySheet() != nullptr);
    QVERIFY(m_window->waitForSettled());
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
    QTRY_VERIFY(door()->historySheet() == nullptr);

    locate<NavigationService>().navigateToNamedRoute(RouteNames::details, SeedData::checkedOut);
    QTRY_VERIFY(m_window->topPage<GuestDetailsPage>() != nullptr);
    QVERIFY(m_window->waitForSettled());
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
    QTRY_VERIFY(door() != nullptr);
}

void TestDoorScreens::escapeOrSpacePutTheGreenAway_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// Both keys put the success panel away without touching the shift.
void TestDoorScreens::escapeOrSpacePutTheGreenAway()
{
    QFETCH(int, key);
    QVERIFY(openDoor());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(door()));
    // The key goes to the input field, which would normally take a Space as text.
    QTRY_VERIFY(field()->hasFocus());
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key(key));
    QTRY_VERIFY(showsDefaultOverlay(door()));
    QVERIFY(!showsSuccessOverlay(door()));
    // The Space must not stay in the field, where it would end up in front of the next ticket.
    QVERIFY(field()->text().isEmpty());
    // Putting the panel away is no undo, so the entry stays.
    QCOMPARE(door()->history()->rowCount(), 1);
}

// Follows a sign-in that ends in the middle of a shift: the refused ticket, the way to the login
// screen, and the return to the same history and attendance count.
void TestDoorScreens::expiredSignInLeadsToLoginAndKeepsTheShift()
{
    DemoServer &server = m_server->server();
    QVERIFY(openDoor());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(door()));
    const QString count = door()->attendanceText();

    // The server ended the session: the renewal is refused.
    server.expireAllTokens();
    server.revokeRefreshTokens();
    scan(ticket(SeedData::noBadgeVisitor));
    QTRY_VERIFY(showsFailureOverlay(door()) && failureOverlay(door())->showsSignInButton());
    const ScannerOverlayFailure *panel = failureOverlay(door());
    QCOMPARE(panel->message(), QStringLiteral("Anmeldung abgelaufen – bitte neu anmelden"));
    // A retry would fail again without a sign-in, so the panel has to offer neither this nor the
    // details.
    QVERIFY(!panel->showsRetryButton());
    QVERIFY(!panel->showsGuestDetailsButton());
    // The input stays held while the panel is up, so that no further tickets are taken without a
    // sign-in.
    QVERIFY(door()->isInputHeld());
    // isVisible() is also true for a button that is clipped or covered. The visible region has to
    // hold something for the click to reach it.
    QTRY_VERIFY(panel->signInButton()->isVisible() && !panel->signInButton()->visibleRegion().isEmpty());
    QTest::mouseClick(panel->signInButton(), Qt::LeftButton);

    // The login screen, with the address of the sign-in filled in.
    QTRY_VERIFY(m_window->topPage<LoginPage>() != nullptr);
    QVERIFY(m_window->waitForSettled());
    LoginPage *login = m_window->topPage<LoginPage>();
    QCOMPARE(named<SexyTextField>(login, "emailField")->text(), SeedCredentials::demoEmail);
    // With the e-mail filled in, the focus belongs in the password field, so typing can start
    // there at once.
    QTRY_VERIFY(named<SexyTextField>(login, "passwordField")->lineEdit()->hasFocus());
    typeKeys(SeedCredentials::demoPassword);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);

    // Back at the door: the shift goes on, the ticket goes through now.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->stack() && door() != nullptr && m_window->router()->loggedIn(), 5000);
    QVERIFY(m_window->waitForSettled());
    QTRY_VERIFY(showsDefaultOverlay(door()));
    // The first ticket and the refused one. The second sign-in has not started a new history.
    QCOMPARE(door()->history()->rowCount(), 2);
    QCOMPARE(door()->history()->at(0).outcome, ScanHistoryEntry::Outcome::SignInExpired);
    // The refused ticket has not changed the number of guests.
    QCOMPARE(door()->attendanceText(), count);
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(SeedData::noBadgeVisitor));
    QTRY_VERIFY(showsSuccessOverlay(door()));
    QCOMPARE(door()->currentResult()->visitorId, SeedData::noBadgeVisitor);
    // The ticket that now goes through gets an entry of its own, and the refused attempt stays
    // beside it.
    QCOMPARE(door()->history()->rowCount(), 3);
}

void TestDoorScreens::firstSignInTakesNoScanUntilItIsStored()
{
    DemoServer &server = m_server->server();
    // Removes the token that init() stored, so that the window starts with the login screen. This
    // is awaited to its end before the store is held.
    Async::waitFor(locate<AuthTokenService>().clearAuthToken());
    // The credential store asks the user, and nobody has answered yet.
    SecretStore::holdJobsForTests();
    // openDoor() does not fit here, as it expects the check-in screen right after the start.
    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack());
    QVERIFY(m_window->waitForSettled());
    LoginPage *login = m_window->topPage<LoginPage>();
    QVERIFY(login);
    QTRY_VERIFY(named<SexyTextField>(login, "emailField")->lineEdit()->hasFocus());
    typeKeys(SeedCredentials::demoEmail);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Tab);
    typeKeys(SeedCredentials::demoPassword);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);

    // The door opens although the sign-in is not stored yet. What it must not do in this state is
    // take a ticket.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->stack() && door() != nullptr, 5000);
    QVERIFY(m_window->waitForSettled());
    QVERIFY(door()->isWaitingForCredentialStore());
    QCOMPARE(defaultOverlay(door())->statusText(), QStringLiteral("Anmeldung wird gespeichert …"));

    // A ticket scanned now is not taken, and says so.
    QSignalSpy notices(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown);
    // Forgets what the start and the sign-in have sent, so that the counts below are about the
    // scans alone.
    server.clearRequests();
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(!notices.isEmpty()
                && notices.last().first().toString()
                    == QStringLiteral("Scan nicht verarbeitet – Anmeldung wird gespeichert …"));
    // Nothing of the ticket reached the server (the door's list may load).
    QVERIFY(server.requestsTo(lookupRoute).isEmpty());
    QVERIFY(server.requestsTo(checkInOutRoute).isEmpty());
    // The refused ticket must not stay in the field, or the next scan would be typed behind it.
    QCOMPARE(field()->text(), QString());
    QCOMPARE(door()->history()->rowCount(), 0);

    // Once the store is done, the door is ready again.
    SecretStore::releaseHeldJobsForTests();
    // The status changes only after the released jobs have run, hence the wait.
    QTRY_COMPARE(defaultOverlay(door())->statusText(), QStringLiteral("Scanner bereit"));
    QVERIFY(!door()->isWaitingForCredentialStore());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(door()));
    // Only the second scan was looked up. The refused one was dropped and not kept to be sent
    // later.
    QCOMPARE(server.requestsTo(lookupRoute).size(), 1);
}

VANTORA_TEST_MAIN(TestDoorScreens)
#include "tst_door_screens.moc"
