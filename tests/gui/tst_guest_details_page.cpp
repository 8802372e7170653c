// The guest details screen in the real window against the stand-in server,
// driven with real clicks: rows, selection, the four check-in actions and
// their lock, the notes, a failed load and its retry, automatic badge
// printing and the print choices.

#include "app_fixture.h"
#include "browser_recorder.h"
#include "check_in_requests.h"
#include "entities/failure.h"
#include "locator.h"
#include "log_tail.h"
#include "modules/admission_question_sheet.h"
#include "modules/app_theme.h"
#include "modules/bottom_sheet_route.h"
#include "modules/custom_button.h"
#include "modules/guest_list.h"
#include "modules/guest_list_row.h"
#include "modules/load_failure_view.h"
#include "modules/print_all_icon_button.h"
#include "modules/print_icon_button.h"
#include "modules/wrapping_label.h"
#include "named_widget.h"
#include "pages/guest_details_page.h"
#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "route_names.h"
#include "server_fixture.h"
#include "services/check_in_service.h"
#include "services/navigation_service.h"
#include "services/offline_settings.h"
#include "services/print_queue.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using ShellTest::Window;

// Test data columns and QFETCH hold their values by meta type, and the automatic printing test has
// a PrintDelivery column. The macro specialises a Qt template, so it has to stand outside the
// anonymous namespace below.
Q_DECLARE_METATYPE(PrintDelivery)

namespace {
// The routes are patterns with placeholders in braces. The tests use them in two ways: to look up
// recorded requests with requestsTo(), and to switch one route of the server to a forced answer, a
// delay or a dropped connection.
const QString kLookupByIdRoute = CheckInRequests::lookupByIdRoute;
const QString kCheckInOutRoute = CheckInRequests::checkInOutRoute;
const QString kBadgeRoute = QStringLiteral("badges/{file}");
const QString kTicketRoute = QStringLiteral("proxy/api/download/visitor/{visitor}/invitation");
const QString kNameTagRoute = QStringLiteral("proxy/api/labels/visitorLabel/{visitor}");

// Registrations of the seed made for this screen.
const QString kNameless = QStringLiteral("v-1027"); // no name, no e-mail; one escort without names
const QString kDelegation = QStringLiteral("v-1028"); // Henrike Vandersloot + 13 escorts in mixed states, note

// Fixes both scanner modes and varies only the print mode, so a test's outcome depends on that one
// value. The tests that use it call it before openDetails(), so the page starts with the mode
// already stored.
void storePrintMode(const QString &printMode)
{
    PreferencesStore::instance().setString(QStringLiteral("scanner_checkin_mode"),
                                           QStringLiteral("CheckinMode.checkIn"));
    PreferencesStore::instance().setString(QStringLiteral("scanner_escort_checkin_mode"),
                                           QStringLiteral("EscortCheckinMode.explicitGuest"));
    PreferencesStore::instance().setString(QStringLiteral("scanner_print_mode"), printMode);
}

// Adds the question mark only when there is a query: a main guest's ticket ends in "?type=main",
// while a print of the whole registration ends with the bare path. The result is appended directly
// to the base URL and compared with the address in the log.
QString requestUrl(const RecordedRequest &request)
{
    return request.query.isEmpty() ? request.path : request.path + u'?' + request.query;
}
} // namespace

// Qt Test runs init() and cleanup() around every test and every data row, so server, window and
// records are new each time. A test opens the page with openDetails(), clicks, and then compares
// what the server received, what m_notices and m_dialogs recorded, and what the page shows. A slot
// ending in _data supplies the rows for the test of the same name.
class TestGuestDetailsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, not per data row, so the theme stays installed across all
    // of them.
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    void rowsShowEachGuest_data();
    void rowsShowEachGuest();
    void titleBarLeavesAndOpensTheBrowser();
    void selectionColoursAndTheGreyButton();
    void mixedSelectionChecksInOnlyTheNewGuest();
    void checkOutAllChecksOutThePresent();
    void checkInAllWithNobodyLeftIsRefused();
    void actionWithoutAnAnswerIsNotConfirmed_data();
    void actionWithoutAnAnswerIsNotConfirmed();
    void failedLoadShowsItsStateUntilAReloadSucceeds_data();
    void failedLoadShowsItsStateUntilAReloadSucceeds();
    void failedReloadKeepsTheRowsBelowItsState();
    void doublePressSendsOnce_data();
    void doublePressSendsOnce();
    void notesAndTheirIcon_data();
    void notesAndTheirIcon();
    void autoPrintFollowsPrintModeAndLabelPath_data();
    void autoPrintFollowsPrintModeAndLabelPath();
    void printChoicesBuildTheirAddress_data();
    void printChoicesBuildTheirAddress();
    void sheetClosesWhenThePrintFails();
    void dismissingTheSheetPrintsNothing();
    void choiceRunsBeforeTheSheetCloses();
    void rowPrintButtonSurvivesAReload();
    void onlyTheLatestLoadIsShown();
    void outsideTextIsPlain();
    void checkInAsksAsTheDoorDoes_data();
    void checkInAsksAsTheDoorDoes();

private:
    GuestDetailsPage *openDetails(const QString &visitorId);
    // Waits for the load that is under way to be applied.
    bool waitForLoad(QSignalSpy &spy, int count = 1);
    BottomSheetRoute *openSheet(RoundPrintButton *button);
    CustomButton *choice(BottomSheetRoute *sheet, const QString &name) const;
    // One string per check-in or check-out request: the registration, then who goes in and who
    // goes out. "m" is the main guest and a number is an escort's position counted from 0, so "
    // in:m,0,1 out:" checks in the main guest and the first two escorts and checks nobody out.
    QStringList sentCheckInOuts() const { return CheckInRequests::sentCheckInOuts(m_server->server()); }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    // Borrowed from the window's route stack, not owned. It is valid only while m_window lives, so
    // cleanup() clears it right after the window is gone.
    GuestDetailsPage *m_page = nullptr;
    // Print requests that reached the dialog handler installed in init(). A badge sent directly to
    // the stored printer does not show up here.
    QList<PdfPrintRequest> m_dialogs;
    // Notices in the order they were shown, each with its text and whether it was an error.
    QList<QPair<QString, bool>> m_notices;
    std::unique_ptr<BrowserRecorder> m_browser;
    // The receiver of this connection is the test object, which outlives a single test. Without
    // the disconnect in cleanup(), every init() would add one more connection and a single notice
    // would be recorded several times, which would break the exact counts below.
    QMetaObject::Connection m_noticeConnection;
};

