// The door session without any screen, against the stand-in server over
// loopback: scans that outlive the screens, time-outs that end in the grey
// panels, retries and undos that read the server's state before sending
// anything again, red panels that wait for the staff, the repeat rules of
// the scanner, group naming, counts per event, the end of a shift, an
// expired sign-in (renewed, or refused and shown as such) and the
// credential store's open jobs.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "form_codec.h"
#include "locator.h"
#include "platform/clock.h"
#include "log_tail.h"
#include "platform/async.h"
#include "platform/call_timeouts.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "recording_peer.h"
#include "server_fixture.h"
#include "services/attendance_book.h"
#include "services/auth_api_service.h"
#include "services/auth_service.h"
#include "services/auth_token_service.h"
#include "services/check_in_service.h"
#include "services/door_session.h"
#include "services/scan_outcome_text.h"
#include "services/snackbar_service.h"
#include "states/scan_history_model.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace CheckInRequests;
using Kind = DoorPanel::Kind;

// The table of repeatRules_data() has a column of this enum, and Qt Test carries columns as
// QVariant, so the type must be known as a metatype. The macro has to stand at global scope, hence
// before the unnamed namespace.
Q_DECLARE_METATYPE(DoorPanel::Kind)

namespace {
// The expected texts are compared word for word with ScanResult::errorMessage. This one belongs to
// a scan whose lookup got no answer: nothing had been sent that could change the guest.
const QString kNoConnection = QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft");
// Expected once the check-in call itself went out without a usable answer. It may or may not be
// stored, which is why the text speaks of the check-in and not of the ticket.
const QString kCheckInUnconfirmed = QStringLiteral("Verbindung unterbrochen – Check-in nicht bestätigt");
const QString kSignInExpired = QStringLiteral("Anmeldung abgelaufen – bitte neu anmelden");
const QString tokenRoute = QStringLiteral("auth/oauth/token");
const QByteArray kInvalidTokenBody = R"({"error":"invalid_token","error_description":"Token expired"})";

// A whole HTTP answer: 401 with the body of an expired token.
QByteArray invalidTokenAnswer()
{
    // The length is computed from the body, so both stay in step when the text changes; a wrong
    // Content-Length would turn the refusal into a broken answer and the scan into a lost
    // connection.
    return "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(kInvalidTokenBody.size()) + "\r\n\r\n" + kInvalidTokenBody;
}

// A person who left keeps "checkedIn" and gains "checkedOut", so both flags have to be read.
// Absent fields count as false, hence an empty object is not in.
bool isIn(const QJsonObject &person)
{
    return person.value(QStringLiteral("checkedIn")).toBool() && !person.value(QStringLiteral("checkedOut")).toBool();
}
} // namespace

class TestDoorSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void stalledCallEndsInItsGreyPanel_data();
    void stalledCallEndsInItsGreyPanel();
    void retryStoresTheCheckInExactlyOnce_data();
    void retryStoresTheCheckInExactlyOnce();
    void unreadableAnswerOfAStoredCheckInIsConfirmed();
    void undoReversesOnlyWhatIsStillAsTheScanLeftIt_data();
    void undoReversesOnlyWhatIsStillAsTheScanLeftIt();
    void redPanelWaitsForTheStaff();
    void newTicketReplacesTheEarlierGreenAtOnce();
    void repeatRules_data();
    void repeatRules();
    void groupIsNamedByTheTicketsPerson_data();
    void groupIsNamedByTheTicketsPerson();
    void countIsKeptPerEventAndNewestReadWins();
    void doorScansWriteTheLinesOfScanProcessing();
    void hostileTicketsWriteOneBoundedLineEach_data();
    void hostileTicketsWriteOneBoundedLineEach();
    void longTicketIsLoggedCutWithItsLength();
    void endOfTheShiftDropsEverything();
    void expiredSignInIsRenewedOnceAndTheScanGoesThrough_data();
    void expiredSignInIsRenewedOnceAndTheScanGoesThrough();
    void refusedRenewalShowsTheExpiredSignIn_data();
    void refusedRenewalShowsTheExpiredSignIn();
    void signInIsRenewedBeforeItRunsOut_data();
    void signInIsRenewedBeforeItRunsOut();
    void refreshTokenNeverLeavesItsOrigin_data();
    void refreshTokenNeverLeavesItsOrigin();
    void sameAccountSigningInAgainKeepsTheShift();
    void noScanIsTakenWhileTheCredentialStoreIsBusy();

private:
    // Looked up at each call instead of being kept in a member, so no reference is held across the
    // reset in init().
    DoorSession &session() { return locate<DoorSession>(); }
    // Builds the address a scanner would read: ticket("v-1001") gives the server's base address
    // followed by "checkin/v-1001?type=main". No slash is added, so the base address must end in
    // one.
    QString ticket(const QString &visitorId, const QString &query = QStringLiteral("?type=main")) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + query;
    }
    // Returns a bool for QVERIFY in the calling test. A QVERIFY inside the helper would only leave
    // the helper, and the test would run on with the wrong panel.
    bool waitForPanel(Kind kind, int timeoutMs = 5000);
    // The token requests of the refresh grant the server received.
    QList<RecordedRequest> refreshRequests() const;
    // The stored token's expiry lies in the past; the server still takes it.
    static void letStoredExpiryPass();
    // A copy of the server's record at this moment; read it again after each step that should have
    // changed it.
    QJsonObject visitor(const QString &id) { return m_server->server().visitor(id); }
    // Positions count from 0, as in the escort parameter of a ticket. A position past the end
    // gives an empty object, which isIn() reports as not in.
    QJsonObject escort(const QString &id, int position)
    {
        return visitor(id).value(QStringLiteral("escortPersons")).toArray().at(position).toObject();
    }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<RecordingNavigator> m_navigator;
    QStringList m_notices;
    QMetaObject::Connection m_noticeConnection;
    TestClock m_clock;
};

void TestDoorSession::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_navigator = std::make_unique<RecordingNavigator>();
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.mainGuestOnly"));
    m_clock.set(100000);
    Clock::install(&m_clock);
    m_notices.clear();
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool) { m_notices << message; });
}

