// The door's offline storage when the disk or another program gets in the
// way, against the stand-in server over loopback with the real files: a
// refresh raced by an admission, a list or queue held write-locked by a
// second connection, a failed sync of the queue's journal (strace's fault
// injection on this process), a queue that cannot be read, a full disk (a
// small tmpfs over the app's data folder), conflicts kept across a restart,
// and what the queue keeps of a guest once the server has the entry.
#include "app_fixture.h"
#include "check_in_requests.h"
#include "locator.h"
#include "offline_door_fixture.h"
#include "modules/door_panel_content.h"
#include "modules/offline_menu_section.h"
#include "modules/pending_check_ins_question.h"
#include "platform/async.h"
#include "platform/clock.h"
#include "platform/local_database.h"
#include "server_fixture.h"
#include "services/auth_service.h"
#include "services/check_in_queue.h"
#include "services/door_session.h"
#include "services/guest_service.h"
#include "services/offline_door.h"
#include "services/offline_guest_list.h"
#include "services/offline_settings.h"
#include "services/offline_store.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>

#include <unistd.h>

using Kind = DoorPanel::Kind;

namespace {

const QString kNotStored = QStringLiteral("Offline-Check-in nicht gespeichert");
const QString kDiskFull = QStringLiteral("Speicher voll – Offline-Check-in nicht gespeichert");
const QString kUncertain = QStringLiteral("Speichern unsicher – bitte Gast-Details prüfen");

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

// A second program's connection to one of the door's files, holding its
// write lock until released.
class WriteLock
{
public:
    explicit WriteLock(const QString &path)
        : m_name(QStringLiteral("lock-") + QFileInfo(path).fileName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (db.open())
            m_held = QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~WriteLock()
    {
        release();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isHeld() const { return m_held; }
    void release()
    {
        if (!m_held)
            return;
        QSqlDatabase db = QSqlDatabase::database(m_name);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
        m_held = false;
    }

private:
    QString m_name;
    bool m_held = false;
};

// Counts the ticks of a 10 ms timer on this (the UI) thread: a thread held
// by a lock gets none.
class UiHeartbeat
{
public:
    UiHeartbeat()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start(10);
    }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    int m_ticks = 0;
};

// strace attached to this process, injecting a fault into the system calls
// on one path. Detaches when it ends.
class InjectedFault
{
public:
    ~InjectedFault()
    {
        if (m_strace.state() != QProcess::NotRunning) {
            m_strace.terminate();
            m_strace.waitForFinished(5000);
        }
    }
    // Empty when attached, else why not.
    QString attach(const QString &path, const QString &syscall, const QString &injection)
    {
        if (::geteuid() != 0)
            return QStringLiteral("fault injection with strace needs root");
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            return QStringLiteral("strace is not installed");
        m_strace.start(QStringLiteral("strace"),
                       {QStringLiteral("-f"), QStringLiteral("-p"), QString::number(QCoreApplication::applicationPid()),
                        QStringLiteral("-o"), QStringLiteral("/tmp/store-inj.log"), QStringLiteral("-e"),
                        QStringLiteral("trace=") + syscall, QStringLiteral("-e"),
                        QStringLiteral("inject=%1:%2").arg(syscall, injection), QStringLiteral("-P"), path});
        m_strace.setReadChannel(QProcess::StandardError);
        QByteArray said;
        // Attached once it says so; a refused attach ends strace.
        while (!said.contains("attached") && m_strace.waitForReadyRead(5000))
            said += m_strace.readAllStandardError();
        if (!said.contains("attached"))
            return QStringLiteral("strace could not attach: ") + QString::fromLocal8Bit(said);
        return {};
    }

private:
    QProcess m_strace;
};

// The rows of the queue's file, read as another program would.
struct QueueRow
{
    QString visitorId;
    int state = 0;
    QVariant guestName;
};

QList<QueueRow> queueRows(const QString &path)
{
    QList<QueueRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("queue-reader"));
        db.setDatabaseName(path);
        if (QFile::exists(path) && db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT visitor_id, state, guest_name FROM entries ORDER BY seq"));
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toInt(), query.value(2)});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("queue-reader"));
    return rows;
}

} // namespace

class TestOfflineStorageFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void refreshReadsTheQueueInsideItsOwnWrite();
    void scanDuringARefreshIsNotAdmittedTwice();
    void lockedQueueFailsVisiblyAndARetryStoresOnce();
    void lockedListStillAdmitsOnceAndCatchesUp();
    void fullListJournalStillAdmitsOnce();
    void failedSyncOfTheQueueIsUncertain();
    void unreadableQueueIsShownAndLogoutAsks_data();
    void unreadableQueueIsShownAndLogoutAsks();
    void fullDiskIsNamed();
    void conflictsSurviveARestartAndEndWithTheShift();

private:
    DoorSession &session() { return locate<DoorSession>(); }
    OfflineDoor &offline() { return locate<OfflineDoor>(); }
    DemoServer &server() { return m_server->server(); }
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    void startOffline();
    bool waitForPanel(Kind kind, int timeoutMs = 5000);
    // A scan while the server is gone; the clock moves past the repeat
    // window first.
    void scan(const QString &visitorId);
    QString panelMessage() const
    {
        const DoorPanel &panel = locate<DoorSession>().panel();
        return panel.result ? panel.result->errorMessage : QString();
    }

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<RecordingNavigator> m_navigator;
    TestClock m_clock;
    QString m_mounted;
};

void TestOfflineStorageFaults::init()
{
    OfflineDoorFixture::start(m_server, m_navigator, m_clock);
}

void TestOfflineStorageFaults::cleanup()
{
    OfflineDoorFixture::settle(*m_server);
    // The door lets go of its files before the file system under them goes.
    AppFixture::restartKeepingFiles();
    if (!m_mounted.isEmpty()) {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mounted});
        m_mounted.clear();
    }
    OfflineDoorFixture::finish(m_server, m_navigator);
}

void TestOfflineStorageFaults::startOffline()
{
    OfflineDoorFixture::startOffline();
}

bool TestOfflineStorageFaults::waitForPanel(Kind kind, int timeoutMs)
{
    if (QTest::qWaitFor([this, kind] { return session().panel().kind == kind; }, timeoutMs))
        return true;
    qWarning("panel %d, not %d (%s)", int(session().panel().kind), int(kind), qPrintable(panelMessage()));
    return false;
}

void TestOfflineStorageFaults::scan(const QString &visitorId)
{
    m_clock.advance(DoorSession::kRepeatWindowMs + 1000);
    if (session().panel().holdsInput() || session().panel().kind == Kind::Success)
        session().acknowledge();
    QTRY_COMPARE(session().panel().kind, Kind::Idle);
    session().submit(ticket(visitorId));
}

void TestOfflineStorageFaults::refreshReadsTheQueueInsideItsOwnWrite()
{
    startOffline();
    const QString listPath = offline().guestList().path();
    const QString queuePath = offline().queue().path();
    const QByteArray answer = QCoro::waitFor(locate<GuestService>().searchAnswer(SeedData::mainEventId, QString()));
    OfflineEvent event;
    event.id = SeedData::mainEventId;
    event.name = QStringLiteral("Jahresempfang");
    event.personal = true;

    // The refresh's write waits for the lock; meanwhile a scan admits Anna.
    WriteLock lock(listPath);
    QVERIFY(lock.isHeld());
    const QString owner = offline().owner();
    QFuture<void> storing =
        QtConcurrent::run([=] { OfflineGuestList::storeSearchAnswer(listPath, queuePath, owner, event, answer); });
    QueuedCheckIn entry;
    entry.owner = offline().owner();
    entry.visitorId = SeedData::freshWithTwoEscorts;
    entry.eventId = SeedData::mainEventId;
    entry.change.checkinGuests = {CheckInOutGuest::forMainGuest()};
    entry.createdAt = QDateTime::currentMSecsSinceEpoch();
    entry.body = "{}";
    CheckInQueue queue(queuePath);
    queue.add(entry);
    queue.close();
    lock.release();
    storing.waitForFinished();

    // The server's answer does not know her admission; the list does.
    OfflineGuestList list(listPath);
    QCOMPARE(list.registration(SeedData::freshWithTwoEscorts)->guestInfo.mainGuestCheckedIn, true);
    QCOMPARE(list.registration(SeedData::lastNameOnly)->guestInfo.mainGuestCheckedIn, false);
}

