// The scan history of one shift and undoing a scan, against the stand-in
// server: the list keeps the newest 200 scans, and an undo reverses the
// persons its scan changed that are still as it left them, as the server's
// state shows.

#include "app_fixture.h"
#include "check_in_requests.h"
#include "door_screen.h"
#include "entities/check_in_out_list.h"
#include "locator.h"
#include "modules/bottom_sheet_route.h"
#include "modules/camera_scan_view.h"
#include "modules/custom_button.h"
#include "modules/scan_history_delegate.h"
#include "modules/scan_history_sheet.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_success.h"
#include "pages/check_in_app_page.h"
#include "pages/guest_details_page.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "qr_images.h"
#include "server_fixture.h"
#include "services/check_in_service.h"
#include "services/door_session.h"
#include "services/scan_undo.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "states/scan_history_model.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVideoSink>
#include <QWindow>

using namespace DoorScreen;
using namespace CheckInRequests;

namespace {

// Fills an entry without server or scan, so model and sheet tests can choose outcome and changed
// persons freely. The message stays unset, and the id comes from ScanHistoryModel::add(). The
// guest name follows the visitor id: "v-1" gives "Gast v-1".
ScanHistoryEntry entryFor(const QString &visitorId, ScanHistoryEntry::Outcome outcome, CheckInOutList changed = {})
{
    ScanHistoryEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.visitorId = visitorId;
    entry.guestName = QStringLiteral("Gast ") + visitorId;
    entry.outcome = outcome;
    // The list was taken by value, so this move empties only the local copy.
    // sheetOpensAndUndoesByPress() relies on that when it hands the same list to two entries.
    entry.changed = std::move(changed);
    return entry;
}

// Who of a visitor is in, as the server's lookup answers: "m" for the main
// guest, then the escorts' positions, e.g. "m,0,1".
QString presentPersons(const DemoServer &server, const QString &visitorId)
{
    const QJsonObject visitor = server.visitor(visitorId);
    QStringList present;
    // Both flags count: somebody who came and went has checkedIn and checkedOut set and must read
    // as absent. A missing key reads as false in Qt's JSON classes, so a visitor object without
    // these flags gives the same empty string as one whose party has left.
    if (visitor.value("mainGuestCheckedIn").toBool() && !visitor.value("mainGuestCheckedOut").toBool())
        present << QStringLiteral("m");
    const QJsonArray escorts = visitor.value("escortPersons").toArray();
    for (int i = 0; i < escorts.size(); ++i) {
        // The escort is named by its place in the array, not by an id, so the numbers match those
        // in the "in:" and "out:" lists the tests compare with.
        const QJsonObject escort = escorts.at(i).toObject();
        if (escort.value("checkedIn").toBool() && !escort.value("checkedOut").toBool())
            present << QString::number(i);
    }
    return present.join(u',');
}

// Requests to this route tell how many tickets were really submitted, and a forced answer on it
// plays a server that is down.
const QString kLookupRoute = QStringLiteral("apiExtern/events/visitors/checkinInfos");

// A keyboard-wedge scanner: the keys go to whatever has the focus.
void typeScan(const QString &text)
{
    // With a null widget QTest sends the keys to the focus widget. Callers therefore wait until
    // the scan field has the focus; typed earlier, the ticket would end up elsewhere.
    QTest::keyClicks(static_cast<QWidget *>(nullptr), text);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
}

} // namespace