void TestDoorSession::cleanup()
{
    disconnect(m_noticeConnection);
    SecretStore::releaseHeldJobsForTests();
    // Answers still under way end before the next test's server starts.
    QTRY_COMPARE(session().scansInFlight(), 0);
    Clock::install(nullptr);
    CallTimeouts::restoreDefaults();
    m_navigator.reset();
    m_server.reset();
}

bool TestDoorSession::waitForPanel(Kind kind, int timeoutMs)
{
    // qWaitFor() runs the event loop, without which no answer would be handled. It returns at once
    // if the panel already has this kind, so a test waiting for a second green must first see the
    // panel change, as newTicketReplacesTheEarlierGreenAtOnce() does with Checking.
    if (QTest::qWaitFor([this, kind] { return session().panel().kind == kind; }, timeoutMs))
        return true;
    qWarning("panel %d, not %d", int(session().panel().kind), int(kind));
    return false;
}

QList<RecordedRequest> TestDoorSession::refreshRequests() const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_server->server().requestsTo(tokenRoute)) {
        QString grantType;
        // The route alone does not tell a renewal from a sign-in by password, so the form body is
        // decoded and only the refresh grant is counted. Requests count from the last
        // clearRequests().
        if (FormCodec::value(FormCodec::decode(request.body), QStringLiteral("grant_type"), &grantType)
            && grantType == QLatin1String("refresh_token"))
            found << request;
    }
    return found;
}

void TestDoorSession::letStoredExpiryPass()
{
    AuthTokenService tokens;
    AuthToken token = Async::waitFor(tokens.getAuthToken());
    // Only the expiry changes; access and refresh token are saved back as they were. The session
    // must therefore notice the expiry by itself, as the server gives no refusal to react to.
    token.expirationDate = QDateTime::currentDateTime().addSecs(-60);
    Async::waitFor(tokens.saveAuthToken(token));
}

void TestDoorSession::stalledCallEndsInItsGreyPanel_data()
{
    QTest::addColumn<QString>("route");
    // The message depends on how far the scan got: a lost lookup leaves the ticket unchecked, a
    // lost check-in leaves its result open.
    QTest::addColumn<QString>("message");
    QTest::newRow("stalled lookup") << lookupRoute << kNoConnection;
    QTest::newRow("stalled check-in") << checkInOutRoute << kCheckInUnconfirmed;
}

void TestDoorSession::stalledCallEndsInItsGreyPanel()
{
    QFETCH(QString, route);
    QFETCH(QString, message);
    // Short enough that the time-out falls well inside the 5 seconds of waitForPanel(). It must be
    // set before the scan is submitted to apply to its calls.
    CallTimeouts::setForTests(CallKind::Door, std::chrono::milliseconds(700));
    m_server->server().stall(route);

    // Admission and the Checking panel are compared without running the event loop in between:
    // submit() has to set both before it returns.
    QCOMPARE(session().submit(ticket(SeedData::freshWithTwoEscorts)), DoorSession::Admission::Started);
    QCOMPARE(session().panel().kind, Kind::Checking);
    QVERIFY(waitForPanel(Kind::NoConnection));
    QCOMPARE(session().panel().result->errorMessage, message);
    QCOMPARE(session().scansInFlight(), 0);
    QVERIFY(!session().isServerSlow());

    // The same ticket again is not taken for a double read of a scan that
    // never ended: after "Erneut versuchen" it is asked again and answered.
    m_server->server().clearSwitches();
    session().retry();
    QVERIFY(waitForPanel(Kind::Success));
    // clearSwitches() leaves the recorded requests alone. A stalled check-in was already received
    // once, so the retry makes 2; after a stalled lookup no check-in had been sent, so the retry's
    // is the only one.
    QCOMPARE(m_server->server().requestsTo(checkInOutRoute).size(), route == checkInOutRoute ? 2 : 1);
    QVERIFY(visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool());
}

void TestDoorSession::retryStoresTheCheckInExactlyOnce_data()
{
    QTest::addColumn<QString>("checkinMode");
    QTest::addColumn<bool>("storedBeforeTheLoss");
    // Both modes run with both kinds of loss, four rows in all. The mode that also checks out is
    // the delicate one: there, treating the retry as a fresh scan could take the guests out again.
    for (const QString &mode : {QStringLiteral("CheckinMode.checkIn"), QStringLiteral("CheckinMode.checkInAndOut")}) {
        QTest::addRow("%s, stored but answer lost", qPrintable(mode)) << mode << true;
        QTest::addRow("%s, never reached the server", qPrintable(mode)) << mode << false;
    }
}

void TestDoorSession::retryStoresTheCheckInExactlyOnce()
{
    QFETCH(QString, checkinMode);
    QFETCH(bool, storedBeforeTheLoss);
    AppFixture::storeScannerModes(checkinMode, QStringLiteral("EscortCheckinMode.all"));
    DemoServer &server = m_server->server();
    // Two failures the app cannot tell apart: here the server stores the check-in and its answer
    // is lost, while the forced 503 stores nothing. Both must show the same unconfirmed panel, and
    // only the retry finds out which it was.
    if (storedBeforeTheLoss)
        server.dropAnswer(checkInOutRoute);
    else
        server.forceResponse(checkInOutRoute, 503, "<html><body>Service Unavailable</body></html>", "text/html");

    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::NoConnection));
    QCOMPARE(session().panel().result->errorMessage, kCheckInUnconfirmed);
    QCOMPARE(session().history()->rowCount(), 1);
    QCOMPARE(session().history()->at(0).outcome, ScanHistoryEntry::Outcome::NoConnection);

    server.clearSwitches();
    // Drops the requests of the failed attempt, so the counts below belong to the retry alone.
    server.clearRequests();
    session().retry();
    QVERIFY(waitForPanel(Kind::Success));

    // The registration was read first; only what was missing was sent.
    QCOMPARE(server.requestsTo(lookupByIdRoute).size(), 1);
    // If the check-in was stored, reading the registration settles the matter and nothing is sent;
    // otherwise exactly one check-in follows.
    QCOMPARE(server.requestsTo(checkInOutRoute).size(), storedBeforeTheLoss ? 0 : 1);
    for (int position = 0; position < 2; ++position)
        QVERIFY(isIn(escort(SeedData::freshWithTwoEscorts, position)));
    QVERIFY(visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool());
    // Green, named as a group, and the scan's one history entry is a success
    // that can be undone.
    const ScanResult &shown = *session().panel().result;
    QCOMPARE(ScanOutcomeText::actionName(shown), QStringLiteral("Eingecheckt"));
    // The main guest and two escorts make 3. The line must read the same when the retry sent
    // nothing and only found them checked in.
    QCOMPARE(ScanOutcomeText::groupLine(shown), QStringLiteral("3 Personen eingecheckt"));
    // Still one row: the retry turns the NoConnection entry into CheckedIn instead of adding a
    // second entry for the same scan.
    QCOMPARE(session().history()->rowCount(), 1);
    QCOMPARE(session().history()->at(0).outcome, ScanHistoryEntry::Outcome::CheckedIn);
    QVERIFY(session().history()->at(0).canBeUndone());
}