void TestOfflineStorageFaults::scanDuringARefreshIsNotAdmittedTwice()
{
    startOffline();
    // The refresh stores while the server goes and a scan admits Anna.
    auto lock = std::make_unique<WriteLock>(offline().guestList().path());
    QVERIFY(lock->isHeld());
    Async::startDetached(offline().refreshList());
    QTRY_VERIFY(offline().isRefreshing());
    server().setReachable(false);
    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::Success));
    QVERIFY(session().panel().result->decidedOffline);
    lock.reset();
    QTRY_VERIFY(!offline().isRefreshing());

    // In a later shift only the list and the queue know her: refused.
    session().end();
    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::Failure));
    QVERIFY(session().panel().result->refusedAsCheckedIn);
    QCOMPARE(offline().waitingCount(), 1);
    QCOMPARE(queueRows(offline().queue().path()).size(), 1);
}

void TestOfflineStorageFaults::lockedQueueFailsVisiblyAndARetryStoresOnce()
{
    startOffline();
    const QString queuePath = offline().queue().path();
    server().setReachable(false);
    auto lock = std::make_unique<WriteLock>(queuePath);
    QVERIFY(lock->isHeld());
    UiHeartbeat heartbeat;

    // The write waits out the lock on the store's thread, then fails:
    // nothing is stored, and the panel says so.
    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::NoConnection, 3 * LocalDatabase::kBusyTimeoutMs));
    QCOMPARE(panelMessage(), kNotStored);
    QVERIFY2(heartbeat.ticks() > 10, "the window did not run while the queue was locked");
    QVERIFY(queueRows(queuePath).isEmpty());
    QCOMPARE(offline().waitingCount(), 0);

    // "Erneut versuchen" once the lock is gone: one entry, sent once.
    lock.reset();
    session().retry();
    QVERIFY(waitForPanel(Kind::Success, 3 * LocalDatabase::kBusyTimeoutMs));
    QVERIFY(session().panel().result->decidedOffline);
    QCOMPARE(queueRows(queuePath).size(), 1);
    server().setReachable(true);
    QTRY_COMPARE(offline().waitingCount(), 0);
    QCOMPARE(CheckInRequests::sentCheckInOuts(server()).size(), 1);
}

void TestOfflineStorageFaults::lockedListStillAdmitsOnceAndCatchesUp()
{
    startOffline();
    const QString listPath = offline().guestList().path();
    server().setReachable(false);
    auto lock = std::make_unique<WriteLock>(listPath);
    QVERIFY(lock->isHeld());

    // The queue decides: admitted, though the list cannot be written.
    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::Success));
    QVERIFY(session().panel().result->decidedOffline);
    QCOMPARE(offline().waitingCount(), 1);
    // A second scan is not admitted again.
    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::AlreadyScanned));
    QCOMPARE(offline().waitingCount(), 1);

    // The list's own write gave up behind the lock; the next start puts the
    // queue back on top of it.
    QTest::qWait(LocalDatabase::kBusyTimeoutMs + 500);
    lock.reset();
    QCOMPARE(OfflineGuestList(listPath).registration(SeedData::freshWithTwoEscorts)->guestInfo.mainGuestCheckedIn,
             false);
    locate<AuthService>().triggerAuthEvent(true);
    QTRY_COMPARE(OfflineGuestList(listPath).registration(SeedData::freshWithTwoEscorts)->guestInfo.mainGuestCheckedIn,
                 true);
    session().end();
    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::Failure));
    QVERIFY(session().panel().result->refusedAsCheckedIn);
    QCOMPARE(queueRows(offline().queue().path()).size(), 1);
}