// Gives empty bytes while the file cannot be opened. The direct print test polls with it, so a PDF
// that is not written yet means another try and not an abort.
static QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Prepares everything except the window. That is left to openDetails(), so a test can first store
// preferences, change a registration or make the server fail, and the very first load already
// meets those conditions.
void TestGuestDetailsPage::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_dialogs.clear();
    m_notices.clear();
    // Print requests meant for a dialog are recorded instead, so no real dialog stops the test
    // run. The handler captures this object and therefore has to be taken out again in cleanup().
    PdfPrinter::setDialogHandlerForTests([this](const PdfPrintRequest &request) { m_dialogs << request; });
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool isError) {
                                     m_notices.append({message, isError});
                                 });
    m_browser = std::make_unique<BrowserRecorder>();
}

// Qt Test calls this after a failed test too, so it must cope with a window that was never
// created. The window goes first: the page is then torn down while the server, the browser
// recorder and the print handler it may still use exist.
void TestGuestDetailsPage::cleanup()
{
    m_window.reset();
    m_page = nullptr;
    disconnect(m_noticeConnection);
    m_browser.reset();
    // An empty function removes the handler that init() set.
    PdfPrinter::setDialogHandlerForTests({});
    m_server.reset();
}

// Starts a new window, lets it come to rest and navigates to the details with the registration's
// id as argument. Null means that one of the waits ran out, which is why callers wrap the call in
// QVERIFY. A failed load also counts as ended, so the page is returned then too, and a test that
// needs rows has to look at loadFailed() or at the rows.
GuestDetailsPage *TestGuestDetailsPage::openDetails(const QString &visitorId)
{
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled())
        return nullptr;
    locate<NavigationService>().navigateToNamedRoute(RouteNames::details, visitorId);
    if (!QTest::qWaitFor([this] { return m_window->topPage<GuestDetailsPage>() != nullptr; }, 5000)
        || !m_window->waitForSettled())
        return nullptr;
    m_page = m_window->topPage<GuestDetailsPage>();
    // The first load has ended once the list or the error text shows.
    if (!QTest::qWaitFor([this] { return !m_page->guestList().isEmpty() || m_page->loadFailed(); }, 5000))
        return nullptr;
    return m_page;
}

// The count is the total since the spy was created, not the number of further loads: a test that
// has already waited for one load passes 2 for the next. The spy must exist before the click that
// causes the load, or the signal can be missed.
bool TestGuestDetailsPage::waitForLoad(QSignalSpy &spy, int count)
{
    return QTest::qWaitFor([&] { return spy.size() >= count; }, 5000);
}

// Clicks the print button and waits for the sheet's movement to end, so that later clicks meet the
// choices at their final place. The cast gives null when something other than a bottom sheet is on
// top.
BottomSheetRoute *TestGuestDetailsPage::openSheet(RoundPrintButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    if (!m_window->waitForSettled())
        return nullptr;
    return qobject_cast<BottomSheetRoute *>(m_window->top());
}

// Searches by object name inside the given sheet's view only. The result is null without a sheet
// or without a button of that name, so callers verify the sheet first.
CustomButton *TestGuestDetailsPage::choice(BottomSheetRoute *sheet, const QString &name) const
{
    return sheet ? sheet->view()->findChild<CustomButton *>(name) : nullptr;
}

// Row 0 is the main guest and the escorts follow, so an escort's position is its row minus one.
// The number after "Checkin:" counts check-ins and not presence: Dirk Neumann has left again, is
// shown red as "Ausgecheckt" and still has 1.
void TestGuestDetailsPage::rowsShowEachGuest_data()
{
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QRgb>("stateColour");
    QTest::addColumn<QString>("detail");

    QTest::newRow("no escorts, one row") << SeedData::checkedOut << 1 << 0 << "Sabine Wagner"
                                         << "Ausgecheckt" << AppTheme::kRed << " // Checkin: 1 // Hauptgast";
    QTest::newRow("never in") << SeedData::freshWithTwoEscorts << 3 << 0 << "Anna Schmidt"
                              << "Angemeldet" << AppTheme::kRed << " // Checkin: 0 // Hauptgast";
    QTest::newRow("escort in") << SeedData::vipWithFourEscorts << 5 << 1 << "Ursula Hoffmann"
                               << "Eingecheckt" << AppTheme::kGreen << " // Checkin: 1 // Begleitung";
    QTest::newRow("escort in and out again") << SeedData::vipWithFourEscorts << 5 << 2 << "Dirk Neumann"
                                             << "Ausgecheckt" << AppTheme::kRed << " // Checkin: 1 // Begleitung";
    // Main guest and escort get the same substitute text when no name is stored; only the last
    // part of the detail line tells them apart.
    QTest::newRow("main guest without name") << kNameless << 2 << 0 << "Gast ohne Name"
                                             << "Angemeldet" << AppTheme::kRed << " // Checkin: 0 // Hauptgast";
    QTest::newRow("escort without name") << kNameless << 2 << 1 << "Gast ohne Name"
                                         << "Angemeldet" << AppTheme::kRed << " // Checkin: 0 // Begleitung";
    // One main guest and 13 escorts make 14 rows, so the last one has index 13. It shows that a
    // long list is built to its end.
    QTest::newRow("many escorts, last") << kDelegation << 14 << 13 << "Ludger Hemmersbach"
                                        << "Angemeldet" << AppTheme::kRed << " // Checkin: 0 // Begleitung";
}

void TestGuestDetailsPage::rowsShowEachGuest()
{
    QFETCH(QString, visitorId);
    QFETCH(int, rowCount);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, state);
    QFETCH(QRgb, stateColour);
    QFETCH(QString, detail);

    QVERIFY(openDetails(visitorId));
    QVERIFY(!m_page->loadFailed());
    QCOMPARE(m_page->list()->rowCount(), rowCount);
    GuestListRow *shown = m_page->list()->row(row);
    QCOMPARE(shown->nameLabel()->text(), name);
    QCOMPARE(shown->stateLabel()->text(), state);
    QCOMPARE(shown->stateLabel()->palette().color(QPalette::WindowText), AppTheme::color(stateColour));
    QCOMPARE(shown->detailLabel()->text(), detail);
    // Opening the page selects nobody. Pale grey is the name's colour while a row is not selected;
    // the selection test below checks the change to the other grey.
    QVERIFY(!shown->checkBox()->isChecked());
    QCOMPARE(shown->nameLabel()->palette().color(QPalette::WindowText), AppTheme::color(AppTheme::kPaleGrey));
    // The bottom bar is always there.
    QVERIFY(named<CustomButton>(m_page, "checkInAllButton")->isVisible());
    QVERIFY(named<CustomButton>(m_page, "checkOutAllButton")->isVisible());
    QVERIFY(m_page->printAllButton()->isVisible());
}