void TestDoorSession::unreadableAnswerOfAStoredCheckInIsConfirmed()
{
    // The check-in is stored, but the 200 answer is not what the app reads.
    m_server->server().mistypeAnswer(checkInOutRoute);
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::Success));
    // One check-in and one read by id, without any retry() from the test: the session asks for the
    // stored state by itself and goes straight to green.
    QCOMPARE(m_server->server().requestsTo(checkInOutRoute).size(), 1);
    QCOMPARE(m_server->server().requestsTo(lookupByIdRoute).size(), 1);
    QCOMPARE(session().history()->at(0).outcome, ScanHistoryEntry::Outcome::CheckedIn);
}

void TestDoorSession::undoReversesOnlyWhatIsStillAsTheScanLeftIt_data()
{
    // Row 0 is the main guest and row n the escort at position n - 1, so {2} means the escort at
    // position 1.
    QTest::addColumn<QList<int>>("changedElsewhere"); // rows checked out at another door meanwhile
    // Held as int and compared as int: of the enums used here, only DoorPanel::Kind is declared as
    // a metatype.
    QTest::addColumn<int>("kind");
    // The guests the undo should check out, in the notation of describeGuests(): "m" for the main
    // guest, digits for escort positions. With row 2 gone, "m,0,1" shrinks to "m,0". Empty means
    // that no request may be sent at all.
    QTest::addColumn<QString>("sentBack");
    QTest::addColumn<QString>("notice");
    QTest::newRow("nothing changed") << QList<int> {} << int(UndoOutcome::Kind::Reversed) << QStringLiteral("m,0,1")
                                     << QStringLiteral("Check-in von Anna Schmidt rückgängig gemacht");
    QTest::newRow("one escort left meanwhile")
        << QList<int> {2} << int(UndoOutcome::Kind::Reversed) << QStringLiteral("m,0")
        << QStringLiteral("Check-in von Anna Schmidt rückgängig gemacht");
    QTest::newRow("everybody left meanwhile")
        << QList<int> {0, 1, 2} << int(UndoOutcome::Kind::NothingLeft) << QString()
        << QStringLiteral("Nichts rückgängig gemacht: Anna Schmidt wurde inzwischen anders erfasst");
}

void TestDoorSession::undoReversesOnlyWhatIsStillAsTheScanLeftIt()
{
    QFETCH(QList<int>, changedElsewhere);
    QFETCH(int, kind);
    QFETCH(QString, sentBack);
    QFETCH(QString, notice);
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), QStringLiteral("EscortCheckinMode.all"));
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::Success));
    // Taken from the panel while the scan still shows, because undo() finds its scan by this id.
    const quint64 entryId = session().panel().entryId;

    // Another door checks some of them out.
    if (!changedElsewhere.isEmpty()) {
        // Goes through CheckInService and past the session, so the session knows nothing of it and
        // can learn of the change only by reading the server before its undo.
        CheckInOutList out;
        for (int row : changedElsewhere)
            out.checkoutGuests << (row == 0 ? CheckInOutGuest::forMainGuest() : CheckInOutGuest::forEscortAt(row - 1));
        Async::waitFor(locate<CheckInService>().checkInOutList(out, SeedData::freshWithTwoEscorts));
    }
    // Otherwise the other door's check-out would be counted as a request of the undo.
    m_server->server().clearRequests();

    const UndoOutcome outcome = Async::waitFor(session().undo(entryId));
    QCOMPARE(int(outcome.kind), kind);
    const QList<RecordedRequest> sent = m_server->server().requestsTo(checkInOutRoute);
    QCOMPARE(sent.size(), sentBack.isEmpty() ? 0 : 1);
    if (!sentBack.isEmpty()) {
        const auto body = nlohmann::ordered_json::parse(sent.first().body.toStdString());
        QCOMPARE(describeGuests(body["checkoutGuests"]), sentBack);
        // An undo of a check-in only checks people out; a guest in this list would be let in anew.
        QCOMPARE(describeGuests(body["checkinGuests"]), QString());
    }
    QTRY_VERIFY(m_notices.contains(notice));
    // Nobody is inside any more, whoever took them out.
    QVERIFY(!isIn(escort(SeedData::freshWithTwoEscorts, 0)));
    QVERIFY(!isIn(escort(SeedData::freshWithTwoEscorts, 1)));
    // The undone scan leaves the panel; a scan that had nothing left keeps it.
    QCOMPARE(session().panel().kind, kind == int(UndoOutcome::Kind::Reversed) ? Kind::Idle : Kind::Success);
}

