// The door's engine by hand, one fault each: a shift against the simulated
// server whose every call waits until the test answers it. Links the engine
// alone.
#include "door_fixture.h"
#include "engine/door/door_panel_queue.h"
#include "engine/door/scan_planner.h"
#include "states/scan_history_model.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using Call = SimEventServer::Call;
using Delivery = SimEventServer::Delivery;
using Kind = DoorPanel::Kind;

Q_DECLARE_METATYPE(Delivery)

class TestDoorEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void olderOutcomeNeverTakesThePanel_data();
    void olderOutcomeNeverTakesThePanel();
    void secondScanOfARegistrationWaitsForTheFirst_data();
    void secondScanOfARegistrationWaitsForTheFirst();
    void toggleWindowCountsFromTheOutcome();
    void tapPutsTheRedPanelAway();
    void retryKeepsWhatWaitsBehindTheGreyPanel();
    void resendRefusedAsDoneIsTheConfirmation_data();
    void resendRefusedAsDoneIsTheConfirmation();
    void changesMoveTheCountInTheirDirection();
    void offlineAdmissionIsNotAdmittedAgainOnline();
    void endedShiftTakesNoMoreAnswers();
    void panelQueueShowsWaitingOutcomesInScanOrder();
    void plannerNamesOnlyRowsTheRegistrationHas_data();
    void plannerNamesOnlyRowsTheRegistrationHas();
};

void TestDoorEngine::olderOutcomeNeverTakesThePanel_data()
{
    QTest::addColumn<QString>("olderTicket");
    QTest::addColumn<Delivery>("olderAnswer");
    QTest::addColumn<QString>("notice");
    QTest::newRow("late admission") << DoorFixture::ticket(QStringLiteral("r1")) << Delivery::Answer
                                    << QStringLiteral("Gast r1: Eingecheckt");
    QTest::newRow("late refusal") << DoorFixture::ticket(QStringLiteral("unknown")) << Delivery::Answer
                                  << QStringLiteral("Gast: Kein gültiges Ticket gefunden: Exception: Keinen gültiger "
                                                    "Gast gefunden");
    QTest::newRow("late no connection") << DoorFixture::ticket(QStringLiteral("r1")) << Delivery::Refusal5xx
                                        << QStringLiteral("Gast: Keine Verbindung zum Server – Ticket nicht geprüft");
}

void TestDoorEngine::olderOutcomeNeverTakesThePanel()
{
    QFETCH(QString, olderTicket);
    QFETCH(Delivery, olderAnswer);
    QFETCH(QString, notice);
    DoorFixture door;
    door.shift->submit(olderTicket);
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r2")));
    const quint64 newest = door.shift->newestNumber();
    // The newer guest is answered first: green.
    QVERIFY(door.answer(Call::Kind::Lookup, Delivery::Answer, QStringLiteral("r2")));
    QVERIFY(door.answer(Call::Kind::Change));
    QCOMPARE(door.shift->panel().kind, Kind::Success);
    QCOMPARE(door.shift->panel().number, newest);

    // The older ticket's answer comes late: the green of the guest at the
    // door stays; the history has both, and a notice names the older guest.
    door.answer(Call::Kind::Lookup, olderAnswer);
    door.answer(Call::Kind::Change);
    QCOMPARE(door.shift->panel().kind, Kind::Success);
    QCOMPARE(door.shift->panel().number, newest);
    QCOMPARE(door.shift->history()->rowCount(), 2);
    QVERIFY2(door.notices.contains(notice), qPrintable(door.notices.join(u'\n')));
}

void TestDoorEngine::secondScanOfARegistrationWaitsForTheFirst_data()
{
    QTest::addColumn<QString>("secondQuery");
    QTest::newRow("an escort's ticket") << QStringLiteral("?type=escort&escort=1");
    QTest::newRow("the same ticket, read as another text") << QStringLiteral("?type=main&x=1");
}