void TestGuestDetailsPage::titleBarLeavesAndOpensTheBrowser()
{
    QVERIFY(openDetails(SeedData::freshWithTwoEscorts));
    // The recorder catches the address in place of a real browser. The base URL already ends in a
    // slash, so "checkin/" and the id are simply appended.
    auto *more = m_page->findChild<QWidget *>(QStringLiteral("more_vertAction"));
    QVERIFY(more);
    QTest::mouseClick(more, Qt::LeftButton);
    QTRY_COMPARE(m_browser->opened.size(), 1);
    QCOMPARE(m_browser->opened.first().toString(),
             m_server->baseUrl() + QStringLiteral("checkin/") + SeedData::freshWithTwoEscorts);
    // Opening the browser must not navigate inside the app: the details stay on top until the back
    // button returns to the check-in screen.
    QCOMPARE(m_window->stack()->routeNames().last(), RouteNames::details);

    auto *back = m_page->findChild<QWidget *>(QStringLiteral("backButton"));
    QVERIFY(back);
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(m_window->stack()->routeNames().last(), RouteNames::checkIn);
}

// A selection button has its colour only if the selection contains somebody it can act on. Both
// guests chosen here are present, so the check-out button turns red while the check-in button
// stays grey.
void TestGuestDetailsPage::selectionColoursAndTheGreyButton()
{
    QVERIFY(openDetails(SeedData::vipWithFourEscorts));
    const QColor grey = AppTheme::color(AppTheme::kDisabledGrey);
    QCOMPARE(named<CustomButton>(m_page, "checkOutSelectionButton")->color(), grey);
    QCOMPARE(named<CustomButton>(m_page, "checkInSelectionButton")->color(), grey);

    // The main guest and the first escort are in.
    QTest::mouseClick(m_page->list()->row(0)->checkBox(), Qt::LeftButton);
    // This click goes to the name and not to the box, because a press on the row's text has to
    // select the guest as well.
    QTest::mouseClick(m_page->list()->row(1)->nameLabel(), Qt::LeftButton);
    QVERIFY(m_page->guestList()[0].selected);
    QVERIFY(m_page->guestList()[1].selected);
    QCOMPARE(m_page->list()->row(1)->nameLabel()->palette().color(QPalette::WindowText),
             AppTheme::color(AppTheme::kGrey));
    QVERIFY(m_page->canCheckOutSelection());
    QVERIFY(!m_page->canCheckInSelection());
    QCOMPARE(named<CustomButton>(m_page, "checkOutSelectionButton")->color(), AppTheme::color(AppTheme::kRed));
    QCOMPARE(named<CustomButton>(m_page, "checkInSelectionButton")->color(), grey);

    // The grey button takes the press and sends nothing.
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    QTest::mouseClick(named<CustomButton>(m_page, "checkInSelectionButton"), Qt::LeftButton);
    // Something that must not happen cannot be polled for. The fixed wait gives a wrongly sent
    // request or a notice time to appear before the checks.
    QTest::qWait(200);
    QVERIFY(sentCheckInOuts().isEmpty());
    QVERIFY(loads.isEmpty());
    QVERIFY(m_notices.isEmpty());

    // Unticking again: grey once more.
    QTest::mouseClick(m_page->list()->row(0)->checkBox(), Qt::LeftButton);
    QTest::mouseClick(m_page->list()->row(1)->checkBox(), Qt::LeftButton);
    QVERIFY(!m_page->canCheckOutSelection());
    QCOMPARE(named<CustomButton>(m_page, "checkOutSelectionButton")->color(), grey);
    QCOMPARE(m_page->list()->row(1)->nameLabel()->palette().color(QPalette::WindowText),
             AppTheme::color(AppTheme::kPaleGrey));

    // The red one sends the selected present guests out.
    QTest::mouseClick(m_page->list()->row(1)->checkBox(), Qt::LeftButton);
    QTest::mouseClick(named<CustomButton>(m_page, "checkOutSelectionButton"), Qt::LeftButton);
    QVERIFY(waitForLoad(loads));
    // Row 1 is the escort at position 0. The main guest was unticked before, so "m" must not
    // appear although he is present.
    QCOMPARE(sentCheckInOuts(), QStringList {SeedData::vipWithFourEscorts + QStringLiteral(" in: out:0")});
    QCOMPARE(m_page->list()->row(1)->stateLabel()->text(), QStringLiteral("Ausgecheckt"));
}

// With one present and one new guest selected, both buttons are active at once and each acts on
// its own part of the selection. Checking in must leave out the main guest, who is already in, and
// send only the escort at position 2.
void TestGuestDetailsPage::mixedSelectionChecksInOnlyTheNewGuest()
{
    QVERIFY(openDetails(SeedData::vipWithFourEscorts));
    // Main guest in; third escort (row 3, position 2) never in.
    QTest::mouseClick(m_page->list()->row(0)->checkBox(), Qt::LeftButton);
    QTest::mouseClick(m_page->list()->row(3)->checkBox(), Qt::LeftButton);
    QVERIFY(m_page->canCheckInSelection());
    QVERIFY(m_page->canCheckOutSelection());
    QCOMPARE(named<CustomButton>(m_page, "checkInSelectionButton")->color(), AppTheme::color(AppTheme::kGreen));
    QCOMPARE(named<CustomButton>(m_page, "checkOutSelectionButton")->color(), AppTheme::color(AppTheme::kRed));

    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    QTest::mouseClick(named<CustomButton>(m_page, "checkInSelectionButton"), Qt::LeftButton);
    QVERIFY(waitForLoad(loads));
    QCOMPARE(sentCheckInOuts(), QStringList {SeedData::vipWithFourEscorts + QStringLiteral(" in:2 out:")});

    // The reload replaced the list: state updated, selections and flags gone.
    QCOMPARE(m_page->list()->row(3)->stateLabel()->text(), QStringLiteral("Eingecheckt"));
    QCOMPARE(m_page->list()->row(0)->stateLabel()->text(), QStringLiteral("Eingecheckt"));
    // The selection is kept in the list elements and shown by the check boxes, so both are checked
    // after the reload. Otherwise a box could look empty while its guest is still counted as
    // selected.
    for (const GuestListElement &element : m_page->guestList())
        QVERIFY(!element.selected);
    QVERIFY(!m_page->list()->row(0)->checkBox()->isChecked());
    QVERIFY(!m_page->canCheckInSelection());
    QVERIFY(!m_page->canCheckOutSelection());
    QCOMPARE(named<CustomButton>(m_page, "checkInSelectionButton")->color(), AppTheme::color(AppTheme::kDisabledGrey));
    QVERIFY(m_notices.isEmpty());
}