void TestDoorSession::redPanelWaitsForTheStaff()
{
    // The first ticket's check-in is slow; the second is refused at once.
    m_server->server().setDelay(checkInOutRoute, 600);
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    session().submit(ticket(SeedData::checkedInWithEscort));
    QVERIFY(waitForPanel(Kind::Failure));
    QVERIFY(session().panel().result->errorMessage.endsWith(QStringLiteral("Gast ist bereits eingecheckt.")));
    QVERIFY(session().panel().result->refusedAsCheckedIn);

    // The earlier ticket's answer arrives behind the red panel: the red of
    // the guest at the door stays; the earlier admission goes into the
    // history and a notice names her, but it never takes the panel.
    QTRY_COMPARE(session().history()->rowCount(), 2);
    QCOMPARE(session().panel().kind, Kind::Failure);
    QVERIFY(m_notices.contains(QStringLiteral("Anna Schmidt: Eingecheckt")));

    // A scan started after the red waits behind it and comes up afterwards.
    const quint64 redNumber = session().panel().number;
    QCOMPARE(session().shift().submit(ticket(SeedData::noBadgeVisitor)), Shift::Admission::Started);
    QTRY_COMPARE(session().waitingBehindPanel(), 1);
    QTRY_COMPARE(session().history()->rowCount(), 3);
    QCOMPARE(session().panel().number, redNumber);
    QVERIFY(m_notices.contains(QStringLiteral("1 weiteres Ergebnis wartet")));

    session().acknowledge();
    QCOMPARE(session().panel().kind, Kind::Success);
    QVERIFY(session().panel().number > redNumber);
    session().acknowledge();
    QCOMPARE(session().panel().kind, Kind::Idle);
}

void TestDoorSession::newTicketReplacesTheEarlierGreenAtOnce()
{
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::Success));
    // Long enough for the slow hint, which must appear within 2 seconds, to show before the answer
    // arrives, and short enough for the wait for green at the end.
    m_server->server().setDelay(lookupRoute, 2500);
    session().submit(ticket(SeedData::checkedOut));
    // At once: the earlier green is gone while the new ticket is checked.
    QCOMPARE(session().panel().kind, Kind::Checking);
    // The hint belongs to the running scan and must not show from its first moment.
    QVERIFY(!session().isServerSlow());
    QTRY_VERIFY_WITH_TIMEOUT(session().isServerSlow(), 2000);
    QVERIFY(waitForPanel(Kind::Success));
    QCOMPARE(ScanOutcomeText::guestName(*session().panel().result), QStringLiteral("Sabine Wagner"));
}

void TestDoorSession::repeatRules_data()
{
    QTest::addColumn<QString>("checkinMode");
    QTest::addColumn<QStringList>("tickets"); // "<visitor>@<seconds after the start>", or "ack@<seconds>"
    QTest::addColumn<QList<int>>("admissions"); // DoorSession::Admission of each
    QTest::addColumn<int>("lookups");
    QTest::addColumn<Kind>("finalPanel");
    const int started = int(DoorSession::Admission::Started);
    const int doubleRead = int(DoorSession::Admission::DoubleRead);
    const int again = int(DoorSession::Admission::AlreadyScanned);
    const QString checkIn = QStringLiteral("CheckinMode.checkIn");
    const QString toggle = QStringLiteral("CheckinMode.checkInAndOut");
    QTest::newRow("check-in: scanner reads twice")
        << checkIn << QStringList {"v-1001@0", "v-1001@2"} << QList<int> {started, doubleRead} << 1 << Kind::Success;
    QTest::newRow("check-in: same ticket minutes later") << checkIn << QStringList {"v-1001@0", "v-1001@420"}
                                                         << QList<int> {started, again} << 1 << Kind::AlreadyScanned;
    // Each ticket has its own window, counted from its outcome.
    QTest::newRow("check-in: another ticket between") << checkIn << QStringList {"v-1001@0", "v-1003@1", "v-1001@2"}
                                                      << QList<int> {started, started, doubleRead} << 2
                                                      << Kind::Success;
    // Admitted earlier in the shift: the amber panel names her, also with
    // other scans in between, and nothing is asked of the server.
    QTest::newRow("check-in: another ticket between, minutes later")
        << checkIn << QStringList {"v-1001@0", "v-1003@1", "v-1001@420"} << QList<int> {started, started, again} << 2
        << Kind::AlreadyScanned;
    QTest::newRow("toggle: A, B, A within 5 s") << toggle << QStringList {"v-1001@0", "v-1003@1", "v-1001@2"}
                                                << QList<int> {started, started, doubleRead} << 2 << Kind::Success;
    QTest::newRow("toggle: A again after 5 s")
        << toggle << QStringList {"v-1001@0", "v-1001@6"} << QList<int> {started, started} << 2 << Kind::Success;
    // "Weiter Scannen" lets the same ticket be read again at once, as it
    // always did.
    QTest::newRow("toggle: red, Weiter Scannen, same ticket")
        << toggle << QStringList {"v-0000@0", "ack@1", "v-0000@2"} << QList<int> {started, -1, started} << 2
        << Kind::Failure;
}

void TestDoorSession::repeatRules()
{
    QFETCH(QString, checkinMode);
    QFETCH(QStringList, tickets);
    QFETCH(QList<int>, admissions);
    QFETCH(int, lookups);
    QFETCH(Kind, finalPanel);
    AppFixture::storeScannerModes(checkinMode, QStringLiteral("EscortCheckinMode.mainGuestOnly"));
    const qint64 start = m_clock.steadyMs();
    for (int i = 0; i < tickets.size(); ++i) {
        const QStringList parts = tickets.at(i).split(QLatin1Char('@'));
        m_clock.set(start + parts.at(1).toLongLong() * 1000);
        if (parts.at(0) == QLatin1String("ack")) {
            session().acknowledge();
            continue;
        }
        QCOMPARE(int(session().submit(ticket(parts.at(0)))), admissions.at(i));
        QTRY_COMPARE(session().scansInFlight(), 0);
    }
    QCOMPARE(m_server->server().requestsTo(lookupRoute).size(), lookups);
    QVERIFY(waitForPanel(finalPanel));
    if (finalPanel == Kind::AlreadyScanned) {
        QCOMPARE(session().panel().guestName, QStringLiteral("Anna Schmidt"));
        QVERIFY(m_notices.contains(QStringLiteral("Ticket bereits eingescannt")));
    }
}

