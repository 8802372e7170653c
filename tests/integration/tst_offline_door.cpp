// The door's offline mode without any screen, against the stand-in server
// over loopback: the local guest list fetched after sign-in and refreshed,
// admissions from it while the server is unreachable (blue, and refused at
// the second scan), the durable queue sent exactly once when the server is
// back, a lost answer confirmed by reading first, refusals as conflicts,
// answers without a verdict tried again on their own after a pause, the
// tickets the list cannot decide, the question before another event's ticket
// or a declined registration, and what a logout keeps and deletes.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "locator.h"
#include "offline_door_fixture.h"
#include "log_tail.h"
#include "platform/clock.h"
#include "modules/door_panel_content.h"
#include "platform/async.h"
#include "platform/local_database.h"
#include "server_fixture.h"
#include "services/auth_service.h"
#include "services/check_in_queue.h"
#include "services/door_session.h"
#include "services/offline_door.h"
#include "services/offline_guest_list.h"
#include "services/offline_settings.h"
#include "services/snackbar_service.h"
#include "states/scan_history_model.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

using namespace CheckInRequests;
using Kind = DoorPanel::Kind;
using Outcome = ScanHistoryEntry::Outcome;

namespace {
// Expected as the whole errorMessage of a ticket nobody could decide; the reason the list gives
// for it stands apart, in offlineNote.
const QString kNoConnection = QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft");
const QString kMainEventName = QStringLiteral("Jahresempfang der Handelskammer Köln");
const QString kOtherEventName = QStringLiteral("Fachtagung Digitale Verwaltung");
const QString kLaterEventName = QStringLiteral("Frühjahrsempfang");
// Stands for a guest that registrationIsHeededInEveryMode() creates itself. The same id in a data
// row tells that test to put the later event on the server first.
const QString kLaterGuest = QStringLiteral("v-uebermorgen-1");
// A pattern, not a path: requestsTo() with it finds the searches of all events together, so their
// number can be held against the number of events in the list.
const QString kSearchRoute = QStringLiteral("apiExtern/events/{event}/visitors/search");

// The permission bits of a file, as the system keeps them.
int modeOf(const QString &path)
{
    // The word struct is needed, because the function stat() hides the type of the same name. The
    // empty braces zero the fields.
    struct stat status
    {
    };
    // encodeName() turns the path into the bytes the file system uses. A file that cannot be read
    // yields -1, which equals no mode, so a comparison with 0600 then fails.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // st_mode also holds the type of the file. The mask keeps the nine permission bits: 0100600
    // for a regular file becomes 0600.
    return int(status.st_mode & 0777);
}

// The body of a check-in of the main guest alone: both escort fields are JSON null and nobody is
// checked out. Tests hand it straight to the server's state to play another door.
QJsonObject mainGuestOnly()
{
    return QJsonObject {
        {QStringLiteral("checkinGuests"),
         QJsonArray {QJsonObject {{QStringLiteral("mainGuest"), true},
                                  {QStringLiteral("escortPerson"), QJsonValue()},
                                  {QStringLiteral("escortPersonNumber"), QJsonValue()}}}},
        {QStringLiteral("checkoutGuests"), QJsonArray {}},
    };
}
} // namespace

// Runs the door against a server of its own for each test. A test scans through session(), reads
// the panel, the history and the queue, and checks on the server what arrived. Because the
// server's records can be changed directly, a test can also play another door or an organiser
// without this door hearing of it.
class TestOfflineDoor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function and, where a function has a
    // _data slot, around each of its rows, so no row sees the queue or list of the row before
    // through these members.
    void init();
    void cleanup();

    void listIsFetchedAfterSignInAndRefreshed();
    void listIsRefreshedOnItsOwn();
    void serverGoneAdmitsFromTheListAndRefusesTheSecondScan();
    void queueIsSentExactlyOnceInOrderWhenTheServerIsBack();
    void lostAnswerIsConfirmedWithoutASecondSend();
    void refusalOfAQueuedEntryIsAConflict_data();
    void refusalOfAQueuedEntryIsAConflict();
    void answerWithoutVerdictIsTriedAgainOnItsOwn_data();
    void answerWithoutVerdictIsTriedAgainOnItsOwn();
    void retryAfterHoldsBackEveryRun();
    void ticketTheListCannotDecideStaysGrey_data();
    void ticketTheListCannotDecideStaysGrey();
    void modeOffKeepsTheListWithoutNames();
    void otherEventIsAskedBeforeAnythingIsSent_data();
    void otherEventIsAskedBeforeAnythingIsSent();
    void staleChoiceOfEventsAsksNothing();
    void declinedRegistrationSaysSo();
    void registrationIsHeededInEveryMode_data();
    void registrationIsHeededInEveryMode();
    void endedEventIsRefusedOffline();
    void panelsNameTheEvent();
    void logoutDeletesTheListAndKeepsWaitingEntries();
    void listOfAnEarlierVersionIsTakenOver();

private:
    // Both services are looked up at each call instead of being kept in a member, so no reference
    // is carried over from one test to the next.
    DoorSession &session() { return locate<DoorSession>(); }
    OfflineDoor &offline() { return locate<OfflineDoor>(); }
    // Dereferences m_server, so it may be called only between init() and cleanup().
    DemoServer &server() { return m_server->server(); }
    // The query is appended as it stands and must bring its own question mark. The base address
    // already ends in a slash, so the path starts without one.
    QString ticket(const QString &visitorId, const QString &query = QStringLiteral("?type=main")) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + query;
    }
    // Turns the mode on and waits for the first list.
    void startOffline();
    // Returns false after the time-out instead of failing the test itself; callers wrap it in
    // QVERIFY.
    bool waitForPanel(Kind kind, int timeoutMs = 5000);
    // Scans a ticket while the server is gone and waits for its panel; the
    // clock moves past the repeat window first.
    void scanOffline(const QString &text, Kind expected);
    // The record as the server holds it, not as the door's list knows it. Checks on what was
    // really stored use this one.
    QJsonObject visitor(const QString &id) { return server().visitor(id); }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<RecordingNavigator> m_navigator;
    // The notices shown since init(), in the order they came.
    QStringList m_notices;
    // Kept so that cleanup() can undo it. The events object is a singleton and this test object
    // serves all tests, so connections left behind would add up and record each notice several
    // times.
    QMetaObject::Connection m_noticeConnection;
    // Moved by hand in scanOffline(), so that the repeat window passes without waiting for it.
    TestClock m_clock;
};