// Of the five persons only the main guest and the first escort are present. "Alle Auschecken" must
// therefore send "m,0" and leave out those who have left already or never came.
void TestGuestDetailsPage::checkOutAllChecksOutThePresent()
{
    QVERIFY(openDetails(SeedData::vipWithFourEscorts));
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    QTest::mouseClick(named<CustomButton>(m_page, "checkOutAllButton"), Qt::LeftButton);
    QVERIFY(waitForLoad(loads));
    QCOMPARE(sentCheckInOuts(), QStringList {SeedData::vipWithFourEscorts + QStringLiteral(" in: out:m,0")});
    QCOMPARE(m_page->list()->row(0)->stateLabel()->text(), QStringLiteral("Ausgecheckt"));
}

// Everybody is in already, so the service refuses before a request goes out. The page still reads
// the registration again, which the one additional lookup shows.
void TestGuestDetailsPage::checkInAllWithNobodyLeftIsRefused()
{
    QVERIFY(openDetails(SeedData::checkedInWithEscort));
    // Opening the page has already caused a lookup, so the test compares with the count at this
    // point and not with zero.
    const int lookups = int(m_server->server().requestsTo(kLookupByIdRoute).size());
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    QTest::mouseClick(named<CustomButton>(m_page, "checkInAllButton"), Qt::LeftButton);

    QTRY_COMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.first().first,
             QStringLiteral("Exception: ") + CheckInService::alreadyCheckedMessage(true, false));
    QVERIFY(m_notices.first().second);
    QVERIFY(waitForLoad(loads));
    QCOMPARE(m_server->server().requestsTo(kLookupByIdRoute).size(), lookups + 1);
    QVERIFY(sentCheckInOuts().isEmpty());
}

// In both rows the app gets no usable answer, but the server's state differs: the 502 page takes
// the place of the handling, while the dropped answer comes after the check-in was stored. The
// notice must claim neither success nor failure.
void TestGuestDetailsPage::actionWithoutAnAnswerIsNotConfirmed_data()
{
    QTest::addColumn<bool>("stored"); // whether the server handled the check-in before the answer got lost
    QTest::addColumn<QString>("notice");
    QTest::newRow("a proxy's 502 page") << false
                                        << QStringLiteral("Nicht bestätigt – Server nicht erreichbar (Status 502)");
    QTest::newRow("answer lost after storing")
        << true << QStringLiteral("Nicht bestätigt – Keine Verbindung zum Server (Verbindung abgebrochen)");
}

void TestGuestDetailsPage::actionWithoutAnAnswerIsNotConfirmed()
{
    QFETCH(bool, stored);
    QFETCH(QString, notice);
    const QString checkInRoute = QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut");
    QVERIFY(openDetails(SeedData::freshWithTwoEscorts));
    // Only the check-in route is disturbed. The lookup keeps working, so the reload after the
    // notice can bring the server's real state.
    if (stored)
        m_server->server().dropAnswer(checkInRoute);
    else
        m_server->server().forceResponse(checkInRoute, 502, "<html><title>502 Bad Gateway</title></html>", "text/html");
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);

    QTest::mouseClick(named<CustomButton>(m_page, "checkInAllButton"), Qt::LeftButton);

    // No verdict either way: the notice says that the change is not
    // confirmed, and the registration read again shows what the server has.
    QTRY_COMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.first().first, notice);
    QVERIFY(waitForLoad(loads));
    // The first row is the main guest. He must be shown as checked in exactly when the server
    // stored the change: false after the 502 page, true after the lost answer.
    const QList<GuestListElement> rows = m_page->guestList();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first().checkedIn, stored);
}

void TestGuestDetailsPage::failedLoadShowsItsStateUntilAReloadSucceeds_data()
{
    QTest::addColumn<QString>("reload");

    QTest::newRow("Erneut versuchen") << "retry";
    // The service refuses the empty list; the page shows why and loads again.
    QTest::newRow("Alle Einchecken on the empty list") << "check in all";
}

// The failure is set before the page opens, so the very first load meets it and there are no older
// rows to show. openDetails() still returns the page, because loadFailed() ends its wait.
void TestGuestDetailsPage::failedLoadShowsItsStateUntilAReloadSucceeds()
{
    QFETCH(QString, reload);
    m_server->server().forceResponse(kLookupByIdRoute, 500, QByteArrayLiteral("{\"message\":\"kaputt\"}"));
    QVERIFY(openDetails(SeedData::freshWithTwoEscorts));
    QVERIFY(m_page->loadFailed());
    LoadFailureView *error = named<LoadFailureView>(m_page, "loadError");
    QCOMPARE(error->objectName(), QStringLiteral("loadError"));
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->heading(), QStringLiteral("Gast konnte nicht geladen werden"));
    QCOMPARE(error->reason(), QStringLiteral("Fehler auf dem Server (Status 500)"));
    QVERIFY(error->retryButton()->isVisible());
    QCOMPARE(error->retryButton()->text(), QStringLiteral("Erneut versuchen"));
    // Without rows the list and the selection button are hidden. The bottom bar stays usable, and
    // the second data row relies on that when it presses "Alle Einchecken".
    QVERIFY(!m_page->list()->isVisible());
    QVERIFY(!named<CustomButton>(m_page, "checkInSelectionButton")->isVisible());
    QVERIFY(m_notices.isEmpty()); // a load failure shows no notice

    // From here on the lookup is answered normally, so the next load brings the registration from
    // the seed.
    m_server->server().clearSwitches();
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    if (reload == QLatin1String("retry")) {
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    } else {
        // With no guests loaded there is nobody to check in. The press ends in an error notice,
        // and the reload that follows it is what repairs the page.
        QTest::mouseClick(named<CustomButton>(m_page, "checkInAllButton"), Qt::LeftButton);
        QTRY_COMPARE(m_notices.size(), 1);
        QVERIFY(m_notices.first().second);
        QCOMPARE(m_notices.first().first, EmptyGuestListFailure().displayText());
    }
    QVERIFY(waitForLoad(loads));
    QVERIFY(sentCheckInOuts().isEmpty());

    // The successful load clears the error; the rows are there.
    QVERIFY(!m_page->loadFailed());
    QVERIFY(!error->isVisible());
    QTRY_VERIFY(m_page->list()->isVisible());
    QCOMPARE(m_page->list()->rowCount(), 3);
    // The number of notices must not have grown with the reload: none after "Erneut versuchen",
    // and just the refusal after "Alle Einchecken".
    QCOMPARE(m_notices.size(), reload == QLatin1String("retry") ? 0 : 1);
}