void TestDoorEngine::secondScanOfARegistrationWaitsForTheFirst()
{
    QFETCH(QString, secondQuery);
    DoorFixture door;
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r2"), QStringLiteral("?type=main")));
    QVERIFY(door.answer(Call::Kind::Lookup));
    QCOMPARE(door.changesSent(), 1);
    // The first check-in still waits: the second scan asks nothing yet.
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r2"), secondQuery));
    QVERIFY(!door.openCall(Call::Kind::Lookup));
    QVERIFY(door.answer(Call::Kind::Change));
    // Then it is decided against the new state: this door admitted them,
    // so the amber panel names her; nothing is sent twice.
    QVERIFY(door.answer(Call::Kind::Lookup));
    QCOMPARE(door.changesSent(), 1);
    QCOMPARE(door.shift->panel().kind, Kind::AlreadyScanned);
    QCOMPARE(door.shift->panel().guestName, QStringLiteral("Gast r2"));
    QCOMPARE(door.server.truth().value(QStringLiteral("r2")).present, (QList<bool> {true, true, true}));
}

void TestDoorEngine::toggleWindowCountsFromTheOutcome()
{
    DoorFixture door;
    door.setModes(CheckinMode::checkInAndOut, EscortCheckinMode::mainGuestOnly);
    const QString ticket = DoorFixture::ticket(QStringLiteral("r1"));
    QCOMPARE(door.shift->submit(ticket), Shift::Admission::Started);
    // A slow answer: the check-in comes 4 s after Enter.
    door.clock.advance(4000);
    door.answerAll();
    QCOMPARE(door.shift->panel().kind, Kind::Success);
    // 1.5 s after the answer the scanner reads the ticket again: a double
    // read, not a check-out.
    door.clock.advance(1500);
    QCOMPARE(door.shift->submit(ticket), Shift::Admission::DoubleRead);
    // And while a scan is still in flight, its repeat is a double read too.
    door.clock.advance(4000);
    QCOMPARE(door.shift->submit(ticket), Shift::Admission::Started);
    QCOMPARE(door.shift->submit(ticket), Shift::Admission::DoubleRead);
    door.answerAll();
    QCOMPARE(door.changesSent(), 2);
    QCOMPARE(door.server.truth().value(QStringLiteral("r1")).present, QList<bool> {false});
}

void TestDoorEngine::tapPutsTheRedPanelAway()
{
    DoorFixture door;
    door.shift->submit(DoorFixture::ticket(QStringLiteral("unknown")));
    door.answerAll();
    QCOMPARE(door.shift->panel().kind, Kind::Failure);
    QVERIFY(door.shift->holdsInput());
    door.shift->tapped();
    QCOMPARE(door.shift->panel().kind, Kind::Idle);
    // The next guest's answer is shown, not kept behind an old red.
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r1")));
    door.answerAll();
    QCOMPARE(door.shift->panel().kind, Kind::Success);
    QCOMPARE(door.shift->waitingBehindPanel(), 0);
}

void TestDoorEngine::retryKeepsWhatWaitsBehindTheGreyPanel()
{
    DoorFixture door;
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r1")));
    QVERIFY(door.answer(Call::Kind::Lookup, Delivery::Refusal5xx));
    QCOMPARE(door.shift->panel().kind, Kind::NoConnection);
    // A refusal arrives behind the grey panel (a scan taken meanwhile).
    door.shift->submit(DoorFixture::ticket(QStringLiteral("unknown")));
    door.answerAll();
    QCOMPARE(door.shift->waitingBehindPanel(), 1);

    // "Erneut versuchen": the refusal that waited is shown first, the retry
    // waits behind it; nothing is dropped.
    door.shift->retry();
    QCOMPARE(door.shift->panel().kind, Kind::Failure);
    QVERIFY(door.shift->panel().result->errorMessage.contains(QStringLiteral("Keinen gültiger Gast")));
    door.answerAll();
    QCOMPARE(door.shift->waitingBehindPanel(), 1);
    door.shift->acknowledge();
    QCOMPARE(door.shift->panel().kind, Kind::Success);
    QCOMPARE(door.shift->history()->rowCount(), 2);
}

void TestDoorEngine::resendRefusedAsDoneIsTheConfirmation_data()
{
    QTest::addColumn<bool>("byRetry");
    QTest::addColumn<bool>("handledLate");
    QTest::newRow("retry; the lost request is handled during the re-send") << true << true;
    QTest::newRow("retry; the lost request was stored before") << true << false;
    QTest::newRow("re-scan; the lost request was stored before") << false << false;
}

