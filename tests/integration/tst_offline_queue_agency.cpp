// The door's queue of offline check-ins kept per agency, against the
// stand-in server over loopback and the real SQLite file: after a switch to
// another agency nothing of the first one's entries goes out, they wait (and
// the menu says how many, for whom) until that agency is selected again; a
// queue file of a build that kept no agency keeps its rows, which belong to
// the agency selected at the next sign-in.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "entities/check_in_out_list.h"
#include "locator.h"
#include "offline_door_fixture.h"
#include "modules/offline_menu_section.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "server_fixture.h"
#include "services/account_service.h"
#include "services/check_in_api_service.h"
#include "services/check_in_queue.h"
#include "services/door_session.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace CheckInRequests;
using Kind = DoorPanel::Kind;

namespace {
const QString kUserDetailsRoute = QStringLiteral("proxy/userDetails");
const QString kRheinlandAccount = QStringLiteral("acc-demo-rheinland");
const QString kSpreeAccount = QStringLiteral("acc-demo-spree");
const QString kRheinland = QStringLiteral("Eventhaus Rheinland GmbH");
const QString kSpree = QStringLiteral("Spreeforum Veranstaltungen");

// The queue's table as builds before agencies were kept created it.
const QString kTableWithoutAgency = QStringLiteral(
    "CREATE TABLE entries(seq INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT NOT NULL, visitor_id TEXT NOT NULL, "
    "event_id TEXT, guest_name TEXT, body BLOB NOT NULL, checkin BLOB, checkout BLOB, created_at INTEGER, state "
    "INTEGER NOT NULL DEFAULT 0, attempts INTEGER NOT NULL DEFAULT 0, message TEXT)");
} // namespace

class TestOfflineQueueAgency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void switchKeepsEntriesForTheirAgency_data();
    void switchKeepsEntriesForTheirAgency();
    void unreadableAgencyAsksNoSwitch();
    void queueOfAnEarlierBuildKeepsItsRows();

private:
    DoorSession &session() { return locate<DoorSession>(); }
    OfflineDoor &offline() { return locate<OfflineDoor>(); }
    DemoServer &server() { return m_server->server(); }
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    QString owner() const
    {
        return SignInAccount::originOf(m_server->baseUrl()) + QStringLiteral("|") + SeedCredentials::demoEmail;
    }
    bool checkedIn(const QString &visitorId) const
    {
        return m_server->server().visitor(visitorId).value(QStringLiteral("mainGuestCheckedIn")).toBool();
    }
    void startOffline();
    // Admits both guests while the server is gone; the server then comes
    // back, but takes no check-in (503), and with `agencyUnread` does not
    // say which agency is selected either.
    void admitTwoThatWait(bool agencyUnread);
    void failRoute(const QString &route);
    void switchTo(const QString &account);

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<RecordingNavigator> m_navigator;
    TestClock m_clock;
};

void TestOfflineQueueAgency::init()
{
    OfflineDoorFixture::start(m_server, m_navigator, m_clock);
}

void TestOfflineQueueAgency::cleanup()
{
    OfflineDoorFixture::settle(*m_server);
    OfflineDoorFixture::finish(m_server, m_navigator);
}

void TestOfflineQueueAgency::startOffline()
{
    OfflineDoorFixture::startOffline();
}

void TestOfflineQueueAgency::failRoute(const QString &route)
{
    server().forceResponse(route, 503, R"({"errorType":"UNAVAILABLE","errorMessage":"Wartung"})");
}

void TestOfflineQueueAgency::admitTwoThatWait(bool agencyUnread)
{
    startOffline();
    server().setReachable(false);
    for (const QString &visitorId : {SeedData::freshWithTwoEscorts, SeedData::lastNameOnly}) {
        m_clock.advance(DoorSession::kRepeatWindowMs + 1000);
        if (session().panel().kind != Kind::Idle)
            session().acknowledge();
        session().submit(ticket(visitorId));
        QTRY_COMPARE(session().panel().kind, Kind::Success);
        QVERIFY(session().panel().result->decidedOffline);
    }
    QCOMPARE(offline().waitingCount(), 2);
    failRoute(checkInOutRoute);
    if (agencyUnread)
        failRoute(kUserDetailsRoute);
    QVERIFY(server().setReachable(true));
    // The run found the server back and got no verdict.
    QTRY_VERIFY(!server().requestsTo(agencyUnread ? kUserDetailsRoute : checkInOutRoute).isEmpty());
    QTRY_VERIFY(!offline().isRefreshing());
    QCOMPARE(offline().queue().waitingCount(owner()), 2);
    const QList<QueuedCheckIn> waiting = offline().queue().waiting(owner());
    QCOMPARE(waiting.size(), 2);
    for (const QueuedCheckIn &entry : waiting)
        QCOMPARE(entry.agencyId, agencyUnread ? QString() : QStringLiteral("ag-rheinland"));
}

void TestOfflineQueueAgency::switchTo(const QString &account)
{
    Async::waitFor(locate<AccountService>().setAccount(account));
}

void TestOfflineQueueAgency::switchKeepsEntriesForTheirAgency_data()
{
    QTest::addColumn<bool>("agencyUnread");
    // A run read the agency, then the check-ins got no verdict.
    QTest::newRow("read by a run") << false;
    // No run could read it: the switch reads it before it is asked for.
    QTest::newRow("read before the switch") << true;
}