void TestGuestDetailsPage::failedReloadKeepsTheRowsBelowItsState()
{
    QVERIFY(openDetails(SeedData::freshWithTwoEscorts));
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    // The check-in goes through; the reload after it finds no server.
    m_server->server().dropConnection(kLookupByIdRoute);
    QTest::mouseClick(named<CustomButton>(m_page, "checkInAllButton"), Qt::LeftButton);
    QVERIFY(waitForLoad(loads));
    QCOMPARE(sentCheckInOuts().size(), 1);
    LoadFailureView *error = named<LoadFailureView>(m_page, "loadError");
    QVERIFY(m_page->loadFailed());
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->reason(), QStringLiteral("Keine Verbindung zum Server (Verbindung abgebrochen)"));
    QVERIFY(m_page->list()->isVisible());
    QVERIFY(m_page->list()->y() > error->y());
    // The server already has the check-in, but the page could not read it. It keeps the rows of
    // the last successful load, so "Angemeldet" stays until the retry below succeeds.
    QCOMPARE(m_page->list()->row(0)->stateLabel()->text(), QStringLiteral("Angemeldet"));

    m_server->server().clearSwitches();
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    // loadEnded is emitted for a failed load too, so the spy already holds one signal. Waiting for
    // 1 would return at once, before the retry has finished.
    QVERIFY(waitForLoad(loads, 2));
    QVERIFY(!m_page->loadFailed());
    QVERIFY(!error->isVisible());
    QCOMPARE(m_page->list()->row(0)->stateLabel()->text(), QStringLiteral("Eingecheckt"));
}

// The last column is the one request expected for all presses together. For "Auswahl einchecken",
// row 3 is ticked, which is the escort at position 2, hence "in:2".
void TestGuestDetailsPage::doublePressSendsOnce_data()
{
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("selectRow"); // -1: none
    QTest::addColumn<QString>("sent");

    QTest::newRow("Alle Einchecken") << SeedData::freshWithTwoEscorts << "checkInAllButton" << -1
                                     << SeedData::freshWithTwoEscorts + QStringLiteral(" in:m,0,1 out:");
    QTest::newRow("Alle Auschecken") << SeedData::vipWithFourEscorts << "checkOutAllButton" << -1
                                     << SeedData::vipWithFourEscorts + QStringLiteral(" in: out:m,0");
    QTest::newRow("Auswahl einchecken") << SeedData::vipWithFourEscorts << "checkInSelectionButton" << 3
                                        << SeedData::vipWithFourEscorts + QStringLiteral(" in:2 out:");
}

void TestGuestDetailsPage::doublePressSendsOnce()
{
    QFETCH(QString, visitorId);
    QFETCH(QString, button);
    QFETCH(int, selectRow);
    QFETCH(QString, sent);
    DemoServer &server = m_server->server();
    QVERIFY(openDetails(visitorId));
    if (selectRow >= 0)
        QTest::mouseClick(m_page->list()->row(selectRow)->checkBox(), Qt::LeftButton);
    auto *pressed = m_page->findChild<CustomButton *>(button);
    QVERIFY(pressed);

    // The check-in and the reload after it take a while.
    server.setDelay(kCheckInOutRoute, 600);
    server.setDelay(kLookupByIdRoute, 600);
    const qsizetype lookups = server.requestsTo(kLookupByIdRoute).size();
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    // A test click is delivered straight to the button, so the second follows before any answer
    // can be handled. The lock therefore has to be set while the first press is being processed,
    // not when the request returns.
    QTest::mouseClick(pressed, Qt::LeftButton);
    QTest::mouseClick(pressed, Qt::LeftButton);
    QVERIFY(m_page->actionRunning());
    // The lock covers all four actions and not just the pressed one; otherwise a check-out could
    // overtake a check-in that is still running.
    for (CustomButton *action :
         {named<CustomButton>(m_page, "checkInAllButton"), named<CustomButton>(m_page, "checkOutAllButton"),
          named<CustomButton>(m_page, "checkInSelectionButton"),
          named<CustomButton>(m_page, "checkOutSelectionButton")})
        QVERIFY(!action->isEnabled());

    // Pressed again once the answer is in and the reload is on its way:
    // still nothing more is sent.
    QTRY_COMPARE(server.requestsTo(kLookupByIdRoute).size(), lookups + 1);
    QTest::mouseClick(pressed, Qt::LeftButton);
    QVERIFY(m_page->actionRunning());

    QVERIFY(waitForLoad(loads));
    // Three presses, one request. The end of the reload releases the lock, so the button can be
    // used again.
    QCOMPARE(sentCheckInOuts(), QStringList {sent});
    QVERIFY(!m_page->actionRunning());
    QVERIFY(pressed->isEnabled());
    QVERIFY(m_notices.isEmpty());
}

// A column without text means that its label must be hidden. The event's note is the same for the
// first two guests because it belongs to the event and not to the registration.
void TestGuestDetailsPage::notesAndTheirIcon_data()
{
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("eventNote");

    const QString fairNote = QStringLiteral("Garderobe im Foyer. VIP-Gäste bitte zur Lounge im 1. OG begleiten.");
    QTest::newRow("guest and event note")
        << SeedData::withNote << QStringLiteral("Rollstuhlfahrer – bitte den Aufzug am Seiteneingang zeigen.")
        << fairNote;
    QTest::newRow("event note only, no icon") << SeedData::freshWithTwoEscorts << QString() << fairNote;
    QTest::newRow("no notes") << SeedData::noBadgeVisitor << QString() << QString();
}

void TestGuestDetailsPage::notesAndTheirIcon()
{
    QFETCH(QString, visitorId);
    QFETCH(QString, note);
    QFETCH(QString, eventNote);

    QVERIFY(openDetails(visitorId));
    auto *icon = m_page->findChild<QLabel *>(QStringLiteral("noteIcon"));
    auto *noteLabel = m_page->findChild<WrappingLabel *>(QStringLiteral("internalNote"));
    auto *eventNoteLabel = m_page->findChild<WrappingLabel *>(QStringLiteral("eventInternalNote"));
    QVERIFY(icon && noteLabel && eventNoteLabel);
    // A widget counts as visible only if its parents are shown. Waiting for the list first makes
    // sure that a hidden note is hidden by itself and not because the page is still loading.
    QTRY_VERIFY(m_page->list()->isVisible());
    // The icon follows the guest's own note alone; an event note without a guest's note does not
    // bring it up.
    QCOMPARE(icon->isVisible(), !note.isEmpty());
    QCOMPARE(noteLabel->isVisible(), !note.isEmpty());
    QCOMPARE(eventNoteLabel->isVisible(), !eventNote.isEmpty());
    if (!note.isEmpty())
        QCOMPARE(noteLabel->text(), note);
    if (!eventNote.isEmpty())
        QCOMPARE(eventNoteLabel->text(), eventNote);
}