void TestDoorSession::groupIsNamedByTheTicketsPerson_data()
{
    QTest::addColumn<QString>("escortMode");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("groupLine");
    // escort=1 is the second escort, as positions count from 0. The ticket's person gives the
    // name, yet the group still counts all 3 people, the main guest included.
    QTest::newRow("all, escort's ticket")
        << QStringLiteral("EscortCheckinMode.all") << QStringLiteral("?type=escort&escort=1")
        << QStringLiteral("Lena Schmidt") << QStringLiteral("( Begleitung von Anna Schmidt )")
        << QStringLiteral("3 Personen eingecheckt");
    QTest::newRow("all, main ticket") << QStringLiteral("EscortCheckinMode.all") << QStringLiteral("?type=main")
                                      << QStringLiteral("Anna Schmidt") << QString()
                                      << QStringLiteral("3 Personen eingecheckt");
    // Only one person is checked in, so there is no group line; the subtitle still tells whose
    // escort it is.
    QTest::newRow("explicit escort alone")
        << QStringLiteral("EscortCheckinMode.explicitGuest") << QStringLiteral("?type=escort&escort=0")
        << QStringLiteral("Thomas Schmidt") << QStringLiteral("( Begleitung von Anna Schmidt )") << QString();
}

void TestDoorSession::groupIsNamedByTheTicketsPerson()
{
    QFETCH(QString, escortMode);
    QFETCH(QString, query);
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"), escortMode);
    session().submit(ticket(SeedData::freshWithTwoEscorts, query));
    QVERIFY(waitForPanel(Kind::Success));
    const ScanResult &result = *session().panel().result;
    // QTEST compares with the column of that name in the current row, so these three need no
    // QFETCH. The name is trimmed because only its words matter here.
    QTEST(ScanOutcomeText::guestName(result).trimmed(), "name");
    QTEST(ScanOutcomeText::subtitle(result), "subtitle");
    QTEST(ScanOutcomeText::groupLine(result), "groupLine");
}

void TestDoorSession::doorScansWriteTheLinesOfScanProcessing()
{
    // A first scan, so that the log handles of the door are set up (what a
    // class logs before its handle is ready is dropped).
    session().submit(ticket(SeedData::noBadgeVisitor));
    QVERIFY(waitForPanel(Kind::Success));
    const LogTail log;
    const QString text = ticket(SeedData::freshWithTwoEscorts, QStringLiteral("?type=escort&escort=1"));
    session().submit(text);
    QVERIFY(waitForPanel(Kind::Success));
    QTRY_VERIFY(log.text().contains(QStringLiteral("[ScannerService]: ScannerService@submitScan: ") + text + u'\n'));
    QVERIFY(log.text().contains(
        QStringLiteral("[ScannerService]: submitScan(): explicit guest: isEscort: true, escortNr: 1\n")));
    QVERIFY(log.text().contains(QStringLiteral("[DoorSession]: DoorSession@submit(): ") + text + u'\n'));
}

void TestDoorSession::hostileTicketsWriteOneBoundedLineEach_data()
{
    QTest::addColumn<QString>("tail"); // after a real ticket
    QTest::addColumn<QString>("logged");

    const QString forged = QStringLiteral("[2027-01-03 04:00:00.000]: [INFO]: [AuthService]: signed in");
    QTest::newRow("line feed forging a line") << QStringLiteral("\n") + forged << QStringLiteral("\\n") + forged;
    QTest::newRow("terminal escape") << QStringLiteral("\x1b[2J\r") << QStringLiteral("\\x1b[2J\\r");
    QTest::newRow("escort number at the edge of 64 bits")
        << QStringLiteral("?type=escort&escort=9223372036854775807")
        << QStringLiteral("?type=escort&escort=9223372036854775807");
}

void TestDoorSession::hostileTicketsWriteOneBoundedLineEach()
{
    QFETCH(QString, tail);
    QFETCH(QString, logged);
    session().submit(ticket(SeedData::noBadgeVisitor));
    QVERIFY(waitForPanel(Kind::Success));
    session().acknowledge();
    const LogTail log;
    const QString text = ticket(SeedData::freshWithTwoEscorts, tail);
    session().submit(text);
    // Whatever the door makes of it, the scan ends.
    QTRY_VERIFY(session().panel().kind != Kind::Idle && session().panel().kind != Kind::Checking);
    QTRY_VERIFY(log.text().contains(QStringLiteral("[DoorSession]: DoorSession@submit(): ")
                                    + ticket(SeedData::freshWithTwoEscorts, logged) + u'\n'));
    // No line of the log starts with what the ticket holds.
    QVERIFY(!log.text().contains(QStringLiteral("\n[2027-01-03 04:00:00.000]")));
    QVERIFY(!log.text().contains(u'\r'));
    QVERIFY(!log.text().contains(QChar(0x1b)));
}

void TestDoorSession::longTicketIsLoggedCutWithItsLength()
{
    session().submit(ticket(SeedData::noBadgeVisitor));
    QVERIFY(waitForPanel(Kind::Success));
    session().acknowledge();
    const LogTail log;
    // The longest text the check-in field takes.
    QString text = ticket(SeedData::freshWithTwoEscorts, QStringLiteral("?type=main&x="));
    text += QString(32767 - text.size(), u'a');
    session().submit(text);
    QTRY_VERIFY(session().panel().kind != Kind::Idle && session().panel().kind != Kind::Checking);
    const QString logged = text.left(Logging::kOutsideTextLimit) + QStringLiteral("… (32767 characters)\n");
    QTRY_VERIFY(log.text().contains(QStringLiteral("[DoorSession]: DoorSession@submit(): ") + logged));
    QVERIFY(log.text().contains(QStringLiteral("[ScannerService]: ScannerService@submitScan: ") + logged));
    QVERIFY(!log.text().contains(QString(Logging::kOutsideTextLimit + 1, u'a')));
}