void TestOfflineStorageFaults::fullListJournalStillAdmitsOnce()
{
    startOffline();
    const QString listPath = offline().guestList().path();
    server().setReachable(false);
    QTRY_VERIFY(QFile::exists(listPath + QStringLiteral("-wal")));
    {
        // Only the list's journal finds the disk full; the queue's is fine.
        InjectedFault fault;
        if (const QString why = fault.attach(listPath + QStringLiteral("-wal"), QStringLiteral("pwrite64"),
                                             QStringLiteral("error=ENOSPC"));
            !why.isEmpty())
            QSKIP(qPrintable(why));
        scan(SeedData::freshWithTwoEscorts);
        QVERIFY(waitForPanel(Kind::Success));
        QVERIFY(session().panel().result->decidedOffline);
        QVERIFY(session().panel().result->offlineNote.isEmpty());
        scan(SeedData::freshWithTwoEscorts);
        QVERIFY(waitForPanel(Kind::AlreadyScanned));
        QCOMPARE(offline().waitingCount(), 1);
        QCOMPARE(queueRows(offline().queue().path()).size(), 1);
        // The list's write, queued behind the admission, has been tried.
        const auto barrier = [](CheckInQueue &, OfflineGuestList &) {};
        Async::waitFor(offline().store().run(barrier));
    }
    QCOMPARE(OfflineGuestList(listPath).registration(SeedData::freshWithTwoEscorts)->guestInfo.mainGuestCheckedIn,
             false);
    // Space again: the next start puts the queue back on top of the list.
    locate<AuthService>().triggerAuthEvent(true);
    QTRY_COMPARE(
        OfflineGuestList(listPath).registration(SeedData::freshWithTwoEscorts)->guestInfo.mainGuestCheckedIn, true);
    server().setReachable(true);
    QTRY_COMPARE(offline().waitingCount(), 0);
    QTest::qWait(300);
    QCOMPARE(CheckInRequests::sentCheckInOuts(server()).size(), 1);
}

void TestOfflineStorageFaults::failedSyncOfTheQueueIsUncertain()
{
    startOffline();
    const QString queuePath = offline().queue().path();
    server().setReachable(false);
    // The door's queue connection is open; its journal is there.
    QTRY_VERIFY(QFile::exists(queuePath + QStringLiteral("-wal")));
    InjectedFault fault;
    if (const QString why = fault.attach(queuePath + QStringLiteral("-wal"), QStringLiteral("fdatasync"),
                                         QStringLiteral("error=EIO:when=1"));
        !why.isEmpty())
        QSKIP(qPrintable(why));

    // The commit's sync failed: the door cannot know whether the entry is on
    // disk. Admitted, with a note to check the guest.
    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::Success));
    QVERIFY(session().panel().result->decidedOffline);
    QCOMPARE(session().panel().result->offlineNote, kUncertain);
    const QString note = DoorPanelContent::success(session().panel(), QString(), false).statusLine;
    QVERIFY2(note.contains(kUncertain), qPrintable(note));
    // Not admitted a second time.
    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::AlreadyScanned));

    // The queue, opened anew, says which it was: the door counts what the
    // file holds, and sends that, once.
    const qsizetype held = queueRows(queuePath).size();
    QVERIFY(held <= 1);
    QTRY_COMPARE(offline().waitingCount(), int(held));
    server().setReachable(true);
    QTRY_COMPARE(offline().waitingCount(), 0);
    QTest::qWait(300);
    QCOMPARE(CheckInRequests::sentCheckInOuts(server()).size(), held);
}

void TestOfflineStorageFaults::unreadableQueueIsShownAndLogoutAsks_data()
{
    QTest::addColumn<bool>("denied");
    QTest::newRow("not a database") << false;
    QTest::newRow("opening refused (EACCES)") << true;
}