// The stored printer matters only for direct printing, where it decides between Direct and
// DialogBeside: in "auto, badge" one is stored and the dialog opens all the same. In rows that
// expect no print, the delivery column is not checked.
void TestGuestDetailsPage::autoPrintFollowsPrintModeAndLabelPath_data()
{
    QTest::addColumn<QString>("printMode");
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<bool>("printerChosen"); // a badge printer is stored (a PDF file here)
    QTest::addColumn<bool>("printed");
    QTest::addColumn<PrintDelivery>("delivery");

    const QString autoDialog = QStringLiteral("PrintMode.AutoOpenPrintDialog");
    const QString direct = QStringLiteral("PrintMode.DirectPrint");
    QTest::newRow("auto, badge") << autoDialog << SeedData::freshWithTwoEscorts << true << true
                                 << PrintDelivery::Dialog;
    QTest::newRow("auto, event without badges")
        << autoDialog << SeedData::noBadgeVisitor << false << false << PrintDelivery::Dialog;
    QTest::newRow("manual") << "PrintMode.Manual" << SeedData::freshWithTwoEscorts << true << false
                            << PrintDelivery::Dialog;
    // No dialog: the badge goes to the stored printer.
    QTest::newRow("direct, printer chosen")
        << direct << SeedData::freshWithTwoEscorts << true << true << PrintDelivery::Direct;
    // As at the door: the dialog, beside the window, until a printer is stored.
    QTest::newRow("direct, no printer chosen yet")
        << direct << SeedData::freshWithTwoEscorts << false << true << PrintDelivery::DialogBeside;
    QTest::newRow("direct, event without badges")
        << direct << SeedData::noBadgeVisitor << true << false << PrintDelivery::Direct;
}

void TestGuestDetailsPage::autoPrintFollowsPrintModeAndLabelPath()
{
    QFETCH(QString, printMode);
    QFETCH(QString, visitorId);
    QFETCH(bool, printerChosen);
    QFETCH(bool, printed);
    QFETCH(PrintDelivery, delivery);
    storePrintMode(printMode);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("badge.pdf"));
    if (printerChosen) {
        PrintSetup setup;
        // The stored badge printer writes to a PDF file in a temporary folder, so a direct print
        // needs no device and its pages can be counted afterwards.
        setup.outputFileName = file;
        setup.pageLayout = QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF());
        PrintQueue::storeBadgePrinter(setup);
    }
    QVERIFY(openDetails(visitorId));
    const LogTail tail;
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    QTest::mouseClick(named<CustomButton>(m_page, "checkInAllButton"), Qt::LeftButton);
    QVERIFY(waitForLoad(loads));
    QCOMPARE(sentCheckInOuts().size(), 1);

    if (printed && delivery == PrintDelivery::Direct) {
        // The badge of all three persons "Alle Einchecken" checked in.
        QTRY_COMPARE(PdfPrinter::pageCount(readFile(file)), 3);
        QVERIFY(m_dialogs.isEmpty());
    } else if (printed) {
        QTRY_COMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().delivery, delivery);
        QCOMPARE(m_dialogs.first().jobName, QStringLiteral("Namensschild – Anna Schmidt"));
        QVERIFY(m_dialogs.first().document.startsWith("%PDF"));
    }
    if (printed) {
        // The badges of all persons come as one document. It is fetched without the sign-in
        // header, unlike the documents behind the print buttons, which are requested with a bearer
        // token.
        const QList<RecordedRequest> badges = m_server->server().requestsTo(kBadgeRoute);
        QCOMPARE(badges.size(), 1);
        QVERIFY(badges.first().header("authorization").isEmpty());
        QTRY_VERIFY(tail.text().contains(QStringLiteral("GuestDetailsPage@printNameBadge(): ")));
        // The first section() keeps what follows the log marker and the second cuts it at the
        // line's end. What remains is the logged address, which has to end in the path the server
        // received.
        QVERIFY(tail.text()
                    .section(QStringLiteral("GuestDetailsPage@printNameBadge(): "), 1)
                    .section(u'\n', 0, 0)
                    .endsWith(badges.first().path));
    } else {
        // The decision is taken before the reload starts (settings and base
        // URL are read without waiting), so nothing can follow later.
        QVERIFY(m_dialogs.isEmpty());
        QVERIFY(m_server->server().requestsTo(kBadgeRoute).isEmpty());
    }
    // The successful check-in is logged whether or not a badge was printed.
    QTRY_VERIFY(tail.text().contains(QStringLiteral("GuestDetailsPage@onSuccess(): ")));
}

// A print of the whole registration has no query, the main guest has "type=main", and an escort
// adds his position. Row 4 is the fourth escort and so gives "escort=3". The last column is the
// name under which the page logs the address.
void TestGuestDetailsPage::printChoicesBuildTheirAddress_data()
{
    QTest::addColumn<int>("row"); // -1: the bottom bar's button
    QTest::addColumn<QString>("choiceName");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("handler");

    QTest::newRow("all name tags") << -1 << "printNameTagChoice" << kNameTagRoute << ""
                                   << "onPrintAllNameTagsPressed";
    QTest::newRow("all tickets") << -1 << "printTicketChoice" << kTicketRoute << ""
                                 << "onPrintFullTicketsPressed";
    QTest::newRow("main guest's name tag") << 0 << "printNameTagChoice" << kNameTagRoute << "type=main"
                                           << "onPrintNameTagPressed";
    QTest::newRow("main guest's ticket") << 0 << "printTicketChoice" << kTicketRoute << "type=main"
                                         << "onPrintIndividualTicketPressed";
    QTest::newRow("first escort's ticket") << 1 << "printTicketChoice" << kTicketRoute << "type=escort&escort=0"
                                           << "onPrintIndividualTicketPressed";
    QTest::newRow("fourth escort's name tag") << 4 << "printNameTagChoice" << kNameTagRoute << "type=escort&escort=3"
                                              << "onPrintNameTagPressed";
}