// Runs the history at three depths: the bare model and sheet with made-up entries, the undo and
// the session called directly, and the whole window driven by keys, mouse and camera frames. The
// window tests compare three things that have to agree: the requests sent, who the server says is
// present, and what the history entry records.
class TestScanHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with a new server, a new window and no notices.
    void init();
    void cleanup();

    void keepsTheNewest200();
    void onlyTheNewestScanOffersUndo_data();
    void onlyTheNewestScanOffersUndo();
    void undoReversesExactlyThePersonsOfTheScan_data();
    void undoReversesExactlyThePersonsOfTheScan();
    void refusedUndoShowsTheServersMessage();
    void sheetOpensAndUndoesByPress();
    void screenRecordsEachOutcome_data();
    void screenRecordsEachOutcome();
    void undoOnTheSuccessPanel();
    void undoFromTheHistorySheet();
    void cameraScanIsSubmittedOnce();
    void cameraCodeAfterCloseIsNotSubmitted_data();
    void cameraCodeAfterCloseIsNotSubmitted();
    void cameraButtonWithoutCamera();
    void screenClosedWhileAnUndoWaits();

private:
    // Looked up anew on each call instead of being kept, so no reference to a service is carried
    // over AppFixture::resetAll().
    CheckInService &checkIn() { return locate<CheckInService>(); }
    DemoServer &server() { return m_server->server(); }
    // Checks in (or out) every person of the visitor it can, as a scan
    // would, and returns what the request changed.
    CheckInOutList scan(const QString &visitorId, bool checkIn);
    // Asks the window for its top page each time. The tests check the pointer before using it, as
    // another page may be on top.
    CheckInAppPage *page() const { return m_window->topPage<CheckInAppPage>(); }
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }

    // Declared before the window, so that even without cleanup() the window would be destroyed
    // first and the server after it.
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<ShellTest::Window> m_window;
    // Each notice as its text and whether it was shown as an error, in order of arrival.
    QList<QPair<QString, bool>> m_notices;
    QMetaObject::Connection m_noticeConnection;
};

// The order matters: the stored state is reset first, then the server runs and the sign-in is in
// place, and only then does the window open, so that it comes up on the check-in page the tests
// ask for.
void TestScanHistory::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    // A recorder that ignores its calls. It is set before the window exists and removed after the
    // window is gone, so it covers the window's whole life.
    WakeLock::setRecorderForTests([](bool) {});
    m_window = std::make_unique<ShellTest::Window>();
    // A failure here returns from init() at once, and Qt Test then skips the test function instead
    // of running it on a half-built window.
    QVERIFY(m_window->waitForSettled());
    m_notices.clear();
    // The test object lives on from one test to the next, so cleanup() has to cut this connection.
    // Left in place, it would make the next test count each notice twice.
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool isError) { m_notices.append({message, isError}); });
}

// Takes things down in the reverse order of init(). The window goes while the server still runs,
// so a request still under way does not lose its server first.
void TestScanHistory::cleanup()
{
    disconnect(m_noticeConnection);
    m_window.reset();
    WakeLock::setRecorderForTests({});
    m_server.reset();
}

// Goes through the service step by step: look up the visitor, make the guest list, build the two
// lists, send them. The parameter hides the member function of the same name, hence
// this->checkIn(). The result is the lists that were sent, not something read from the answer.
CheckInOutList TestScanHistory::scan(const QString &visitorId, bool checkIn)
{
    const GuestInfo info = Async::waitFor(this->checkIn().getGestInfo(visitorId));
    const QList<GuestListElement> list = this->checkIn().getGuestList(info);
    // Exactly one direction is asked for: true gives check-in without check-out, false the
    // reverse.
    const CheckInOutList lists = this->checkIn().buildCheckInAndOutLists(list, checkIn, !checkIn, false);
    (void)Async::waitFor(this->checkIn().checkInOutList(lists, visitorId));
    return lists;
}