// The fixture fills m_server and m_navigator through the references it gets, so nothing here may
// touch them before it has run.
void TestOfflineDoor::init()
{
    OfflineDoorFixture::start(m_server, m_navigator, m_clock);
    m_notices.clear();
    // Connected after the list is cleared, so a test finds only notices of its own run. The flag
    // that comes with the message is ignored.
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool) { m_notices << message; });
}

// The order matters: settling still needs the server, which finish() is then handed together with
// the navigator.
void TestOfflineDoor::cleanup()
{
    disconnect(m_noticeConnection);
    OfflineDoorFixture::settle(*m_server);
    OfflineDoorFixture::finish(m_server, m_navigator);
}

void TestOfflineDoor::startOffline()
{
    OfflineDoorFixture::startOffline();
}

// Polls the panel while the event loop runs, which the door needs in order to get its answers. A
// panel that shows the wanted kind already ends the wait at once, so a caller expecting the same
// kind twice must clear the first one.
bool TestOfflineDoor::waitForPanel(Kind kind, int timeoutMs)
{
    if (QTest::qWaitFor([this, kind] { return session().panel().kind == kind; }, timeoutMs))
        return true;
    // The caller's QVERIFY would report no more than "false"; this names the kind that was there
    // instead.
    qWarning("panel %d, not %d", int(session().panel().kind), int(kind));
    return false;
}

// Does not make the server unreachable itself. Some tests also use it with the server up, just to
// get past the repeat window and the last panel.
void TestOfflineDoor::scanOffline(const QString &text, Kind expected)
{
    // One second more than the window, so that the same ticket scanned again counts as a new scan
    // and not as the reader repeating itself.
    m_clock.advance(DoorSession::kRepeatWindowMs + 1000);
    // A panel that holds input has to be acknowledged before the next ticket. A success panel is
    // cleared too, because the wait below would otherwise be met by the guest before when success
    // is expected again.
    if (session().panel().holdsInput() || session().panel().kind == Kind::Success)
        session().acknowledge();
    session().submit(text);
    QVERIFY(waitForPanel(expected));
}

// Follows the list through three states of the server: as seeded, after a check-in made elsewhere,
// and after an event has been over for more than a week.
void TestOfflineDoor::listIsFetchedAfterSignInAndRefreshed()
{
    startOffline();
    // The events the search offers: not the cancelled one, not "ok" in
    // small letters.
    QStringList names;
    for (const OfflineEvent &event : offline().events()) {
        names << event.name;
        QVERIFY(event.isComplete());
    }
    QVERIFY(names.contains(kMainEventName));
    QVERIFY(names.contains(kOtherEventName));
    QVERIFY(!names.contains(QStringLiteral("Weinprobe an der Ahr")));
    QVERIFY(!names.contains(QStringLiteral("Entwurf mit Status in Kleinbuchstaben")));
    // Each event's registrations came from the guest search with an empty name.
    const QList<RecordedRequest> searches = server().requestsTo(kSearchRoute);
    // One search for each listed event: more would mean that an event outside the list was
    // searched or one was searched twice, fewer that an event has no registrations behind it.
    QCOMPARE(searches.size(), offline().events().size());
    for (const RecordedRequest &search : searches)
        QVERIFY(search.body.contains(R"("name":"")"));

    // The main guest's state comes from the counts and the escorts.
    const auto fresh = offline().registration(SeedData::freshWithTwoEscorts);
    // Must come before the first dereference; QVERIFY leaves the test when the registration is
    // missing.
    QVERIFY(fresh);
    QCOMPARE(fresh->eventName, kMainEventName);
    QCOMPARE(fresh->guestInfo.firstName, QStringLiteral("Anna"));
    QCOMPARE(fresh->guestInfo.mainGuestCheckedIn, false);
    QCOMPARE(fresh->guestInfo.escortPersons->size(), 2);
    // Together with the next registration this fixes what the two flags mean: a guest inside has
    // the first one alone, a guest who left has both. Checking out does not take the check-in
    // back.
    const auto inside = offline().registration(SeedData::checkedInWithEscort);
    QCOMPARE(inside->guestInfo.mainGuestCheckedIn, true);
    QCOMPARE(inside->guestInfo.mainGuestCheckedOut, false);
    const auto left = offline().registration(SeedData::checkedOut);
    QCOMPARE(left->guestInfo.mainGuestCheckedIn, true);
    QCOMPARE(left->guestInfo.mainGuestCheckedOut, true);
    QVERIFY(offline().listStand());

    // Another door checks Anna in; the next refresh knows it.
    server().state().checkInOut(SeedData::freshWithTwoEscorts, mainGuestOnly(), QString());
    // Created before the refresh, because a spy records only what is emitted after it was made.
    QSignalSpy listChanged(&offline(), &OfflineDoor::listChanged);
    Async::waitFor(offline().refreshList());
    QVERIFY(listChanged.size() >= 1);
    QCOMPARE(offline().registration(SeedData::freshWithTwoEscorts)->guestInfo.mainGuestCheckedIn, true);

    // A week after its end an event leaves the list, with its guests.
    QVERIFY(offline().registration(SeedData::noBadgeVisitor));
    QJsonObject ended = server().state().eventJson(*server().state().event(SeedData::noBadgeEventId));
    // Eight days, one more than the week an event is kept: 8 * 24 * 3600 = 691200 seconds,
    // multiplied in 64 bits to milliseconds.
    ended.insert(QStringLiteral("endDate"), QDateTime::currentMSecsSinceEpoch() - 8 * 24 * 3600 * qint64(1000));
    server().putEvent(ended);
    Async::waitFor(offline().refreshList());
    QVERIFY(!offline().registration(SeedData::noBadgeVisitor));
    for (const OfflineEvent &event : offline().events())
        QVERIFY(event.id != SeedData::noBadgeEventId);
}