void TestOfflineQueueAgency::switchKeepsEntriesForTheirAgency()
{
    QFETCH(bool, agencyUnread);
    admitTwoThatWait(agencyUnread);
    if (agencyUnread) {
        server().clearSwitches();
        failRoute(checkInOutRoute);
    }
    OfflineMenuSection menu(offline());

    // "Trotzdem wechseln": the other agency is selected.
    switchTo(kSpreeAccount);
    server().clearRequests();
    Async::waitFor(offline().sendQueue());
    QTRY_COMPARE(offline().agency().value_or(SelectedAgency()).name, kSpree);
    QTest::qWait(300);

    // Nothing went out under it, and nothing was refused.
    QCOMPARE(server().requestsTo(checkInOutRoute).size(), 0);
    QVERIFY(offline().conflicts().isEmpty());
    QVERIFY(!checkedIn(SeedData::freshWithTwoEscorts));
    QCOMPARE(offline().waitingCount(), 0);
    QCOMPARE(offline().queue().waitingCount(owner()), 2);
    const QList<CheckInQueue::AgencyBacklog> elsewhere = offline().waitingElsewhere();
    QCOMPARE(elsewhere.size(), 1);
    QCOMPARE(elsewhere.at(0).agency, (SelectedAgency {QStringLiteral("ag-rheinland"), kRheinland}));
    QCOMPARE(elsewhere.at(0).count, 2);
    QCOMPARE(menu.otherAgencyLines(), QStringList({QStringLiteral("2 Check-ins für ") + kRheinland}));
    QVERIFY(menu.otherAgenciesBox()->isVisibleTo(&menu));

    // Their agency again: they go, once each, in order.
    server().clearSwitches();
    switchTo(kRheinlandAccount);
    QTRY_COMPARE(offline().queue().waitingCount(owner()), 0);
    QTest::qWait(300);
    QCOMPARE(sentCheckInOuts(server()),
             QStringList({SeedData::freshWithTwoEscorts + QStringLiteral(" in:m out:"),
                          SeedData::lastNameOnly + QStringLiteral(" in:m out:")}));
    QVERIFY(offline().conflicts().isEmpty());
    QVERIFY(checkedIn(SeedData::freshWithTwoEscorts));
    QVERIFY(checkedIn(SeedData::lastNameOnly));
    QTRY_VERIFY(menu.otherAgencyLines().isEmpty());
    QVERIFY(!menu.otherAgenciesBox()->isVisibleTo(&menu));
}

void TestOfflineQueueAgency::unreadableAgencyAsksNoSwitch()
{
    // Entries whose agency the door never read, and the server does not
    // say it now: switching would hand them to the other agency.
    admitTwoThatWait(true);
    server().clearRequests();
    switchTo(kSpreeAccount);
    QVERIFY(server().requestsTo(QStringLiteral("auth/select/{account}")).isEmpty());
    QCOMPARE(offline().queue().waitingCount(owner()), 2);

    // Once it can be read, they go under the agency still selected.
    server().clearSwitches();
    Async::waitFor(offline().sendQueue());
    QTRY_COMPARE(offline().queue().waitingCount(owner()), 0);
    QVERIFY(offline().conflicts().isEmpty());
    QVERIFY(checkedIn(SeedData::freshWithTwoEscorts));
    QVERIFY(checkedIn(SeedData::lastNameOnly));
}

void TestOfflineQueueAgency::queueOfAnEarlierBuildKeepsItsRows()
{
    // The file as an earlier build left it: one entry of this account, one
    // of another, neither with an agency.
    const QString path = CheckInQueue::defaultPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        CheckInOutList change;
        change.checkinGuests = {CheckInOutGuest::forMainGuest()};
        const QByteArray persons = QByteArray::fromStdString(CheckInOutList::toJsonArray(change.checkinGuests).dump());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier-build"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(kTableWithoutAgency));
        for (const QString &rowOwner : {owner(), QStringLiteral("https://elsewhere.example:443|jemand@mail.example")}) {
            QVERIFY(query.prepare(QStringLiteral("INSERT INTO entries(owner, visitor_id, event_id, guest_name, body, "
                                                 "checkin, checkout, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?)")));
            query.addBindValue(rowOwner);
            query.addBindValue(SeedData::freshWithTwoEscorts);
            query.addBindValue(SeedData::mainEventId);
            query.addBindValue(QStringLiteral("Anna Schmidt"));
            query.addBindValue(CheckInApiService::checkInOutBody(change, 90000));
            query.addBindValue(persons);
            query.addBindValue(QByteArrayLiteral("[]"));
            query.addBindValue(90000);
            QVERIFY(query.exec());
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier-build"));

    // The sign-in finds it: the entry goes under the agency selected now.
    session();
    QTRY_COMPARE(offline().queue().waitingCount(owner()), 0);
    QCOMPARE(sentCheckInOuts(server()), QStringList({SeedData::freshWithTwoEscorts + QStringLiteral(" in:m out:")}));
    QVERIFY(checkedIn(SeedData::freshWithTwoEscorts));
    QVERIFY(offline().conflicts().isEmpty());
    QCOMPARE(offline().agency().value_or(SelectedAgency()).id, QStringLiteral("ag-rheinland"));

    // The other account's row is still there, waiting, as it was.
    offline().queue().close();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("after"));
    db.setDatabaseName(path);
    QVERIFY(db.open());
    {
        QSqlQuery rows(QStringLiteral("SELECT owner, state, agency_id, agency_name FROM entries ORDER BY seq"), db);
        QVERIFY(rows.next());
        QCOMPARE(rows.value(1).toInt(), 1);
        QCOMPARE(rows.value(2).toString(), QStringLiteral("ag-rheinland"));
        QCOMPARE(rows.value(3).toString(), kRheinland);
        QVERIFY(rows.next());
        QCOMPARE(rows.value(1).toInt(), 0);
        QVERIFY(rows.value(2).isNull());
        QVERIFY(!rows.next());
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("after"));
}

VANTORA_TEST_MAIN(TestOfflineQueueAgency)
#include "tst_offline_queue_agency.moc"