// Adds 205 entries, v-0 to v-204, to a list that holds 200. The newest sits in row 0, so the five
// oldest, v-0 to v-4, must be gone.
void TestScanHistory::keepsTheNewest200()
{
    ScanHistoryModel model;
    QList<quint64> ids;
    for (int i = 0; i < ScanHistoryModel::kCapacity + 5; ++i)
        ids << model.add(entryFor(QStringLiteral("v-%1").arg(i), ScanHistoryEntry::Outcome::Refused));

    QCOMPARE(model.rowCount(), ScanHistoryModel::kCapacity);
    QCOMPARE(model.at(0).visitorId, QStringLiteral("v-204"));
    // The last row is 199, and 204 - 199 = 5, so v-5 is the oldest scan still kept.
    QCOMPARE(model.at(ScanHistoryModel::kCapacity - 1).visitorId, QStringLiteral("v-5"));
    for (int i = 0; i < 5; ++i)
        QVERIFY2(!model.entry(ids.at(i)), "the oldest scans have left the list");
    // Checks the edge from the other side: the sixth id given out must still be found, so not one
    // entry too many was dropped. Looking up by id keeps working although the rows have moved.
    QVERIFY(model.entry(ids.at(5)));
    QCOMPARE(model.entry(ids.last())->visitorId, QStringLiteral("v-204"));
}

// An undo needs both an outcome that let somebody in or out and a list of changed persons. The
// last row shows that the outcome alone is not enough.
void TestScanHistory::onlyTheNewestScanOffersUndo_data()
{
    using Outcome = ScanHistoryEntry::Outcome;
    // The outcome travels as an int and is cast back to the enum in the test.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("withChangedPersons");
    QTest::addColumn<bool>("offersUndo");
    QTest::newRow("check-in") << int(Outcome::CheckedIn) << true << true;
    QTest::newRow("check-out") << int(Outcome::CheckedOut) << true << true;
    QTest::newRow("refused") << int(Outcome::Refused) << false << false;
    QTest::newRow("no connection") << int(Outcome::NoConnection) << false << false;
    QTest::newRow("check-in that changed nobody") << int(Outcome::CheckedIn) << false << false;
}

// Adds one scan and checks its offer, then adds a refused scan on top. The second one takes the
// offer away even though it has nothing to undo itself.
void TestScanHistory::onlyTheNewestScanOffersUndo()
{
    QFETCH(int, outcome);
    QFETCH(bool, withChangedPersons);
    QFETCH(bool, offersUndo);
    CheckInOutList changed;
    if (withChangedPersons)
        changed.checkinGuests << CheckInOutGuest::forMainGuest();

    ScanHistoryModel model;
    const quint64 id = model.add(entryFor(QStringLiteral("v-1"), ScanHistoryEntry::Outcome(outcome), changed));
    QCOMPARE(model.index(0).data(ScanHistoryModel::CanUndoRole).toBool(), offersUndo);

    // The spy starts after the first add(), so it counts only what the second one sets off.
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
    model.add(entryFor(QStringLiteral("v-2"), ScanHistoryEntry::Outcome::Refused));
    QVERIFY(!model.index(1).data(ScanHistoryModel::CanUndoRole).toBool());
    QVERIFY(!model.isNewest(id));
    // The row that is no longer the newest has to be announced as changed exactly once. A view
    // that shows it would otherwise go on painting its undo button. The new row itself arrives as
    // an insertion, which is a different signal.
    QCOMPARE(changedRows.size(), 1);
}

// The undo sends the opposite direction for the same persons. A check-in of "m,0,1" is taken back
// by "in: out:m,0,1", and nobody is present afterwards; a check-out of "m,0" by "in:m,0 out:", and
// both are in again.
void TestScanHistory::undoReversesExactlyThePersonsOfTheScan_data()
{
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<bool>("checkIn");
    QTest::addColumn<QString>("presentAfterScan");
    QTest::addColumn<QString>("undoRequest");
    QTest::addColumn<QString>("presentAfterUndo");
    QTest::newRow("check-in of a guest with two escorts")
        << SeedData::freshWithTwoEscorts << true << "m,0,1" << "in: out:m,0,1" << "";
    QTest::newRow("check-out of a guest with an escort")
        << SeedData::checkedInWithEscort << false << "" << "in:m,0 out:" << "m,0";
}