// Nobody asks for a refresh in this test, so a second round of searches can come only from the
// door's own timing.
void TestOfflineDoor::listIsRefreshedOnItsOwn()
{
    // Set before the mode is turned on, so that the test need not wait for the usual intervals.
    OfflineDoor::setIntervalsForTests(300, 200);
    startOffline();
    // startOffline() waits for the first list, so one round has been counted here. With five
    // events that is 5 searches, and the next line waits for 10. Had a second round begun already,
    // the wait would simply ask for more.
    const qsizetype firstRound = server().requestsTo(kSearchRoute).size();
    QTRY_VERIFY(server().requestsTo(kSearchRoute).size() >= 2 * firstRound);
}

// Takes one guest through the three answers the door has without a server: admitted, amber in the
// same shift, refused in a later one. The number of waiting entries shows that only an admission
// adds to the queue.
void TestOfflineDoor::serverGoneAdmitsFromTheListAndRefusesTheSecondScan()
{
    startOffline();
    server().setReachable(false);
    // Taken from the system clock and not from m_clock, which scanOffline() moves ahead. The
    // check-in date is compared with it further down.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The server has just gone and the door has made no call since, so this first ticket also
    // covers the way from a failed lookup to the list.
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::Success));

    const ScanResult admitted = *session().panel().result;
    QVERIFY(admitted.decidedOffline);
    QCOMPARE(admitted.eventName, kMainEventName);
    // The panel's data and the words on the screen are checked separately: success() turns the one
    // into the other.
    const ScannerOverlaySuccessContent shown = DoorPanelContent::success(session().panel(), QString(), false);
    QVERIFY(shown.offline);
    QCOMPARE(shown.actionName, QStringLiteral("Offline eingecheckt – wird übertragen"));
    QCOMPARE(shown.guestName, QStringLiteral("Anna Schmidt"));
    QCOMPARE(session().history()->at(0).outcome, Outcome::CheckedInOffline);
    // An offline admission offers no undo in the history.
    QVERIFY(!session().history()->at(0).canBeUndone());
    QCOMPARE(offline().waitingCount(), 1);
    // The admission exists only in the queue so far; no check-in request has reached the server.
    QVERIFY(sentCheckInOuts(server()).isEmpty());

    // Known to be gone: the next ticket does not wait for a lookup at all.
    scanOffline(ticket(SeedData::lastNameOnly), Kind::Success);
    QVERIFY(session().panel().result->decidedOffline);
    QCOMPARE(offline().waitingCount(), 2);

    // The first ticket again: this door let her in in this shift, so the
    // amber panel names her and when.
    scanOffline(ticket(SeedData::freshWithTwoEscorts), Kind::AlreadyScanned);
    QCOMPARE(session().panel().guestName, QStringLiteral("Anna Schmidt"));
    QVERIFY(session().panel().scannedAt.isValid());
    QCOMPARE(offline().waitingCount(), 2);

    // In a later shift the local list still knows her: refused, with the
    // time this door let her in.
    session().end();
    scanOffline(ticket(SeedData::freshWithTwoEscorts), Kind::Failure);
    const ScanResult refused = *session().panel().result;
    QVERIFY(refused.decidedOffline);
    QVERIFY(refused.refusedAsCheckedIn);
    // Not earlier than the start of this test, so it is the time of this door's admission and no
    // date from the seeded data.
    QVERIFY(*refused.guestInfo->mainGuestCheckinDate >= before);
    const ScannerOverlayFailureContent red =
        DoorPanelContent::failure(session().panel(), 0, QDateTime::currentDateTime());
    // Only the beginning is compared, since the time that follows differs from run to run.
    QVERIFY2(red.detail.startsWith(QStringLiteral("Offline eingecheckt um ")), qPrintable(red.detail));
    QVERIFY(!red.showGuestDetailsButton);
    QCOMPARE(offline().waitingCount(), 2);
}

// Exactly once and in order are checked together, by comparing the full list of check-ins the
// server received.
void TestOfflineDoor::queueIsSentExactlyOnceInOrderWhenTheServerIsBack()
{
    startOffline();
    server().setReachable(false);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    scanOffline(ticket(SeedData::freshWithTwoEscorts), Kind::Success);
    scanOffline(ticket(SeedData::lastNameOnly), Kind::Success);
    // Closes the span in which both admissions were made. The pause that follows puts at least 300
    // ms between this moment and any sending, so a check-in dated at sending would fall outside
    // the span.
    const qint64 admitted = QDateTime::currentMSecsSinceEpoch();
    QTest::qWait(300);

    server().setReachable(true);
    // The probe finds the server back and the queue goes out.
    QTRY_COMPARE(offline().waitingCount(), 0);
    // Leaves time for a second sending of the same entries to show up; an empty queue alone would
    // not reveal it.
    QTest::qWait(600);
    // "in:m out:" stands for the main guest checked in and nobody checked out. The first guest
    // admitted is the first one sent.
    QCOMPARE(sentCheckInOuts(server()),
             QStringList({SeedData::freshWithTwoEscorts + QStringLiteral(" in:m out:"),
                          SeedData::lastNameOnly + QStringLiteral(" in:m out:")}));
    // Dated when the door let them in, not when the server heard of it.
    const qint64 date =
        visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckinDate")).toInteger();
    QVERIFY(date >= before && date <= admitted);
    QVERIFY(OfflineDoor::isServiceUnreachable() == false);
}