void TestOfflineStorageFaults::unreadableQueueIsShownAndLogoutAsks()
{
    QFETCH(bool, denied);
    const QString queuePath = CheckInQueue::defaultPath();
    QVERIFY(QDir().mkpath(QFileInfo(queuePath).absolutePath()));
    InjectedFault fault;
    if (denied) {
        if (const QString why = fault.attach(queuePath, QStringLiteral("openat"), QStringLiteral("error=EACCES"));
            !why.isEmpty())
            QSKIP(qPrintable(why));
    } else {
        QFile file(queuePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    // The list is not stored either: the queue's entries cannot be put on
    // top of it.
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    session();
    QTRY_VERIFY(offline().isQueueUnreadable());
    QTRY_VERIFY(offline().hasTriedList());
    QCOMPARE(offline().waitingCount(), 0);

    // The idle panel and the menu name it.
    const QString idle = DoorPanelContent::offlineStatusText(offline(), QDateTime::currentDateTime());
    QVERIFY2(idle.startsWith(QStringLiteral("Offline-Check-ins nicht lesbar – werden nicht übertragen")),
             qPrintable(idle));
    OfflineMenuSection section(offline());
    QVERIFY(section.queueNotice()->isVisibleTo(&section));
    // Logout asks first, as with waiting entries.
    QCOMPARE(PendingCheckInsQuestion::titleText(PendingCheckInsQuestion::kUnreadable),
             QStringLiteral("Offline-Check-ins nicht lesbar"));
    PendingCheckInsQuestion question(PendingCheckInsQuestion::kUnreadable, PendingCheckInsQuestion::Leaving::Logout);
    QVERIFY(question.message().contains(QStringLiteral("ob welche warten, ist unbekannt")));
}

void TestOfflineStorageFaults::fullDiskIsNamed()
{
    if (::geteuid() != 0)
        QSKIP("a small file system of its own needs root");
    const QString folder = LocalDatabase::folder();
    QVERIFY(QDir().mkpath(folder));
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=4m,mode=0700"), QStringLiteral("tmpfs"), folder})
        != 0)
        QSKIP("mount refused a tmpfs here");
    m_mounted = folder;
    startOffline();
    const QString queuePath = offline().queue().path();
    server().setReachable(false);
    QTRY_VERIFY(QFile::exists(queuePath + QStringLiteral("-wal")));

    // The window's reader is open (it keeps its shared memory), then the
    // rest of the disk is filled by something else.
    QVERIFY(offline().registration(SeedData::freshWithTwoEscorts));
    QFile filler(folder + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();

    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::NoConnection));
    QCOMPARE(panelMessage(), kDiskFull);
    QCOMPARE(offline().waitingCount(), 0);

    // Space again: "Erneut versuchen" stores it, once.
    QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
    session().retry();
    QVERIFY(waitForPanel(Kind::Success));
    QCOMPARE(queueRows(queuePath).size(), 1);
}

void TestOfflineStorageFaults::conflictsSurviveARestartAndEndWithTheShift()
{
    startOffline();
    const QString queuePath = offline().queue().path();
    server().setReachable(false);
    scan(SeedData::freshWithTwoEscorts);
    QVERIFY(waitForPanel(Kind::Success));
    scan(SeedData::lastNameOnly);
    QVERIFY(waitForPanel(Kind::Success));
    // Anna came in at another door meanwhile: hers is refused, the other
    // goes through.
    server().state().checkInOut(SeedData::freshWithTwoEscorts, mainGuestOnly(), QString());
    QSignalSpy conflicts(&offline(), &OfflineDoor::conflictFound);
    server().setReachable(true);
    QTRY_COMPARE(conflicts.size(), 1);
    QTRY_COMPARE(offline().waitingCount(), 0);

    // The entry the server has keeps no name; the conflict keeps its own.
    QList<QueueRow> rows = queueRows(queuePath);
    QCOMPARE(rows.size(), 2);
    for (const QueueRow &row : rows) {
        if (row.visitorId == SeedData::lastNameOnly) {
            QCOMPARE(row.state, 1);
            QVERIFY(row.guestName.isNull());
        } else {
            QCOMPARE(row.state, 2);
            QCOMPARE(row.guestName.toString(), QStringLiteral("Anna Schmidt"));
        }
    }

    // A restart (or a crash): the menu lists the conflict still.
    AppFixture::restartKeepingFiles();
    m_server->signInAs();
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    session();
    QTRY_COMPARE(offline().conflicts().size(), 1);
    QCOMPARE(offline().conflicts().at(0).visitorId, SeedData::freshWithTwoEscorts);
    QCOMPARE(offline().conflicts().at(0).message, QStringLiteral("Anna Schmidt ist bereits eingecheckt."));
    OfflineMenuSection section(offline());
    QCOMPARE(section.conflictRows().size(), 1);

    // The shift ends: nothing of it stays.
    locate<AuthService>().triggerAuthEvent(false);
    QTRY_VERIFY(queueRows(queuePath).isEmpty());
    QVERIFY(offline().conflicts().isEmpty());
}

VANTORA_TEST_MAIN(TestOfflineStorageFaults)
#include "tst_offline_storage_faults.moc"