void TestDoorSession::countIsKeptPerEventAndNewestReadWins()
{
    // Two events, each known by its figures.
    AttendanceBook book;
    GuestInfo gala;
    gala.eventTotal = 250;
    gala.eventSumAppearedVisitor = 40;
    GuestInfo workshop;
    workshop.eventTotal = 60;
    workshop.eventSumAppearedVisitor = 7;
    // The second argument orders the reads, the third is added to the figure that was read: 40 + 1
    // gives 41. The returned key names the event for later adjustments.
    const QString galaKey = book.applyRead(gala, 2, 1);
    QCOMPARE(book.text(), QStringLiteral("Im Saal: 41 von 250"));
    // An older read of the same event arrives late: it does not count.
    gala.eventSumAppearedVisitor = 38;
    book.applyRead(gala, 1, 1);
    QCOMPARE(book.text(), QStringLiteral("Im Saal: 41 von 250"));
    // The newest read also decides which event is shown: 7 + 2 gives 9 of 60, and the gala keeps
    // its 41 out of sight.
    book.applyRead(workshop, 3, 2);
    QCOMPARE(book.text(), QStringLiteral("Im Saal: 9 von 60"));
    // An undo of the gala's scan moves the gala, not the event shown.
    book.adjust(galaKey, -1);
    QCOMPARE(book.text(), QStringLiteral("Im Saal: 9 von 60"));
    // 41 - 1 = 40: the adjustment started from the kept count, not from the late read of 38.
    QCOMPARE(book.text(galaKey), QStringLiteral("Im Saal: 40 von 250"));

    // Through the session: a check-in moves the count without a new lookup,
    // and so does a check-in on the guest details (its fresh read).
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::Success));
    // Read from the server after the check-in, so it already includes this guest; the session must
    // have reached the same figure without asking again.
    const qint64 appeared =
        visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("eventSumAppearedVisitor")).toInteger();
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(session().attendanceText(), QStringLiteral("Im Saal: %1 von 250").arg(german.toString(appeared)));
    CheckInOutList in;
    // init() chose mainGuestOnly, so the scan left this escort outside and checking him in adds
    // exactly one.
    in.checkinGuests << CheckInOutGuest::forEscortAt(0);
    Async::waitFor(locate<CheckInService>().checkInOutList(in, SeedData::freshWithTwoEscorts));
    session().noteRegistrationRead(Async::waitFor(locate<CheckInService>().getGestInfo(SeedData::freshWithTwoEscorts)));
    QCOMPARE(session().attendanceText(), QStringLiteral("Im Saal: %1 von 250").arg(german.toString(appeared + 1)));
}

void TestDoorSession::endOfTheShiftDropsEverything()
{
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::Success));
    // Makes sure there is a count to lose; otherwise the empty text expected below would prove
    // nothing.
    QVERIFY(!session().attendanceText().isEmpty());
    // A scan still under way when the shift ends never shows.
    m_server->server().setDelay(lookupRoute, 400);
    session().submit(ticket(SeedData::checkedOut));
    // Created after the first scan has finished, so any signal it records comes from the scan cut
    // off by the end of the shift.
    QSignalSpy outcomes(&session(), &DoorSession::outcomeArrived);

    locate<AuthService>().triggerAuthEvent(false);
    QTRY_COMPARE(session().history()->rowCount(), 0);
    QCOMPARE(session().panel().kind, Kind::Idle);
    QCOMPARE(session().attendanceText(), QString());
    QCOMPARE(session().lastInput(), QString());
    // Longer than the 400 ms delay, so the late answer has had time to arrive before its absence
    // is checked.
    QTest::qWait(700);
    QCOMPARE(outcomes.size(), 0);
    QCOMPARE(session().history()->rowCount(), 0);
}

void TestDoorSession::expiredSignInIsRenewedOnceAndTheScanGoesThrough_data()
{
    // Two ways to the same renewal: true lets the server refuse a token the app still believes in,
    // false lets the app see from the stored expiry that it must renew before it asks.
    QTest::addColumn<bool>("serverRefusesToken");
    QTest::addColumn<int>("tickets");
    QTest::newRow("the server no longer takes the token") << true << 1;
    QTest::newRow("the stored expiry has passed") << false << 1;
    QTest::newRow("two scans at once, the server no longer takes the token") << true << 2;
    QTest::newRow("two scans at once, the stored expiry has passed") << false << 2;
}

void TestDoorSession::expiredSignInIsRenewedOnceAndTheScanGoesThrough()
{
    QFETCH(bool, serverRefusesToken);
    QFETCH(int, tickets);
    DemoServer &server = m_server->server();
    // Read before anything expires. The refresh token must turn up in the renewal, and both old
    // tokens must differ from the new ones and be missing from the log.
    const AuthToken before = Async::waitFor(AuthTokenService().getAuthToken());
    if (serverRefusesToken)
        server.expireAllTokens();
    else
        letStoredExpiryPass();
    server.clearRequests();
    const LogTail log;

    const QStringList visitors = {SeedData::freshWithTwoEscorts, SeedData::noBadgeVisitor};
    // No event loop turn lies between the two calls, so both scans are under way when the renewal
    // becomes necessary and have to share it.
    for (int i = 0; i < tickets; ++i)
        QCOMPARE(session().submit(ticket(visitors.at(i))), DoorSession::Admission::Started);
    QTRY_COMPARE(session().scansInFlight(), 0);

    // The staff see nothing of it: every scan is green, and no notice
    // speaks of the sign-in.
    QCOMPARE(session().panel().kind, Kind::Success);
    QCOMPARE(session().history()->rowCount(), tickets);
    for (int row = 0; row < tickets; ++row)
        QCOMPARE(session().history()->at(row).outcome, ScanHistoryEntry::Outcome::CheckedIn);
    QVERIFY2(!m_notices.join(u'|').contains(QStringLiteral("Anmeldung")), qPrintable(m_notices.join(u'|')));

    // One renewal for all of them, with the stored refresh token and the
    // client authentication of the password sign-in.
    const QList<RecordedRequest> refreshes = refreshRequests();
    QCOMPARE(refreshes.size(), 1);
    // A list of pairs, so the order counts as well, and any further field would fail the
    // comparison.
    const QList<QPair<QString, QString>> expectedFields = {
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), before.refreshToken}};
    QCOMPARE(FormCodec::decode(refreshes.first().body), expectedFields);
    QCOMPARE(refreshes.first().header("authorization"), AuthApiService::clientAuthorization());
    QCOMPARE(server.requestsTo(tokenRoute).size(), 1);

    // A lookup refused for its token went once more; every check-in was
    // sent and stored once.
    QCOMPARE(server.requestsTo(lookupRoute).size(), serverRefusesToken ? 2 * tickets : tickets);
    // The renewal comes before the check-in in each row, at the latest after the refused lookup,
    // so no check-in goes out with the old token.
    QCOMPARE(server.requestsTo(checkInOutRoute).size(), tickets);
    for (int i = 0; i < tickets; ++i)
        QVERIFY(visitor(visitors.at(i)).value(QStringLiteral("mainGuestCheckedIn")).toBool());

    // The new tokens are stored, with a new expiry.
    const AuthToken after = Async::waitFor(AuthTokenService().getAuthToken());
    QVERIFY(after.accessToken != before.accessToken);
    QVERIFY(after.refreshToken != before.refreshToken);
    // The stored expiry must lie more than an hour ahead; in the rows with a passed expiry, the
    // old date left in place would ask for a renewal at each call.
    QVERIFY(after.expirationDate > QDateTime::currentDateTime().addSecs(3600));
    // No token of either sign-in reaches the log.
    QTRY_VERIFY(log.text().contains(QStringLiteral("[SessionRenewal]: refresh(): sign-in renewed")));
    const QString logged = log.text();
    for (const QString &secret : {before.accessToken, before.refreshToken, after.accessToken, after.refreshToken})
        QVERIFY(!logged.contains(secret));
}