// The door cannot tell a lost answer from a lost request. It has to keep the entry and ask the
// server what it knows before sending again; sent blindly, the entry would come back as a refusal.
void TestOfflineDoor::lostAnswerIsConfirmedWithoutASecondSend()
{
    startOffline();
    server().setReachable(false);
    scanOffline(ticket(SeedData::freshWithTwoEscorts), Kind::Success);

    // The server stores the check-in, but its answer never arrives.
    server().dropAnswer(checkInOutRoute);
    server().setReachable(true);
    QTRY_VERIFY(!server().requestsTo(checkInOutRoute).isEmpty());
    // The request reaches the server before the door notices that no answer comes, hence this
    // second wait for the failed try to be noted. With an empty queue value(0) gives a default
    // entry instead of reading past the end.
    QTRY_VERIFY(offline().queue().waiting(offline().owner()).value(0).attempts > 0);
    QVERIFY(visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool());
    QCOMPARE(offline().waitingCount(), 1);

    server().clearSwitches();
    // From here on the recorded requests are those of the next try alone, which the count of zero
    // check-ins below depends on.
    server().clearRequests();
    QTRY_COMPARE(offline().waitingCount(), 0);
    // Read first; the server had it, so nothing went out again.
    QVERIFY(server().requestsTo(lookupByIdRoute).size() >= 1);
    QCOMPARE(server().requestsTo(checkInOutRoute).size(), 0);
    QVERIFY(offline().conflicts().isEmpty());
}

void TestOfflineDoor::refusalOfAQueuedEntryIsAConflict_data()
{
    QTest::addColumn<bool>("checkInDisabled");
    QTest::addColumn<QString>("message");
    QTest::newRow("checked in at another door meanwhile")
        << false << QStringLiteral("Anna Schmidt ist bereits eingecheckt.");
    QTest::newRow("check-in closed meanwhile")
        << true << QStringLiteral("Der Check-in ist für diese Veranstaltung deaktiviert.");
}

// A refusal is a verdict: the entry leaves the queue and becomes a conflict, shown in the history
// and in a notice.
void TestOfflineDoor::refusalOfAQueuedEntryIsAConflict()
{
    QFETCH(bool, checkInDisabled);
    QFETCH(QString, message);
    startOffline();
    server().setReachable(false);
    scanOffline(ticket(SeedData::freshWithTwoEscorts), Kind::Success);

    if (checkInDisabled) {
        // Reads the whole record, changes one field and puts it back under the same event, so
        // everything else about the guest stays as it was.
        QJsonObject record = visitor(SeedData::freshWithTwoEscorts);
        record.insert(QStringLiteral("disableCheckin"), true);
        server().putVisitor(record, SeedData::mainEventId);
    } else {
        // Changes the server's state without a request, so the count of check-in requests at the
        // end holds only what this door sent.
        server().state().checkInOut(SeedData::freshWithTwoEscorts, mainGuestOnly(), QString());
    }
    // Has to exist before the server is back, since the queue may go out at any time after that.
    QSignalSpy conflicts(&offline(), &OfflineDoor::conflictFound);
    server().setReachable(true);
    QTRY_COMPARE(conflicts.size(), 1);

    // The refused entry waits no longer, although the server did not take the check-in from this
    // door.
    QCOMPARE(offline().waitingCount(), 0);
    QCOMPARE(offline().conflicts().size(), 1);
    QCOMPARE(offline().conflicts().at(0).message, message);
    QCOMPARE(session().history()->at(0).outcome, Outcome::Conflict);
    QCOMPARE(session().history()->at(0).guestName, QStringLiteral("Anna Schmidt"));
    QCOMPARE(session().history()->at(0).message, message);
    QTRY_VERIFY(m_notices.contains(QStringLiteral("Konflikt: Anna Schmidt – ") + message));
    // Sent once, never again.
    QTest::qWait(600);
    QCOMPARE(server().requestsTo(checkInOutRoute).size(), 1);
}

// Answers that say nothing about the guest: errors of the service, of a proxy or of a portal.
// Without Retry-After the first pause is 2000 ms; with "Retry-After: 3" it is 3000 ms.
void TestOfflineDoor::answerWithoutVerdictIsTriedAgainOnItsOwn_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("header"); // "name: value", or ""
    QTest::addColumn<qint64>("pauseMs"); // the first pause planned

    const QByteArray apiError = R"({"errorType": "INTERNAL", "errorMessage": "Bitte später erneut versuchen."})";
    const QByteArray json = "application/json";
    const QByteArray html = "text/html";
    QTest::newRow("500 with a JSON error") << 500 << apiError << json << QByteArray() << qint64(2000);
    QTest::newRow("503 with a JSON error and Retry-After")
        << 503 << apiError << json << QByteArray("Retry-After: 3") << qint64(3000);
    QTest::newRow("502 page of a proxy") << 502 << QByteArray("<html><body>Bad Gateway</body></html>") << html
                                         << QByteArray() << qint64(2000);
    QTest::newRow("429 with a JSON error and Retry-After")
        << 429 << apiError << json << QByteArray("Retry-After: 3") << qint64(3000);
    QTest::newRow("408 with a JSON error") << 408 << apiError << json << QByteArray() << qint64(2000);
    QTest::newRow("302 to a portal") << 302 << QByteArray() << html << QByteArray("Location: http://127.0.0.1:9/portal")
                                     << qint64(2000);
    // The status alone is not enough to count as success: here it is 200, but the body is a web
    // page and not the service's JSON.
    QTest::newRow("200 with a portal's page") << 200 << QByteArray("<html><body>Bitte im WLAN anmelden</body></html>")
                                              << html << QByteArray() << qint64(2000);
}