void TestScanHistory::undoReversesExactlyThePersonsOfTheScan()
{
    QFETCH(QString, visitorId);
    QFETCH(bool, checkIn);
    QFETCH(QString, presentAfterScan);
    QFETCH(QString, undoRequest);
    QFETCH(QString, presentAfterUndo);
    // A visitor the scan has nothing to do with. The state before and after must be equal, or the
    // undo reached beyond its own ticket.
    const QString bystander = SeedData::vipWithFourEscorts;
    const QString bystanderBefore = presentPersons(server(), bystander);

    const CheckInOutList changed = scan(visitorId, checkIn);
    QCOMPARE(presentPersons(server(), visitorId), presentAfterScan);
    // Forgets the scan's own requests, so that the comparison below sees only what the undo sends.
    server().clearRequests();

    ScanUndo undo;
    const UndoOutcome outcome = Async::waitFor(undo.undo(visitorId, changed));
    QCOMPARE(outcome.kind, UndoOutcome::Kind::Reversed);
    // One request carries the whole party; a request per person would make this list longer.
    QCOMPARE(sentCheckInOuts(server()), QStringList{visitorId + u' ' + undoRequest});
    QCOMPARE(presentPersons(server(), visitorId), presentAfterUndo);
    QCOMPARE(presentPersons(server(), bystander), bystanderBefore);

    // Taken back once: a second undo finds nobody left to reverse and sends nothing.
    QCOMPARE(Async::waitFor(undo.undo(visitorId, changed)).kind, UndoOutcome::Kind::NothingLeft);
    // The count is still that of the first undo, so the second one ended without a request.
    QCOMPARE(sentCheckInOuts(server()).size(), 1);
}

// Works on the session directly, without keys or panels: a check-in succeeds, then the server
// refuses to take it back. The persons must stay in and the entry must stay open for another try.
void TestScanHistory::refusedUndoShowsTheServersMessage()
{
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
    DoorSession &session = locate<DoorSession>();
    session.submit(ticket(SeedData::freshWithTwoEscorts));
    QTRY_COMPARE(session.panel().kind, DoorPanel::Kind::Success);
    // The panel carries the id of its history entry, which is what ties an undo on the panel to
    // the right scan.
    const quint64 id = session.panel().entryId;
    // Set only after the check-in went through, because check-in and undo share this route and a
    // forced answer would have refused the scan as well.
    server().forceResponse(checkInOutRoute, 400,
                           R"({"errorType":"CHECKOUT_CLOSED","errorMessage":"Auschecken ist gesperrt."})");
    m_notices.clear();

    QCOMPARE(Async::waitFor(session.undo(id)).kind, UndoOutcome::Kind::Failed);
    QTRY_COMPARE(m_notices.size(), 1);
    // The notice is the server's errorMessage with "Exception: " in front, shown as an error.
    QCOMPARE(m_notices.first(), qMakePair(QStringLiteral("Exception: Auschecken ist gesperrt."), true));
    QVERIFY(!session.history()->entry(id)->undone);
    QCOMPARE(presentPersons(server(), SeedData::freshWithTwoEscorts), QStringLiteral("m,0,1"));
    QVERIFY2(session.history()->index(0).data(ScanHistoryModel::CanUndoRole).toBool(),
             "a refused undo may be tried again");
}