void TestGuestDetailsPage::printChoicesBuildTheirAddress()
{
    QFETCH(int, row);
    QFETCH(QString, choiceName);
    QFETCH(QString, route);
    QFETCH(QString, query);
    QFETCH(QString, handler);

    // "Direkt drucken" is for the badge after a check-in only: the print
    // buttons still offer their choices and open the dialog.
    storePrintMode(QStringLiteral("PrintMode.DirectPrint"));
    PrintSetup stored;
    stored.printerName = QStringLiteral("Empfang-Etiketten");
    stored.pageLayout = QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF());
    PrintQueue::storeBadgePrinter(stored);
    QVERIFY(openDetails(SeedData::vipWithFourEscorts));
    const LogTail tail;
    // The two buttons have different classes, and a conditional expression needs one common type.
    // The cast names the base class, to which the row's button then converts by itself.
    RoundPrintButton *button =
        row < 0 ? static_cast<RoundPrintButton *>(m_page->printAllButton()) : m_page->list()->row(row)->printButton();
    BottomSheetRoute *sheet = openSheet(button);
    QVERIFY(sheet);
    QCOMPARE(choice(sheet, "printNameTagChoice")->text(), QStringLiteral("Namenschild drucken"));
    QCOMPARE(choice(sheet, "printTicketChoice")->text(), QStringLiteral("Ticket drucken"));
    QTest::mouseClick(choice(sheet, choiceName), Qt::LeftButton);

    QTRY_COMPARE(m_server->server().requestsTo(route).size(), 1);
    const RecordedRequest request = m_server->server().requestsTo(route).first();
    QCOMPARE(request.query, query);
    QVERIFY(request.path.contains(SeedData::vipWithFourEscorts));
    QVERIFY(request.header("authorization").startsWith("Bearer "));
    QTRY_COMPARE(m_dialogs.size(), 1);
    // Direct printing is set and a printer is stored, and still the request must ask for the
    // dialog.
    QCOMPARE(m_dialogs.first().delivery, PrintDelivery::Dialog);
    QVERIFY(m_window->waitForSettled());
    QVERIFY(!qobject_cast<BottomSheetRoute *>(m_window->top()));
    // The logged address must be the requested one in full, query included, so the log can be
    // relied on when a print has to be traced.
    QTRY_VERIFY(tail.text().contains(QStringLiteral("GuestDetailsPage@") + handler + QStringLiteral("(): path: ")
                                     + m_server->baseUrl() + requestUrl(request)));
}

void TestGuestDetailsPage::sheetClosesWhenThePrintFails()
{
    QVERIFY(openDetails(SeedData::freshWithTwoEscorts));
    m_server->server().forceResponse(kTicketRoute, 404, QByteArrayLiteral("<!doctype html><p>Nicht gefunden</p>"),
                                     "text/html");
    BottomSheetRoute *sheet = openSheet(m_page->list()->row(2)->printButton());
    QVERIFY(sheet);
    // QPointer turns null once the route object is deleted. That makes the wait below possible,
    // where a plain pointer would be left dangling, and it proves that the sheet is gone and not
    // just hidden.
    QPointer<BottomSheetRoute> watched(sheet);
    QTest::mouseClick(choice(sheet, "printTicketChoice"), Qt::LeftButton);
    QTRY_VERIFY(!watched);
    QTRY_COMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.first().first, QStringLiteral("Kein Namenschild zum drucken verfügbar"));
    QVERIFY(m_dialogs.isEmpty());
    // Row 2 is the second escort, so "escort=1" shows that the right ticket was asked for and the
    // failure came from the server's answer.
    QCOMPARE(m_server->server().requestsTo(kTicketRoute).first().query, QStringLiteral("type=escort&escort=1"));
    // The notice stands above the page; no sheet is left between them.
    QCOMPARE(m_window->topPage<GuestDetailsPage>(), m_page);
    // The whole stack is searched, because a sheet left below the top route would not be noticed
    // by looking at the top page alone.
    for (Route *route : m_window->stack()->routes())
        QVERIFY(!qobject_cast<BottomSheetRoute *>(route));
}

void TestGuestDetailsPage::dismissingTheSheetPrintsNothing()
{
    QVERIFY(openDetails(SeedData::freshWithTwoEscorts));
    BottomSheetRoute *sheet = openSheet(m_page->printAllButton());
    QVERIFY(sheet);
    QPointer<BottomSheetRoute> watched(sheet);
    // A tap on the dimmed page above the panel.
    QTest::mouseClick(sheet->view(), Qt::LeftButton, {}, QPoint(sheet->view()->width() / 2, 20));
    QTRY_VERIFY(!watched);
    QVERIFY(m_window->waitForSettled());
    // Either choice could have been triggered by mistake, so both print routes have to be without
    // requests.
    QVERIFY(m_server->server().requestsTo(kTicketRoute).isEmpty());
    QVERIFY(m_server->server().requestsTo(kNameTagRoute).isEmpty());
    QCOMPARE(m_window->stack()->routeNames().last(), RouteNames::details);
}

void TestGuestDetailsPage::choiceRunsBeforeTheSheetCloses()
{
    QVERIFY(openDetails(SeedData::vipWithFourEscorts));
    PrintIconButton *button = m_page->list()->row(2)->printButton();
    BottomSheetRoute *sheet = openSheet(button);
    QVERIFY(sheet);
    bool sheetStillThere = false;
    GuestListElement handed;
    // The signal arrives while the click is still being processed, so the lambda can look at the
    // stack at the very moment of the choice and the result can be checked without waiting. The
    // sheet must still be in the stack and must not have begun to leave.
    connect(button, &PrintIconButton::printTicketChosen, this, [&](const GuestListElement &element) {
        handed = element;
        sheetStillThere = m_window->stack()->routes().contains(sheet) && !sheet->hasLeft();
    });
    QTest::mouseClick(choice(sheet, "printTicketChoice"), Qt::LeftButton);
    QVERIFY(sheetStillThere);
    // The signal has to carry the element of the row whose sheet was opened. Index 2 is the second
    // escort, as in the page's own list.
    QCOMPARE(handed, m_page->guestList().at(2));
    QCOMPARE(handed.name, QStringLiteral("Dirk Neumann"));
    QVERIFY(m_window->waitForSettled());
    QVERIFY(!qobject_cast<BottomSheetRoute *>(m_window->top()));
}

void TestGuestDetailsPage::rowPrintButtonSurvivesAReload()
{
    // A reload that lands while a row's sheet is open must not take the
    // choice away: the row keeps its button.
    QVERIFY(openDetails(SeedData::freshWithTwoEscorts));
    PrintIconButton *button = m_page->list()->row(1)->printButton();
    BottomSheetRoute *sheet = openSheet(button);
    QVERIFY(sheet);
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    // Starts the load without a click, since the open sheet covers the page. Nothing waits for the
    // detached task itself; its end is seen through loadEnded.
    Async::startDetached(m_page->loadGuestList());
    QVERIFY(waitForLoad(loads));
    // Comparing the pointers shows that the reload updated the row and did not build a new one.
    // The open sheet's choice still reports through this button, as the request below shows.
    QCOMPARE(m_page->list()->row(1)->printButton(), button);
    QTest::mouseClick(choice(sheet, "printNameTagChoice"), Qt::LeftButton);
    QTRY_COMPARE(m_server->server().requestsTo(kNameTagRoute).size(), 1);
    QCOMPARE(m_server->server().requestsTo(kNameTagRoute).first().query, QStringLiteral("type=escort&escort=0"));
}