void TestOfflineDoor::answerWithoutVerdictIsTriedAgainOnItsOwn()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, header);
    QFETCH(qint64, pauseMs);
    startOffline();
    server().setReachable(false);
    scanOffline(ticket(SeedData::freshWithTwoEscorts), Kind::Success);

    // Made before the queue can go out, so that the line about the planned try falls into what it
    // reads.
    const LogTail log;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Splits at the first colon only, so "Retry-After: 3" gives "Retry-After" and "3", and an
    // address in a Location header keeps its own colons.
    if (!header.isEmpty())
        headers.append({header.left(header.indexOf(':')), header.mid(header.indexOf(':') + 1).trimmed()});
    server().forceResponse(checkInOutRoute, status, body, contentType, headers);
    QSignalSpy conflicts(&offline(), &OfflineDoor::conflictFound);
    server().setReachable(true);

    // The answer is no verdict: the entry waits, no conflict, and the next
    // try is planned.
    const QString planned =
        QStringLiteral("[QueueSender]: sendWaiting(): failed run 1, next try in %1 ms").arg(pauseMs);
    // The pause is visible only in the log, so the test is bound to the wording of that line. For
    // a row with 3000 it has to end in "next try in 3000 ms".
    QTRY_VERIFY2(log.text().contains(planned), qPrintable(log.text()));
    QCOMPARE(offline().waitingCount(), 1);
    QVERIFY(offline().conflicts().isEmpty());
    // The forced answer took the place of the handling, so the server has stored nothing yet.
    QVERIFY(!visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool());

    // The service answers again, and nothing else happens (no scan, no
    // change of the network): the entry goes out on its own.
    server().clearSwitches();
    // Longer than the usual five seconds of QTRY_COMPARE, because the planned pause of two or
    // three seconds has to pass before the next try even starts.
    QTRY_COMPARE_WITH_TIMEOUT(offline().waitingCount(), 0, 15000);
    QVERIFY(visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool());
    QVERIFY(offline().conflicts().isEmpty());
    QCOMPARE(conflicts.size(), 0);
    // Sent before without a verdict, so read first: the lookup by id came
    // before the last check-in request.
    const QList<RecordedRequest> requests = server().requests();
    // -1 means that no such request was seen.
    qsizetype lastLookup = -1;
    qsizetype lastCheckIn = -1;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        // The comparison heeds upper and lower case, and the two endings differ, so a lookup is
        // not taken for a check-in. Later matches overwrite earlier ones, which leaves the last of
        // each kind.
        if (requests[i].path.endsWith(QStringLiteral("/checkin")))
            lastLookup = i;
        else if (requests[i].path.endsWith(QStringLiteral("/checkInOut")))
            lastCheckIn = i;
    }
    // Needed beside the next check: with no lookup at all, -1 would be smaller than any position
    // and pass it.
    QVERIFY(lastLookup >= 0);
    QVERIFY(lastLookup < lastCheckIn);
}

void TestOfflineDoor::retryAfterHoldsBackEveryRun()
{
    startOffline();
    server().setReachable(false);
    scanOffline(ticket(SeedData::freshWithTwoEscorts), Kind::Success);

    const LogTail log;
    // Retry-After counts in seconds, so 120 has to appear as 120000 ms in the log.
    server().forceResponse(checkInOutRoute, 429, R"({"errorType": "RATE_LIMIT", "errorMessage": "Zu viele Anfragen"})",
                           "application/json", {{QByteArrayLiteral("Retry-After"), QByteArrayLiteral("120")}});
    server().setReachable(true);
    QTRY_VERIFY2(
        log.text().contains(QStringLiteral("[QueueSender]: sendWaiting(): failed run 1, next try in 120000 ms")),
        qPrintable(log.text()));
    // Waits until the first run has ended, so the run started by hand below is one of its own.
    QTRY_VERIFY(log.text().contains(QStringLiteral("[OfflineDoor]: sendQueue(): 0 sent, 0 conflicts, stopped: ")));
    QCOMPARE(server().requestsTo(checkInOutRoute).size(), 1);

    // The server asked for two minutes: a run asked for meanwhile (the
    // network back, the probe) sends nothing, and the entry keeps waiting.
    server().clearSwitches();
    // The server would answer properly by now, so only the pause it asked for can hold this run
    // back. The wait ends when the run does, and the counts below are final for it.
    Async::waitFor(offline().sendQueue());
    QCOMPARE(server().requestsTo(checkInOutRoute).size(), 1);
    // Not even the read that comes before a second sending goes out during the pause.
    QVERIFY(server().requestsTo(lookupByIdRoute).isEmpty());
    QCOMPARE(offline().waitingCount(), 1);
    QVERIFY(offline().conflicts().isEmpty());
    QVERIFY(log.text().contains(QStringLiteral("stopped: the server asked to wait (Retry-After)")));
}

// Three reasons why the list gives no answer: the registration is unknown, the text is no ticket
// address, or the persons are to be chosen by hand. The last one names its reason in the note,
// even though that guest may be in the list.
void TestOfflineDoor::ticketTheListCannotDecideStaysGrey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escortMode");
    QTest::addColumn<QString>("note");
    const QString notCheckable = QStringLiteral("Ticket offline nicht prüfbar");
    QTest::newRow("registration not in the list") << QStringLiteral("checkin/v-9999?type=main")
                                                  << QStringLiteral("EscortCheckinMode.mainGuestOnly") << notCheckable;
    QTest::newRow("no checkin segment") << QStringLiteral("VIP-2024-0042")
                                        << QStringLiteral("EscortCheckinMode.mainGuestOnly") << notCheckable;
    QTest::newRow("persons chosen on the details screen")
        << QStringLiteral("checkin/v-1001?type=main") << QStringLiteral("EscortCheckinMode.manualSelection")
        << notCheckable + QStringLiteral(" – Auswahl der Personen nur online");
}

void TestOfflineDoor::ticketTheListCannotDecideStaysGrey()
{
    QFETCH(QString, text);
    QFETCH(QString, escortMode);
    QFETCH(QString, note);
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), escortMode);
    startOffline();
    server().setReachable(false);
    // The address of the server is known only at run time, so the rows hold just the path. A text
    // without that beginning, such as "VIP-2024-0042", is scanned as it stands.
    const QString scanned = text.startsWith(QStringLiteral("checkin/")) ? m_server->baseUrl() + text : text;
    session().submit(scanned);
    QVERIFY(waitForPanel(Kind::NoConnection));
    const ScanResult grey = *session().panel().result;
    // The same message in all rows; what sets them apart is the note.
    QCOMPARE(grey.errorMessage, kNoConnection);
    QCOMPARE(grey.offlineNote, note);
    QVERIFY(!grey.decidedOffline);
    const ScannerOverlayFailureContent shown =
        DoorPanelContent::failure(session().panel(), 0, QDateTime::currentDateTime());
    QVERIFY(shown.connectionLost);
    QVERIFY2(shown.detail.startsWith(note), qPrintable(shown.detail));
    // An undecided ticket must leave nothing to send later, since nobody was admitted.
    QCOMPARE(offline().waitingCount(), 0);
    QCOMPARE(session().history()->at(0).outcome, Outcome::NoConnection);
}