void TestDoorEngine::resendRefusedAsDoneIsTheConfirmation()
{
    QFETCH(bool, byRetry);
    QFETCH(bool, handledLate);
    DoorFixture door;
    door.setModes(CheckinMode::checkIn, EscortCheckinMode::all);
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r2")));
    QVERIFY(door.answer(Call::Kind::Lookup));
    Call *change = door.openCall(Call::Kind::Change);
    QVERIFY(change);
    if (!handledLate)
        door.server.handle(*change);
    // The answer is lost (a time-out, or a proxy's 504 after the server
    // stored it).
    door.server.deliver(*change, Delivery::TimeOut);
    QCOMPARE(door.shift->panel().kind, Kind::NoConnection);

    if (byRetry) {
        door.shift->retry();
    } else {
        door.shift->acknowledge();
        door.clock.advance(10000);
        door.shift->submit(DoorFixture::ticket(QStringLiteral("r2"), QStringLiteral("?type=main")));
    }
    // The door reads first.
    QVERIFY(door.answer(byRetry ? Call::Kind::Read : Call::Kind::Lookup));
    if (handledLate) {
        // The server takes the lost request now, then refuses the re-send.
        for (Call &call : door.server.calls()) {
            if (call.kind == Call::Kind::Change && call.delivered && !call.handled)
                door.server.handle(call);
        }
        QVERIFY(door.answer(Call::Kind::Change));
        QVERIFY(door.answer(Call::Kind::Read));
    }
    QCOMPARE(door.shift->panel().kind, Kind::Success);
    QVERIFY(door.shift->panel().result->confirmation);
    QCOMPARE(door.server.truth().value(QStringLiteral("r2")).present, (QList<bool> {true, true, true}));
    QCOMPARE(door.changesSent(), handledLate ? 2 : 1);
    // The lost scan's entry is a check-in now, which can be undone.
    bool undoable = false;
    for (int row = 0; row < door.shift->history()->rowCount(); ++row)
        undoable = undoable || door.shift->history()->at(row).canBeUndone();
    QVERIFY(undoable);
}

void TestDoorEngine::changesMoveTheCountInTheirDirection()
{
    DoorFixture door;
    const QString gala = SimEventServer::figuresKeyOf(QStringLiteral("e1"));
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r2")));
    door.answerAll();
    // 10 others inside, and the three persons just checked in.
    QCOMPARE(door.shift->presentCount(gala), 13);
    const quint64 entryId = door.shift->history()->idAt(0);
    bool undone = false;
    door.shift->undo(entryId, [&undone](UndoOutcome outcome) { undone = outcome.kind == UndoOutcome::Kind::Reversed; });
    door.answerAll();
    QVERIFY(undone);
    QCOMPARE(door.shift->presentCount(gala), 10);
    QCOMPARE(door.server.presentIn(QStringLiteral("e1")), 10);
}

void TestDoorEngine::offlineAdmissionIsNotAdmittedAgainOnline()
{
    DoorFixture door;
    door.offline.active = true;
    door.offline.refresh();
    door.server.setNetworkUp(false);
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r1")));
    QVERIFY(door.answer(Call::Kind::Lookup, Delivery::Unreachable));
    QCOMPARE(door.shift->panel().kind, Kind::Success);
    QVERIFY(door.shift->panel().result->decidedOffline);
    QCOMPARE(door.offline.queue().size(), 1);

    // The service is back; before the queue has been sent, the guest is
    // scanned again (another form of her ticket): the server does not have
    // her yet, but this door's queue does.
    door.server.setNetworkUp(true);
    door.clock.advance(60000);
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r1"), QStringLiteral("?type=main")));
    QVERIFY(door.answer(Call::Kind::Lookup));
    QCOMPARE(door.changesSent(), 0);
    QCOMPARE(door.shift->panel().kind, Kind::AlreadyScanned);
    QCOMPARE(door.offline.queue().size(), 1);
}