void TestDoorSession::signInIsRenewedBeforeItRunsOut_data()
{
    QTest::addColumn<qint64>("expiresIn"); // of the password sign-in and of each refresh
    QTest::addColumn<qint64>("elapsed");   // seconds on the door's clock before the first scan
    QTest::addColumn<bool>("refreshRefused");
    QTest::addColumn<int>("renewals");
    QTest::newRow("12 h sign-in, just made") << qint64(43199) << qint64(0) << false << 0;
    QTest::newRow("12 h sign-in, 2 h 1 min left") << qint64(43199) << qint64(43199 - 7260) << false << 0;
    QTest::newRow("12 h sign-in, 1 h 59 min left") << qint64(43199) << qint64(43199 - 7140) << false << 1;
    // Tokens that never live two hours are renewed once half of their
    // lifetime has passed, not at every call.
    QTest::newRow("1 h sign-in, just made") << qint64(3600) << qint64(0) << false << 0;
    QTest::newRow("1 h sign-in, 31 min left") << qint64(3600) << qint64(1740) << false << 0;
    QTest::newRow("1 h sign-in, 29 min left") << qint64(3600) << qint64(1860) << false << 1;
    QTest::newRow("1 h sign-in, run out") << qint64(3600) << qint64(3700) << false << 1;
    // The access token still works: the scan goes through with it, and the
    // refused refresh is not sent again at the next scan.
    QTest::newRow("1 h sign-in, 29 min left, refresh refused") << qint64(3600) << qint64(1860) << true << 1;
}

void TestDoorSession::signInIsRenewedBeforeItRunsOut()
{
    QFETCH(qint64, expiresIn);
    QFETCH(qint64, elapsed);
    QFETCH(bool, refreshRefused);
    QFETCH(int, renewals);
    DemoServer &server = m_server->server();
    server.setTokenLifetime(expiresIn);
    const HttpReply signIn = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));
    QCOMPARE(signIn.status, 200);
    const AuthToken signedIn = Async::waitFor(AuthTokenService().getAuthToken());
    QCOMPARE(signedIn.expiresIn, expiresIn);
    if (refreshRefused)
        server.revokeRefreshTokens();
    server.clearRequests();
    m_clock.advance(elapsed * 1000);

    QCOMPARE(session().submit(ticket(SeedData::freshWithTwoEscorts)), DoorSession::Admission::Started);
    QTRY_COMPARE(session().scansInFlight(), 0);
    QCOMPARE(session().panel().kind, Kind::Success);
    QCOMPARE(refreshRequests().size(), renewals);
    // The lookup went with the renewed token, never with one the server
    // was just asked to replace.
    const AuthToken used = Async::waitFor(AuthTokenService().getAuthToken());
    const bool renewed = renewals == 1 && !refreshRefused;
    QCOMPARE(used.accessToken != signedIn.accessToken, renewed);
    const QList<RecordedRequest> lookups = server.requestsTo(lookupRoute);
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(lookups.first().header("authorization"), "Bearer " + used.accessToken.toUtf8());
    // Counted from the door's clock, like the sign-in's.
    if (renewed)
        QVERIFY(used.expirationDate >= m_clock.now().addSecs(expiresIn - 1));

    // The next scan needs no renewal of its own.
    QCOMPARE(session().submit(ticket(SeedData::noBadgeVisitor)), DoorSession::Admission::Started);
    QTRY_COMPARE(session().scansInFlight(), 0);
    QCOMPARE(session().panel().kind, Kind::Success);
    QCOMPARE(refreshRequests().size(), renewals);
}

void TestDoorSession::refusedRenewalShowsTheExpiredSignIn_data()
{
    QTest::addColumn<bool>("atCheckIn");
    QTest::addColumn<QString>("logged");
    QTest::newRow("lookup") << false
                            << QStringLiteral(
                                   "Sicherheits Token abgelaufen. Bitte ein und ausloggen und nochmal versuchen");
    QTest::newRow("check-in") << true << QStringLiteral("Sicherheits Token abgelaufen. Bitte nochmal versuchen");
}

void TestDoorSession::refusedRenewalShowsTheExpiredSignIn()
{
    QFETCH(bool, atCheckIn);
    QFETCH(QString, logged);
    DemoServer &server = m_server->server();
    // The token itself stays valid here, so the lookup succeeds and only the check-in is refused.
    // expireAllTokens() would stop the scan at its lookup and never reach this case.
    if (atCheckIn)
        server.forceResponse(checkInOutRoute, 401, kInvalidTokenBody);
    else
        server.expireAllTokens();
    // Refuses the renewal too. Without this, the lookup row would renew its sign-in and end green.
    server.revokeRefreshTokens();
    const LogTail log;

    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::SignInExpired));

    // Not a verdict on the guest: its own panel, which waits for the staff.
    const ScanResult &shown = *session().panel().result;
    QCOMPARE(shown.errorMessage, kSignInExpired);
    QVERIFY(shown.signInExpired);
    QCOMPARE(shown.connectionLoss, ConnectionLoss::None);
    QVERIFY(session().panel().holdsInput());
    QCOMPARE(session().history()->rowCount(), 1);
    QCOMPARE(session().history()->at(0).outcome, ScanHistoryEntry::Outcome::SignInExpired);

    // The renewal was asked once and refused; no check-in was stored.
    QCOMPARE(refreshRequests().size(), 1);
    // The refused check-in is not sent again once the renewal fails; in the lookup row the scan
    // never gets that far.
    QCOMPARE(server.requestsTo(checkInOutRoute).size(), atCheckIn ? 1 : 0);
    QVERIFY(!visitor(SeedData::freshWithTwoEscorts).value(QStringLiteral("mainGuestCheckedIn")).toBool());
    // The log keeps the failure's own words.
    QTRY_VERIFY2(log.text().contains(logged), qPrintable(log.text()));
}