void TestOfflineDoor::modeOffKeepsTheListWithoutNames()
{
    // Off, as by default: the door keeps its list for the event and status
    // of each ticket, without names, e-mail addresses or escorts.
    session();
    QVERIFY(!offline().isActive());
    // Waits for events first: before the first refresh has begun, "not refreshing" holds as well,
    // and the second wait alone could end too early.
    QTRY_VERIFY(!offline().events().isEmpty());
    QTRY_VERIFY(!offline().isRefreshing());
    // Used again after the mode was on, so both checks mean the same. A registration missing from
    // the list gives false. The escorts must be there as an empty list, as they are dereferenced.
    const auto withoutNames = [this] {
        const std::optional<OfflineRegistration> kept = offline().registration(SeedData::freshWithTwoEscorts);
        return kept && kept->eventId == SeedData::mainEventId && !kept->admissible && !kept->guestInfo.firstName
            && !kept->guestInfo.lastName && !kept->guestInfo.email && kept->guestInfo.escortPersons->isEmpty();
    };
    QVERIFY(withoutNames());
    for (const OfflineEvent &event : offline().events())
        QVERIFY(!event.personal);

    // Nobody is admitted from it.
    server().setReachable(false);
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::NoConnection));
    // No note at all: with the mode off the panel does not speak of an offline check, unlike the
    // grey panels with the mode on.
    QCOMPARE(session().panel().result->offlineNote, QString());
    QVERIFY(!session().panel().result->decidedOffline);
    QCOMPARE(offline().waitingCount(), 0);

    // Turned on, the names come; turned off again, they go, the list stays.
    server().setReachable(true);
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    // A registration that is missing for a moment counts as not admissible here, so the wait goes
    // on instead of dereferencing nothing.
    QTRY_VERIFY(offline().registration(SeedData::freshWithTwoEscorts).value_or(OfflineRegistration {}).admissible);
    QTRY_VERIFY(!offline().isRefreshing());
    QCOMPARE(offline().registration(SeedData::freshWithTwoEscorts)->guestInfo.lastName, QStringLiteral("Schmidt"));
    OfflineSettings::instance().setMode(OfflineMode::Off);
    // Checked without any waiting: the names must be gone by the time setMode() returns.
    QVERIFY(withoutNames());
    QVERIFY(QFile::exists(offline().guestList().path()));
}

void TestOfflineDoor::otherEventIsAskedBeforeAnythingIsSent_data()
{
    QTest::addColumn<bool>("serverGone");
    QTest::addColumn<bool>("admit");
    QTest::newRow("online, admitted anyway") << false << true;
    QTest::newRow("online, cancelled") << false << false;
    QTest::newRow("offline, admitted anyway") << true << true;
    QTest::newRow("offline, cancelled") << true << false;
}

// The question comes before both ways of admitting. Until it is answered nothing may be sent or
// queued; afterwards a yes takes the way the server's state calls for.
void TestOfflineDoor::otherEventIsAskedBeforeAnythingIsSent()
{
    QFETCH(bool, serverGone);
    QFETCH(bool, admit);
    // Limits the door to the main event, which makes the guest scanned below one of another event.
    OfflineSettings::instance().setDoorEventIds({SeedData::mainEventId});
    startOffline();
    if (serverGone)
        server().setReachable(false);

    session().submit(ticket(SeedData::noBadgeVisitor));
    QVERIFY(waitForPanel(Kind::Question));
    QCOMPARE(session().panel().question,
             QStringLiteral("Anderes Event: ") + kOtherEventName + QStringLiteral(" – trotzdem einchecken?"));
    QVERIFY(session().panel().holdsInput());
    const ScannerOverlayFailureContent asked =
        DoorPanelContent::failure(session().panel(), 0, QDateTime::currentDateTime());
    QVERIFY(asked.question);
    QVERIFY(asked.detail.contains(QStringLiteral("Julia Schmitt")));
    // Time for a request sent behind the question's back to arrive before the list of requests is
    // checked.
    QTest::qWait(200);
    QVERIFY(sentCheckInOuts(server()).isEmpty());
    QCOMPARE(offline().waitingCount(), 0);

    session().answerQuestion(admit);
    if (!admit) {
        QVERIFY(waitForPanel(Kind::Idle));
        QCOMPARE(session().history()->at(0).outcome, Outcome::Refused);
        QCOMPARE(session().history()->at(0).message, QStringLiteral("Nicht eingecheckt"));
        QTest::qWait(200);
        QVERIFY(sentCheckInOuts(server()).isEmpty());
        QCOMPARE(offline().waitingCount(), 0);
        return;
    }
    QVERIFY(waitForPanel(Kind::Success));
    QCOMPARE(session().panel().result->eventName, kOtherEventName);
    // The question does not change who decides: the server when it is there, the list when it is
    // gone.
    QCOMPARE(session().panel().result->decidedOffline, serverGone);
    if (serverGone) {
        QCOMPARE(offline().waitingCount(), 1);
    } else {
        // Online the check-in goes straight to the server, once, after the yes.
        QCOMPARE(sentCheckInOuts(server()), QStringList({SeedData::noBadgeVisitor + QStringLiteral(" in:m out:")}));
    }
}