void TestDoorEngine::endedShiftTakesNoMoreAnswers()
{
    DoorFixture door;
    door.setModes(CheckinMode::checkIn, EscortCheckinMode::manualSelection);
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r2")));
    door.shift->submit(DoorFixture::ticket(QStringLiteral("r1")));
    int detailsOfEndedShift = 0;
    QObject::connect(door.shift.get(), &Shift::detailsRequested, [&detailsOfEndedShift] { ++detailsOfEndedShift; });
    door.newShift();
    door.detailsOpened.clear();
    // The answers of the ended shift arrive: nothing opens, nothing changes.
    door.answerAll();
    QCOMPARE(detailsOfEndedShift, 0);
    QVERIFY(door.detailsOpened.isEmpty());
    QCOMPARE(door.shift->history()->rowCount(), 0);
    QCOMPARE(door.shift->panel().kind, Kind::Idle);
    QCOMPARE(door.changesSent(), 0);
}

void TestDoorEngine::panelQueueShowsWaitingOutcomesInScanOrder()
{
    DoorPanelQueue queue;
    const auto outcome = [](quint64 number, Kind kind) {
        DoorPanel panel;
        panel.kind = kind;
        panel.number = number;
        return panel;
    };
    queue.submitted(1);
    QCOMPARE(queue.outcome(outcome(1, Kind::Failure)), DoorPanelQueue::Placement::Shown);
    queue.submitted(2);
    queue.submitted(3);
    // 3 answers before 2; both wait behind the red and come in scan order.
    QCOMPARE(queue.outcome(outcome(3, Kind::Success)), DoorPanelQueue::Placement::Waiting);
    QCOMPARE(queue.outcome(outcome(2, Kind::NoConnection)), DoorPanelQueue::Placement::Waiting);
    QVERIFY(queue.holdsInput());
    queue.acknowledged();
    QCOMPARE(queue.panel().number, quint64(2));
    queue.tapped();
    QCOMPARE(queue.panel().number, quint64(3));
    QVERIFY(!queue.holdsInput());
    // An outcome older than the panel is never shown.
    queue.submitted(4);
    queue.submitted(5);
    QCOMPARE(queue.outcome(outcome(5, Kind::Success)), DoorPanelQueue::Placement::Shown);
    QCOMPARE(queue.outcome(outcome(4, Kind::Failure)), DoorPanelQueue::Placement::Older);
    QCOMPARE(queue.panel().number, quint64(5));
}

void TestDoorEngine::plannerNamesOnlyRowsTheRegistrationHas_data()
{
    QTest::addColumn<qint64>("escortNr");
    QTest::addColumn<int>("row"); // -1: none, and the scan is refused

    QTest::newRow("first escort") << qint64(0) << 1;
    QTest::newRow("last escort") << qint64(1) << 2;
    QTest::newRow("one past the last") << qint64(2) << -1;
    QTest::newRow("negative") << qint64(-1) << -1;
    // Positions a hostile ticket could name if the reader let them through.
    QTest::newRow("largest 64-bit number") << std::numeric_limits<qint64>::max() << -1;
    QTest::newRow("smallest 64-bit number") << std::numeric_limits<qint64>::min() << -1;
}

void TestDoorEngine::plannerNamesOnlyRowsTheRegistrationHas()
{
    QFETCH(qint64, escortNr);
    QFETCH(int, row);
    GuestInfo registration;
    registration.visitorId = QStringLiteral("v-1");
    registration.visitorCount = 3;
    registration.mainGuestCheckedIn = false;
    registration.escortPersons = QList<EscortInfo>(2);
    for (qsizetype i = 0; i < registration.escortPersons->size(); ++i)
        (*registration.escortPersons)[i].number = i;
    ScanResult result;
    result.settings = ScannerSettings {}; // check-in of the person the ticket names
    result.guestInfo = registration;

    const GuestListRules rules;
    const ScanPlanner::PlannedScan planned =
        ScanPlanner(rules).plan(std::move(result), ExplicitGuest::escortAt(escortNr));
    QCOMPARE(planned.result.ticketRow, row < 0 ? std::nullopt : std::optional<qsizetype>(row));
    QCOMPARE(planned.step, row < 0 ? ScanPlanner::PlannedScan::Step::Refused : ScanPlanner::PlannedScan::Step::Ready);
}

QTEST_GUILESS_MAIN(TestDoorEngine)
#include "tst_door_engine.moc"