void TestScanHistory::sheetOpensAndUndoesByPress()
{
    ScanHistoryModel model;
    // Added first, so it moves to row 1 as soon as the next entry arrives.
    model.add(entryFor(QStringLiteral("v-old"), ScanHistoryEntry::Outcome::Refused));
    CheckInOutList changed;
    changed.checkinGuests << CheckInOutGuest::forMainGuest();
    const quint64 newest = model.add(entryFor(QStringLiteral("v-new"), ScanHistoryEntry::Outcome::CheckedIn, changed));

    ScanHistorySheet sheet(&model);
    // A fixed size gives the list room for both rows, since the clicks below are aimed by row
    // geometry.
    sheet.resize(480, 400);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QSignalSpy opened(&sheet, &ScanHistorySheet::entryOpened);
    QSignalSpy undoRequested(&sheet, &ScanHistorySheet::undoRequested);
    QListView *list = sheet.listView();

    // The undo button belongs to the row's delegate and is not a widget of its own. The click
    // therefore goes to the list's viewport, at a point worked out from the row's rectangle.
    const QRect newestRow = list->visualRect(model.index(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ScanHistoryDelegate::undoButtonRect(newestRow).center());
    QCOMPARE(undoRequested.size(), 1);
    QCOMPARE(undoRequested.first().first().value<quint64>(), newest);
    // A press on the undo button must not open the registration as well.
    QCOMPARE(opened.size(), 0);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(1)).center());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("v-old"));

    // A scan arrives between press and release: the rows move under the
    // finger, and the undo still names the entry that was pressed.
    const QPoint undoAt = ScanHistoryDelegate::undoButtonRect(list->visualRect(model.index(0))).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, undoAt);
    // The new entry takes row 0 and pushes v-new to row 1. It has changed persons too, so its own
    // undo now lies under the pointer. Choosing the entry by row at release would name v-later;
    // the test expects the id of v-new.
    model.add(entryFor(QStringLiteral("v-later"), ScanHistoryEntry::Outcome::CheckedIn, changed));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, undoAt);
    QCOMPARE(undoRequested.size(), 2);
    QCOMPARE(undoRequested.last().first().value<quint64>(), newest);
}

// The two counts are the sizes of the entry's check-in and check-out lists. A guest with two
// escorts gives 3 and 0, and a refusal or a lost connection gives 0 and 0.
void TestScanHistory::screenRecordsEachOutcome_data()
{
    using Outcome = ScanHistoryEntry::Outcome;
    QTest::addColumn<QString>("checkinMode");
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<int>("lookupStatus"); // 0: the server answers by itself
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("guestName");
    QTest::addColumn<int>("checkedIn");
    QTest::addColumn<int>("checkedOut");

    QTest::newRow("check-in of a guest and two escorts")
        << "CheckinMode.checkIn" << SeedData::freshWithTwoEscorts << 0 << int(Outcome::CheckedIn) << "Anna Schmidt"
        << 3 << 0;
    QTest::newRow("check-out of a guest and an escort")
        << "CheckinMode.checkOut" << SeedData::checkedInWithEscort << 0 << int(Outcome::CheckedOut)
        << "Michael Becker" << 0 << 2;
    QTest::newRow("refused: already inside") << "CheckinMode.checkIn" << SeedData::checkedInWithEscort << 0
                                             << int(Outcome::Refused) << "Michael Becker" << 0 << 0;
    QTest::newRow("refused: unknown ticket")
        << "CheckinMode.checkIn" << QStringLiteral("v-unbekannt") << 0 << int(Outcome::Refused) << "" << 0 << 0;
    QTest::newRow("no connection: 503") << "CheckinMode.checkIn" << SeedData::freshWithTwoEscorts << 503
                                        << int(Outcome::NoConnection) << "" << 0 << 0;
}

void TestScanHistory::screenRecordsEachOutcome()
{
    QFETCH(QString, checkinMode);
    QFETCH(QString, visitorId);
    QFETCH(int, lookupStatus);
    QFETCH(int, outcome);
    QFETCH(QString, guestName);
    QFETCH(int, checkedIn);
    QFETCH(int, checkedOut);
    // The page is already open at this point, so the scan has to follow modes that were stored
    // after it opened.
    AppFixture::storeScannerModes(checkinMode, QStringLiteral("EscortCheckinMode.all"));
    if (lookupStatus)
        server().forceResponse(kLookupRoute, lookupStatus, "<h1>Wartung</h1>", "text/html");
    CheckInAppPage *screen = page();
    QVERIFY(screen);
    QTRY_VERIFY(inputField(screen)->lineEdit()->hasFocus());

    typeScan(ticket(visitorId));
    QTRY_COMPARE(screen->history()->rowCount(), 1);
    // A reference into the model, fine here because no further scan is added while it is used.
    const ScanHistoryEntry &entry = screen->history()->at(0);
    QCOMPARE(int(entry.outcome), outcome);
    QCOMPARE(entry.guestName, guestName);
    QCOMPARE(entry.changed.checkinGuests.size(), checkedIn);
    QCOMPARE(entry.changed.checkoutGuests.size(), checkedOut);
    // Derived from the counts: 3 + 0 is a success, 0 + 0 is not. Only a success leaves the entry's
    // message empty; the others must say why nobody went in or out.
    const bool success = checkedIn + checkedOut > 0;
    QCOMPARE(entry.message.isEmpty(), success);
    // The visitor id is known only once the lookup has found the guest. An unknown ticket and the
    // 503 leave it empty, while a guest refused for being inside already keeps it.
    QCOMPARE(entry.visitorId.isEmpty(), visitorId == QStringLiteral("v-unbekannt") || lookupStatus != 0);
}