// If the door kept to a choice that no longer matches any event in its list, it would ask at every
// ticket. It admits all events instead.
void TestOfflineDoor::staleChoiceOfEventsAsksNothing()
{
    // The one event chosen for this door is no longer current.
    OfflineSettings::instance().setDoorEventIds({QStringLiteral("ev-vorjahr")});
    startOffline();
    // The settings screen shows what the door does: every event checked.
    QVERIFY(offline().admitsEvent(SeedData::noBadgeEventId));
    session().submit(ticket(SeedData::noBadgeVisitor));
    // Success comes directly; a question would leave the panel at another kind and the wait would
    // run out.
    QVERIFY(waitForPanel(Kind::Success));
    QCOMPARE(session().panel().result->eventName, kOtherEventName);
}

void TestOfflineDoor::declinedRegistrationSaysSo()
{
    startOffline();
    const QString declined = QStringLiteral("v-1010");
    QCOMPARE(offline().registration(declined)->status, QStringLiteral("DECLINED"));
    // The server is up in the first round and gone in the second; the question has to read the
    // same in both.
    for (const bool serverGone : {false, true}) {
        server().setReachable(!serverGone);
        scanOffline(ticket(declined), Kind::Question);
        QCOMPARE(session().panel().question, QStringLiteral("Status: Abgesagt – trotzdem einchecken?"));
        QCOMPARE(session().panel().result->statusWords, QStringLiteral("Abgesagt"));
        // A no is not remembered as an admission: the same ticket brings the question again in the
        // next round and once more below, not the amber panel.
        session().answerQuestion(false);
    }
    QVERIFY(sentCheckInOuts(server()).isEmpty());
    QCOMPARE(offline().waitingCount(), 0);

    // Admitted anyway, the panel still says what the registration is.
    server().setReachable(true);
    scanOffline(ticket(declined), Kind::Question);
    session().answerQuestion(true);
    QVERIFY(waitForPanel(Kind::Success));
    const ScannerOverlaySuccessContent shown = DoorPanelContent::success(session().panel(), QString(), false);
    // The yes admits the guest but does not hide the status from the person at the door.
    QCOMPARE(shown.statusLine, QStringLiteral("Status: Abgesagt"));
    QCOMPARE(shown.eventName, kMainEventName);
}

void TestOfflineDoor::registrationIsHeededInEveryMode_data()
{
    QTest::addColumn<bool>("offlineMode");
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("eventName");
    // Builds the four cases once for each mode, eight rows in all, with the mode in the name of
    // the row.
    for (const bool on : {false, true}) {
        const char *mode = on ? "mode on" : "mode off";
        QTest::addRow("declined, %s", mode) << on << QStringLiteral("v-1010")
                                            << QStringLiteral("Status: Abgesagt – trotzdem einchecken?")
                                            << kMainEventName;
        // The guest search lists no waiting list: its event is not known,
        // its status is.
        QTest::addRow("waiting list, %s", mode) << on << QStringLiteral("v-1024")
                                                << QStringLiteral("Status: Warteliste – trotzdem einchecken?")
                                                << QString();
        QTest::addRow("invited without a reply, %s", mode)
            << on << QStringLiteral("v-1019") << QStringLiteral("Status: Eingeladen – trotzdem einchecken?")
            << kMainEventName;
        // By default the door admits the running events only; this one
        // starts the day after tomorrow.
        QTest::addRow("an event that is not running yet, %s", mode)
            << on << kLaterGuest
            << QStringLiteral("Anderes Event: ") + kLaterEventName + QStringLiteral(" – trotzdem einchecken?")
            << kLaterEventName;
    }
}

// The offline mode decides whether guests are admitted without a server, not whether the door
// heeds event and status. The same ticket must bring the same question with the mode on and off.
void TestOfflineDoor::registrationIsHeededInEveryMode()
{
    QFETCH(bool, offlineMode);
    QFETCH(QString, visitorId);
    QFETCH(QString, question);
    QFETCH(QString, eventName);
    if (visitorId == kLaterGuest) {
        // Two days ahead, 2 * 24 * 3600 * 1000 = 172800000 ms; the event ends four hours after its
        // start.
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + qint64(2) * 24 * 3600 * 1000;
        server().putEvent(QJsonObject {{"id", "ev-uebermorgen"},
                                       {"displayName", kLaterEventName},
                                       {"status", "OK"},
                                       {"useDate", true},
                                       {"startDate", start},
                                       {"endDate", start + 4 * 3600 * 1000}});
        // A copy of an ordinary registration under a new id, so that nothing but the event can
        // cause the question. It is put on the server before the door fetches its list.
        QJsonObject guest = visitor(SeedData::freshWithTwoEscorts);
        guest.insert(QStringLiteral("visitorId"), kLaterGuest);
        server().putVisitor(guest, QStringLiteral("ev-uebermorgen"));
    }
    if (offlineMode) {
        startOffline();
    } else {
        session();
        // Needed with the mode off as well: the event's name comes from the list, and a scan
        // before the list is there would not know it.
        QVERIFY(AppFixture::waitForDoorList());
    }
    // The server answers: the lookup's status and the list's event decide
    // before anything is sent.
    session().submit(ticket(visitorId));
    QVERIFY(waitForPanel(Kind::Question));
    QCOMPARE(session().panel().question, question);
    QCOMPARE(session().panel().result->eventName, eventName);
    // For the waiting list no event is expected, and any text contains the empty one, so the check
    // would say nothing there.
    if (!eventName.isEmpty()) {
        QVERIFY(DoorPanelContent::failure(session().panel(), 0, QDateTime::currentDateTime())
                    .detail.contains(eventName));
    }
    QTest::qWait(200);
    QVERIFY(sentCheckInOuts(server()).isEmpty());
    session().answerQuestion(false);
    QVERIFY(waitForPanel(Kind::Idle));
    // A no must not send anything late either.
    QTest::qWait(100);
    QVERIFY(sentCheckInOuts(server()).isEmpty());
    QCOMPARE(offline().waitingCount(), 0);
}