void TestGuestDetailsPage::onlyTheLatestLoadIsShown()
{
    QVERIFY(openDetails(SeedData::freshWithTwoEscorts));
    // A copy of the registration before anybody is checked in. As a fixed body it makes the late
    // answer carry the old state, no matter what the server stores meanwhile.
    const QByteArray before = QJsonDocument(m_server->server().visitor(SeedData::freshWithTwoEscorts)).toJson();

    // An older load, answered late with the registration as it was.
    m_server->server().forceResponse(kLookupByIdRoute, 200, before);
    m_server->server().setDelay(kLookupByIdRoute, 700);
    QSignalSpy loads(m_page, &GuestDetailsPage::loadEnded);
    const int lookups = int(m_server->server().requestsTo(kLookupByIdRoute).size());
    Async::startDetached(m_page->loadGuestList());
    // The switches may be cleared only after the older request has reached the server. It keeps
    // its old body and its delay, while requests that come later get the normal, immediate answer.
    QTRY_COMPARE(m_server->server().requestsTo(kLookupByIdRoute).size(), lookups + 1);
    m_server->server().clearSwitches();

    // A newer one after checking everybody in, answered at once.
    QTest::mouseClick(named<CustomButton>(m_page, "checkInAllButton"), Qt::LeftButton);
    QVERIFY(waitForLoad(loads));
    // The signal's argument tells whether the load was applied. The newer load ends first with
    // true; the older one ends second and reports false because its result was thrown away.
    QCOMPARE(loads.first().first().toBool(), true);
    QCOMPARE(m_page->list()->row(0)->stateLabel()->text(), QStringLiteral("Eingecheckt"));

    // The older answer arrives last and is dropped.
    QVERIFY(waitForLoad(loads, 2));
    QCOMPARE(m_page->list()->row(0)->stateLabel()->text(), QStringLiteral("Eingecheckt"));
    QVERIFY(m_page->guestList().first().checkedIn);
    QCOMPARE(loads.at(1).first().toBool(), false);
}

// Names and notes come from outside and may contain markup. The registration is changed before the
// page opens, so the first load already delivers it.
void TestGuestDetailsPage::outsideTextIsPlain()
{
    QJsonObject visitor = m_server->server().visitor(SeedData::withNote);
    visitor.insert(QStringLiteral("firstName"), QStringLiteral("<b>Fett</b>"));
    visitor.insert(QStringLiteral("internalNote"), QStringLiteral("<img src=x> & <i>nicht kursiv</i>"));
    m_server->server().putVisitor(visitor, SeedData::mainEventId);
    QVERIFY(openDetails(SeedData::withNote));
    WrappingLabel *name = m_page->list()->row(0)->nameLabel();
    QVERIFY(name->text().startsWith(QStringLiteral("<b>Fett</b>")));
    // Comparing text() alone would not be enough, because a label that renders markup returns the
    // same string. The format decides that the tags are shown as characters.
    QCOMPARE(name->textFormat(), Qt::PlainText);
    auto *note = m_page->findChild<WrappingLabel *>(QStringLiteral("internalNote"));
    QCOMPARE(note->text(), QStringLiteral("<img src=x> & <i>nicht kursiv</i>"));
    QCOMPARE(note->textFormat(), Qt::PlainText);
}

// There are two reasons to ask: the guest has declined, or the door is set to another event than
// his. The first row leaves the door's events empty, so only the status can cause the question.
void TestGuestDetailsPage::checkInAsksAsTheDoorDoes_data()
{
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("doorEvents");
    QTest::addColumn<QString>("question");
    QTest::newRow("declined, Alle Einchecken")
        << QStringLiteral("v-1010") << "checkInAllButton" << QStringList()
        << QStringLiteral("Status: Abgesagt – trotzdem einchecken?");
    QTest::newRow("another event, Alle Einchecken")
        << SeedData::freshWithTwoEscorts << "checkInAllButton" << QStringList {SeedData::noBadgeEventId}
        << QStringLiteral("Anderes Event: Jahresempfang der Handelskammer Köln – trotzdem einchecken?");
}

// Goes through the question twice, first declining and then admitting, to show that declining
// leaves no lock behind and that admitting sends exactly one request.
void TestGuestDetailsPage::checkInAsksAsTheDoorDoes()
{
    QFETCH(QString, visitorId);
    QFETCH(QString, button);
    QFETCH(QStringList, doorEvents);
    QFETCH(QString, question);
    // Set before the window starts, and the press comes only after waitForDoorList(), because the
    // question depends on which events the door admits.
    OfflineSettings::instance().setDoorEventIds(doorEvents);
    QVERIFY(openDetails(visitorId));
    QVERIFY(AppFixture::waitForDoorList());
    auto *press = m_page->findChild<CustomButton *>(button);
    QVERIFY(press);

    // Asked first; a second press meanwhile does nothing.
    QTest::mouseClick(press, Qt::LeftButton);
    // Looks the sheet up again on every call, since the second press opens a new one and the
    // pointer to the first must not be used after it has closed. The result is null while no
    // question is on top.
    const auto shownSheet = [this] {
        BottomSheetRoute *route = qobject_cast<BottomSheetRoute *>(m_window->top());
        return route ? route->view()->findChild<AdmissionQuestionSheet *>() : nullptr;
    };
    QTRY_VERIFY(shownSheet());
    QVERIFY(m_window->waitForSettled());
    AdmissionQuestionSheet *sheet = shownSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->question(), question);
    // While the question is open the button is disabled, so a second press cannot open another
    // question or send anything.
    QVERIFY(!press->isEnabled());
    QTest::qWait(100);
    QVERIFY(sentCheckInOuts().isEmpty());

    // "Abbrechen": nothing is sent, the buttons are free again.
    QTest::mouseClick(named<CustomButton>(sheet, "cancelButton"), Qt::LeftButton);
    QVERIFY(m_window->waitForSettled());
    QTRY_VERIFY(press->isEnabled());
    QTest::qWait(100);
    QVERIFY(sentCheckInOuts().isEmpty());

    // "Trotzdem einchecken": sent once.
    QTest::mouseClick(press, Qt::LeftButton);
    QTRY_VERIFY(shownSheet());
    QVERIFY(m_window->waitForSettled());
    sheet = shownSheet();
    QVERIFY(sheet);
    QTest::mouseClick(named<CustomButton>(sheet, "admitButton"), Qt::LeftButton);
    QTRY_COMPARE(sentCheckInOuts().size(), 1);
    // Either sign is enough to go on: the button is free again, or the reloaded list already shows
    // the main guest as checked in. The count after the short wait then proves that no second
    // request followed.
    QTRY_VERIFY(press->isEnabled() || m_page->guestList().first().checkedIn);
    QTest::qWait(100);
    QCOMPARE(sentCheckInOuts().size(), 1);
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its moc file has to be
// included below, after the class.
VANTORA_TEST_MAIN(TestGuestDetailsPage)
#include "tst_guest_details_page.moc"