void TestScanHistory::undoOnTheSuccessPanel()
{
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
    const QString bystanderBefore = presentPersons(server(), SeedData::vipWithFourEscorts);
    CheckInAppPage *screen = page();
    QVERIFY(screen);
    QTRY_VERIFY(inputField(screen)->lineEdit()->hasFocus());

    typeScan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(screen));
    QCOMPARE(presentPersons(server(), SeedData::freshWithTwoEscorts), QStringLiteral("m,0,1"));
    QToolButton *undo = undoButton(screen);
    QTRY_VERIFY(undo->isVisible());
    QCOMPARE(undo->text(), QStringLiteral("Rückgängig"));

    QTest::mouseClick(undo, Qt::LeftButton);
    // The success panel gives way to the default one once the undo is through, so the checks below
    // see a finished undo.
    QTRY_VERIFY(showsDefaultOverlay(screen));
    // The requests were not cleared in between, so the list holds the scan first and its reversal
    // second.
    QCOMPARE(sentCheckInOuts(server()),
             (QStringList{SeedData::freshWithTwoEscorts + " in:m,0,1 out:", SeedData::freshWithTwoEscorts + " in: out:m,0,1"}));
    QCOMPARE(presentPersons(server(), SeedData::freshWithTwoEscorts), QString());
    QCOMPARE(presentPersons(server(), SeedData::vipWithFourEscorts), bystanderBefore);
    QVERIFY(screen->history()->at(0).undone);
    QTRY_VERIFY(m_notices.contains(qMakePair(QStringLiteral("Check-in von Anna Schmidt rückgängig gemacht"), false)));
    // The field takes the next ticket at once.
    QTRY_VERIFY(inputField(screen)->lineEdit()->hasFocus());
}