void TestOfflineDoor::endedEventIsRefusedOffline()
{
    // Chosen for this door, so no question comes first.
    const QString sommerfest = QStringLiteral("ev-sommerfest");
    OfflineSettings::instance().setDoorEventIds({SeedData::mainEventId, sommerfest});
    startOffline();
    // Stays 0 when the list lacks the event, which the check after the loop catches. The date is
    // taken from the door's own list, and the expected message is built from it.
    qint64 end = 0;
    for (const OfflineEvent &event : offline().events()) {
        if (event.id == sommerfest)
            end = event.endDate;
    }
    QVERIFY(end > 0);
    server().setReachable(false);
    scanOffline(ticket(QStringLiteral("v-3003")), Kind::Failure);
    // Written in local time; an end on 24 December at half past six in the evening reads "24.12.,
    // 18:30".
    QCOMPARE(session().panel().result->errorMessage,
             QStringLiteral("Sommerfest der Belegschaft – beendet am ")
                 + QDateTime::fromMSecsSinceEpoch(end).toLocalTime().toString(QStringLiteral("dd.MM., HH:mm")));
    QCOMPARE(offline().waitingCount(), 0);

    // A guest of a running event is admitted offline as before.
    scanOffline(ticket(SeedData::freshWithTwoEscorts), Kind::Success);
    QCOMPARE(offline().waitingCount(), 1);
}

void TestOfflineDoor::panelsNameTheEvent()
{
    startOffline();
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::Success));
    QCOMPARE(DoorPanelContent::success(session().panel(), QString(), false).eventName, kMainEventName);

    // A refusal of the server names it as well.
    scanOffline(ticket(SeedData::checkedInWithEscort), Kind::Failure);
    // Makes sure that the server refused here and not the list, since both can lead to a red
    // panel.
    QVERIFY(!session().panel().result->decidedOffline);
    QVERIFY(
        DoorPanelContent::failure(session().panel(), 0, QDateTime::currentDateTime()).detail.contains(kMainEventName));
}

// The list goes with the logout, but an admission not yet sent must survive it, and may be sent
// only under the account that made it.
void TestOfflineDoor::logoutDeletesTheListAndKeepsWaitingEntries()
{
    startOffline();
    // Both paths are noted while the account is signed in, to look for the files after the logout.
    const QString listPath = offline().guestList().path();
    const QString queuePath = offline().queue().path();
    server().setReachable(false);
    scanOffline(ticket(SeedData::freshWithTwoEscorts), Kind::Success);

    // Only the owner may read either file, its journal, or their folder.
    for (const QString &path :
         {listPath, listPath + QStringLiteral("-wal"), queuePath, queuePath + QStringLiteral("-wal")}) {
        // "-wal" is the journal SQLite keeps beside a database in write-ahead mode. It holds the
        // same data as the database and so needs the same protection.
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(modeOf(path), 0600);
    }
    // A folder also needs the execute bit to be entered, hence 0700 and not 0600.
    QCOMPARE(modeOf(QFileInfo(listPath).absolutePath()), 0700);
    // Kept for the questions to the queue after the logout, when the door itself reports nothing
    // waiting.
    const QString owner = offline().owner();

    locate<AuthService>().triggerAuthEvent(false);
    QTRY_VERIFY(!QFile::exists(listPath));
    QVERIFY(!QFile::exists(listPath + QStringLiteral("-wal")));
    // The two counts differ on purpose: the door counts for the account signed in, the queue for
    // the owner named.
    QCOMPARE(offline().waitingCount(), 0);
    QCOMPARE(offline().queue().waitingCount(owner), 1);

    // Another account signs in: the entry is not its to send.
    server().setReachable(true);
    m_server->signInAs(SeedCredentials::specialEmail);
    locate<AuthService>().triggerAuthEvent(true);
    // Long enough for a wrong sending to arrive; the check that nothing was sent needs the time to
    // mean something.
    QTest::qWait(600);
    QVERIFY(sentCheckInOuts(server()).isEmpty());
    QCOMPARE(offline().queue().waitingCount(owner), 1);

    // The account that made it signs in again: it goes, once.
    m_server->signInAs();
    locate<AuthService>().triggerAuthEvent(true);
    QTRY_COMPARE(offline().queue().waitingCount(owner), 0);
    QTest::qWait(400);
    QCOMPARE(sentCheckInOuts(server()), QStringList({SeedData::freshWithTwoEscorts + QStringLiteral(" in:m out:")}));
}

// An update in the field finds a list with fewer columns. The door has to go on with it and fill
// in what is missing by a refresh, not fail at the old tables.
void TestOfflineDoor::listOfAnEarlierVersionIsTakenOver()
{
    // A list as the version before stored it: its events lack the start and
    // whether names are kept.
    const QString path = OfflineGuestList::defaultPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // A connection with its own name, apart from the door's. It lives in a block because Qt
        // wants the database and query objects gone before the connection is removed.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old-list"));
        old.setDatabaseName(path);
        QVERIFY(old.open());
        QSqlQuery query(old);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT)")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE events(id TEXT PRIMARY KEY, name TEXT, end_date INTEGER, "
                                          "kept INTEGER, total INTEGER, fetched_at INTEGER)")));
        // An event that has long ended, with values in all six old columns, so the tables taken
        // over are not empty.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO events VALUES('ev-alt', 'Altes Event', 1, 0, 0, 1)")));
        old.close();
    }
    // Only possible after the block above has closed; with a query or database object alive Qt
    // would warn that the connection is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("old-list"));

    session();
    QVERIFY(AppFixture::waitForDoorList());
    // An empty text means that the refresh met no failure, so the old tables did not get in its
    // way.
    QCOMPARE(offline().refreshFailure(), QString());
    const std::optional<OfflineRegistration> kept = offline().registration(SeedData::freshWithTwoEscorts);
    QVERIFY(kept);
    QCOMPARE(kept->eventId, SeedData::mainEventId);
    QVERIFY(kept->eventEndDate > 0);
    // Both conditions must hold for the same event: the main event is listed and its start, which
    // the old table had no column for, is known.
    bool startKnown = false;
    for (const OfflineEvent &event : offline().events())
        startKnown = startKnown || (event.id == SeedData::mainEventId && event.startDate > 0);
    QVERIFY(startKnown);
}

VANTORA_TEST_MAIN(TestOfflineDoor)
#include "tst_offline_door.moc"