void TestDoorSession::refreshTokenNeverLeavesItsOrigin_data()
{
    QTest::addColumn<bool>("expiryPassed");
    QTest::newRow("the other server refuses the token") << false;
    QTest::newRow("the stored expiry has passed") << true;
}

void TestDoorSession::refreshTokenNeverLeavesItsOrigin()
{
    QFETCH(bool, expiryPassed);
    // The door has fetched its list from the server that signed in.
    session();
    QVERIFY(AppFixture::waitForDoorList());
    // The address now names another server than the one that signed in.
    RecordingPeer elsewhere(invalidTokenAnswer());
    PreferencesStore::instance().setString(QStringLiteral("current_domain"), elsewhere.url(QString()));
    if (expiryPassed)
        letStoredExpiryPass();
    m_server->server().clearRequests();

    session().submit(elsewhere.url(QStringLiteral("checkin/") + SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::SignInExpired));

    // The refresh token went nowhere: not to the other server, and not to
    // the issuing one behind the staff's back.
    for (const QByteArray &head : elsewhere.requestHeads())
        QVERIFY2(!head.contains("oauth/token"), head.constData());
    QCOMPARE(elsewhere.requestHeads().size(), expiryPassed ? 0 : 1);
    QVERIFY(m_server->server().requests().isEmpty());
}

void TestDoorSession::sameAccountSigningInAgainKeepsTheShift()
{
    DemoServer &server = m_server->server();
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    QVERIFY(waitForPanel(Kind::Success));
    session().acknowledge();
    server.expireAllTokens();
    server.revokeRefreshTokens();
    session().submit(ticket(SeedData::noBadgeVisitor));
    QVERIFY(waitForPanel(Kind::SignInExpired));
    // Kept for comparison after the new sign-in: the first guest's count must survive both the
    // refused scan and the renewed sign-in.
    const QString count = session().attendanceText();
    QVERIFY(!count.isEmpty());
    QCOMPARE(session().history()->rowCount(), 2);

    // The same account signs in again: the shift goes on, the panel is done with.
    const HttpReply again = Async::waitFor(
        locate<AuthService>().authenticateWithPw(SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));
    QCOMPARE(again.status, 200);
    QVERIFY(waitForPanel(Kind::Idle));
    // The refused scan keeps its entry beside the first one; signing in neither removes it nor
    // repeats the scan, so the ticket has to be read again.
    QCOMPARE(session().history()->rowCount(), 2);
    QCOMPARE(session().attendanceText(), count);
    // The ticket goes through now.
    QCOMPARE(session().submit(ticket(SeedData::noBadgeVisitor)), DoorSession::Admission::Started);
    QVERIFY(waitForPanel(Kind::Success));
    QCOMPARE(session().history()->rowCount(), 3);

    // Another account starts a new shift.
    const HttpReply other = Async::waitFor(locate<AuthService>().authenticateWithPw(
        SeedCredentials::specialEmail, SeedCredentials::specialPassword, QString()));
    QCOMPARE(other.status, 200);
    // Waited for, since the session may drop the old shift only after the reply has been handed
    // over. The three entries of the first account must not show under the second.
    QTRY_COMPARE(session().history()->rowCount(), 0);
    QCOMPARE(session().attendanceText(), QString());
}

void TestDoorSession::noScanIsTakenWhileTheCredentialStoreIsBusy()
{
    DemoServer &server = m_server->server();
    QSignalSpy busy(&session(), &DoorSession::credentialStoreBusyChanged);
    // The renewal's new token goes to a credential store whose prompt
    // nobody answers yet.
    SecretStore::holdJobsForTests();
    server.expireAllTokens();
    session().submit(ticket(SeedData::freshWithTwoEscorts));
    // The scan turns green although the new token is not stored yet: the renewed sign-in is used
    // at once and the scan does not wait for the store.
    QVERIFY(waitForPanel(Kind::Success));
    QCOMPARE(busy.size(), 1);
    QCOMPARE(busy.first().first().toBool(), true);
    QVERIFY(DoorSession::isCredentialStoreBusy());

    // Set back here so that the check after the release can show that the scan turned away sent
    // nothing, neither at once nor belatedly.
    server.clearRequests();
    session().acknowledge();
    QCOMPARE(session().submit(ticket(SeedData::noBadgeVisitor)), DoorSession::Admission::StoreBusy);
    // The whole list is compared, so the green scan before must not have left any notice.
    QTRY_COMPARE(m_notices, QStringList {QStringLiteral("Scan nicht verarbeitet – Anmeldung wird gespeichert …")});
    QCOMPARE(session().panel().kind, Kind::Idle);
    QCOMPARE(session().scansInFlight(), 0);

    SecretStore::releaseHeldJobsForTests();
    QTRY_COMPARE(busy.size(), 2);
    QCOMPARE(busy.last().first().toBool(), false);
    QVERIFY(server.requests().isEmpty());
    // The clock has not moved since this ticket was turned away, yet it is taken: a StoreBusy scan
    // is not remembered as a read, so the staff can scan again at once.
    QCOMPARE(session().submit(ticket(SeedData::noBadgeVisitor)), DoorSession::Admission::Started);
    QVERIFY(waitForPanel(Kind::Success));
}

// The class with Q_OBJECT is declared in this .cpp, so the .moc include after this line is needed
// to bring in its meta-object code; without it the program does not link.
VANTORA_TEST_MAIN(TestDoorSession)
#include "tst_door_session.moc"