// Here the undo brings people back in: the scan checks a party out, and the history sheet, not the
// panel, takes that back.
void TestScanHistory::undoFromTheHistorySheet()
{
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkOut"), QStringLiteral("EscortCheckinMode.all"));
    CheckInAppPage *screen = page();
    QVERIFY(screen);
    QTRY_VERIFY(inputField(screen)->lineEdit()->hasFocus());
    typeScan(ticket(SeedData::checkedInWithEscort));
    QTRY_VERIFY(showsSuccessOverlay(screen));
    QCOMPARE(presentPersons(server(), SeedData::checkedInWithEscort), QString());
    // Leaves the success panel, so the undo must come from the history entry and not from the
    // panel's button.
    screen->reset();
    QTRY_VERIFY(showsDefaultOverlay(screen));

    QToolButton *historyButton = DoorScreen::historyButton(screen);
    QTRY_VERIFY(historyButton->isVisible());
    QTest::mouseClick(historyButton, Qt::LeftButton);
    QTRY_VERIFY(screen->historySheet());
    // Waits until the sheet has stopped moving; row positions taken during the slide would make
    // the click miss.
    QVERIFY(m_window->waitForSettled());
    auto *sheet = qobject_cast<ScanHistorySheet *>(screen->historySheet());
    QVERIFY(sheet);
    QListView *list = sheet->listView();
    const QRect newest = list->visualRect(screen->history()->index(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ScanHistoryDelegate::undoButtonRect(newest).center());

    QTRY_COMPARE(presentPersons(server(), SeedData::checkedInWithEscort), QStringLiteral("m,0"));
    // The first request was the check-out itself, so only the last one is the undo.
    QCOMPARE(sentCheckInOuts(server()).last(), SeedData::checkedInWithEscort + " in:m,0 out:");
    QTRY_VERIFY(screen->history()->at(0).undone);
    QTRY_VERIFY(
        m_notices.contains(qMakePair(QStringLiteral("Check-out von Michael Becker rückgängig gemacht"), false)));

    // A tap on the scan opens its registration, and the sheet goes.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, newest.center().y()));
    QTRY_VERIFY(m_window->topPage<GuestDetailsPage>() != nullptr);
    QCOMPARE(m_window->topPage<GuestDetailsPage>()->visitorId(), SeedData::checkedInWithEscort);
    QTRY_VERIFY(!screen->historySheet());
}

// Shows the same ticket in many frames and expects one lookup, one check-in and one history entry.
void TestScanHistory::cameraScanIsSubmittedOnce()
{
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
    CheckInAppPage *screen = page();
    QVERIFY(screen);
    QTRY_VERIFY(inputField(screen)->lineEdit()->hasFocus());

    screen->openCameraScan();
    QTRY_VERIFY(screen->cameraView());
    CameraScanView *camera = screen->cameraView();
    const QVideoFrame frame =
        QrImages::frameOf(QrImages::onBackground(QrImages::render(ticket(SeedData::freshWithTwoEscorts), 6),
                                                 QSize(1280, 720), 15));
    // A camera keeps sending the same picture many times a second.
    for (int i = 0; i < 20 && screen->cameraView(); ++i) {
        // The loop asks the screen for its camera view before each frame, because the sheet may
        // close after any of them and this plain pointer would then point at nothing.
        camera->videoSink()->setVideoFrame(frame);
        // Lets the event loop run so that frames can be read. Twenty rounds of 20 ms feed the
        // picture for up to 400 ms.
        QTest::qWait(20);
    }
    QTRY_VERIFY(showsSuccessOverlay(screen));
    QTRY_VERIFY(!screen->cameraView());
    QCOMPARE(server().requestsTo(kLookupRoute).size(), 1);
    QCOMPARE(sentCheckInOuts(server()), QStringList{SeedData::freshWithTwoEscorts + " in:m,0,1 out:"});
    QCOMPARE(screen->history()->rowCount(), 1);
}

void TestScanHistory::cameraCodeAfterCloseIsNotSubmitted_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Schließen") << QStringLiteral("close");
    QTest::newRow("tap beside the sheet") << QStringLiteral("beside");
    QTest::newRow("swipe down") << QStringLiteral("swipe");
}

// Closes the sheet in one of three ways while a readable code is in view, and expects no lookup,
// no success panel and no history entry.
void TestScanHistory::cameraCodeAfterCloseIsNotSubmitted()
{
    QFETCH(QString, way);
    CheckInAppPage *screen = page();
    QVERIFY(screen);
    QTRY_VERIFY(inputField(screen)->lineEdit()->hasFocus());
    screen->openCameraScan();
    QTRY_VERIFY(screen->cameraView());
    // A QPointer turns null when the view is destroyed, which the frame loop below uses to stop in
    // time.
    QPointer<CameraScanView> camera = screen->cameraView();
    QVERIFY(m_window->waitForSettled());
    auto *sheet = qobject_cast<BottomSheetRoute *>(m_window->top());
    QVERIFY(sheet);

    const QVideoFrame frame = QrImages::frameOf(
        QrImages::onBackground(QrImages::render(ticket(SeedData::freshWithTwoEscorts), 6), QSize(1280, 720), 15));
    // The code comes into view as staff close the sheet: its frame is being
    // read when the sheet starts to go.
    QWindow *window = m_window->widget()->windowHandle();
    // A point 10 pixels below the panel's top edge, in window coordinates, because the mouse
    // events of the swipe go to the window.
    const QPoint handle = sheet->panel()->mapTo(m_window->widget(), QPoint(sheet->panel()->width() / 2, 10));
    if (way == QStringLiteral("swipe")) {
        // Press and drag come before the frame, in five steps down to 150 pixels, so that only the
        // release is left to happen after the picture has arrived.
        QTest::mousePress(window, Qt::LeftButton, {}, handle);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(window, handle + QPoint(0, 30 * step));
    }
    camera->videoSink()->setVideoFrame(frame);
    if (way == QStringLiteral("close"))
        QTest::mouseClick(camera->findChild<CustomButton *>(QStringLiteral("cameraClose")), Qt::LeftButton);
    else if (way == QStringLiteral("beside"))
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(m_window->widget()->width() / 2, 20));
    else
        QTest::mouseRelease(window, Qt::LeftButton, {}, handle + QPoint(0, 150));
    // Checked without waiting: the sheet must count as gone from the moment it is closed, although
    // its view is still sliding and still gets frames.
    QVERIFY(sheet->hasLeft());
    // The camera goes on sending while the sheet slides away.
    for (int i = 0; i < 10 && camera; ++i) {
        camera->videoSink()->setVideoFrame(frame);
        QTest::qWait(20);
    }
    QTRY_VERIFY(!screen->cameraView());
    // A late submission would need a moment to reach the server, so the checks for "nothing
    // happened" wait a little longer.
    QTest::qWait(200);
    QCOMPARE(server().requestsTo(kLookupRoute).size(), 0);
    QVERIFY(!showsSuccessOverlay(screen));
    QCOMPARE(screen->history()->rowCount(), 0);
}

void TestScanHistory::cameraButtonWithoutCamera()
{
    // The test machine has no camera.
    QVERIFY(!CameraScanView::cameraAvailable());
    CheckInAppPage *screen = page();
    QVERIFY(screen);
    QToolButton *button = cameraButton(screen);
    QTRY_VERIFY(button->isVisible());
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("Keine Kamera gefunden"));
    QTest::mouseClick(button, Qt::LeftButton);
    // Gives a wrongly opened camera time to appear; checked at once, the next line could pass too
    // early.
    QTest::qWait(50);
    QVERIFY(!screen->cameraView());

    // Where one exists, the same button opens the camera.
    defaultOverlay(screen)->setCameraAvailable(true);
    QVERIFY(button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("Mit der Kamera scannen"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(screen->cameraView());
}

// Destroys the window while the undo's answer is still on its way. The answer then meets a screen
// that no longer exists, and the undo must still have taken effect on the server.
void TestScanHistory::screenClosedWhileAnUndoWaits()
{
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
    CheckInAppPage *screen = page();
    QVERIFY(screen);
    QTRY_VERIFY(inputField(screen)->lineEdit()->hasFocus());
    typeScan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(showsSuccessOverlay(screen));
    QTRY_VERIFY(undoButton(screen)->isVisible());

    // Set after the check-in is done, so that only the undo has to wait.
    server().setDelay(checkInOutRoute, 400);
    QTest::mouseClick(undoButton(screen), Qt::LeftButton);
    // The check-in was the first request on this route, so a count of two means the undo has
    // reached the server before the window goes.
    QTRY_COMPARE(server().requestsTo(checkInOutRoute).size(), 2);
    // The window goes (a logout, the app closing) before the answer comes.
    m_window.reset();
    // Longer than the 400 ms delay, so the answer arrives within this wait, after the window is
    // gone.
    QTest::qWait(700);
    QCOMPARE(presentPersons(server(), SeedData::freshWithTwoEscorts), QString());
}

// The test class is declared in a source file, so the moc output has to be included below for its
// Q_OBJECT code to be built in.
VANTORA_TEST_MAIN(TestScanHistory)
#include "tst_scan_history.moc"
