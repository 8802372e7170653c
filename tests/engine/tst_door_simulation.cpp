// The door's rules over thousands of seeded schedules: the simulated server
// delays, reorders, loses and fails answers, a seeded script plays staff's
// actions, and after every step the rules are checked against the server's
// ground truth. This program links only the engine: the door needs no
// screen to be proven.
//
// VANTORA_SIM_SEED=N replays one seed; VANTORA_SIM_SEEDS=N runs seeds 1..N;
// VANTORA_SIM_STEPS sets the steps per seed (scripts/simulate sets these).
#include "door_simulation.h"

#include <QElapsedTimer>
#include <QTest>

namespace {
constexpr int kDefaultSeeds = 2000;
constexpr int kDefaultSteps = 400;

int fromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}
} // namespace

class TestDoorSimulation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rulesHoldOverSeededSchedules();
    void failingSeedsOfTheFaultsFound_data();
    void failingSeedsOfTheFaultsFound();
};

void TestDoorSimulation::rulesHoldOverSeededSchedules()
{
    const int steps = fromEnvironment("VANTORA_SIM_STEPS", kDefaultSteps);
    quint64 first = 1;
    quint64 last = quint64(fromEnvironment("VANTORA_SIM_SEEDS", kDefaultSeeds));
    if (const int only = fromEnvironment("VANTORA_SIM_SEED", 0)) {
        first = quint64(only);
        last = quint64(only);
    }
    QElapsedTimer timer;
    timer.start();
    qint64 scans = 0;
    for (quint64 seed = first; seed <= last; ++seed) {
        const DoorSimulation::Outcome outcome = DoorSimulation::run(seed, steps);
        scans += outcome.scans;
        if (!outcome.passed)
            QFAIL(qPrintable(QStringLiteral("seed %1 (scripts/simulate %1): ").arg(seed) + outcome.failure));
    }
    const double seconds = std::max<qint64>(1, timer.elapsed()) / 1000.0;
    qInfo("%llu seeds of %d steps (%lld scans) in %.1f s: %.0f seeds/s", last - first + 1, steps, scans, seconds,
          double(last - first + 1) / seconds);
}

void TestDoorSimulation::failingSeedsOfTheFaultsFound_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("steps");
    // Each seed once broke a rule; the rows keep what it found mended.
    QTest::newRow("a new shift while changes of the old one are under way") << quint64(3) << 400;
    QTest::newRow("an undo sent online behind waiting offline admissions") << quint64(8) << 400;
    QTest::newRow("a scan that waited behind the red, then a tap") << quint64(12) << 400;
    QTest::newRow("waiting outcomes shown in the order they answered") << quint64(29) << 400;
    QTest::newRow("an offline admission on a stale list") << quint64(52) << 400;
    QTest::newRow("a queue entry behind one admitted on a stale list") << quint64(72) << 400;
    QTest::newRow("an undo counted under the event's figures, renamed to its id") << quint64(255) << 400;
    QTest::newRow("a read and a change of one event handled out of order") << quint64(7) << 400;
    QTest::newRow("a queued admission sent between two reads of its event") << quint64(618) << 400;
    QTest::newRow("the guest details opened by the newest scan behind a held panel") << quint64(3080) << 400;
    QTest::newRow("a retry's own read is the registration it confirms") << quint64(15579) << 400;
    QTest::newRow("a retry behind a waiting green") << quint64(42) << 400;
    QTest::newRow("an admitted question behind a waiting outcome") << quint64(302) << 400;
    QTest::newRow("a conflict's number between two scans") << quint64(802) << 400;
    QTest::newRow("a lost check-in confirmed by a scan that opens the guest details") << quint64(222) << 400;
    QTest::newRow("a lost check-in read by an undo") << quint64(16174) << 400;
    QTest::newRow("a long shift: repeats and holds") << quint64(603) << 4000;
    QTest::newRow("a long shift: beliefs after retries") << quint64(2) << 4000;
}

void TestDoorSimulation::failingSeedsOfTheFaultsFound()
{
    QFETCH(quint64, seed);
    QFETCH(int, steps);
    const DoorSimulation::Outcome outcome = DoorSimulation::run(seed, steps);
    QVERIFY2(outcome.passed, qPrintable(outcome.failure));
}

QTEST_GUILESS_MAIN(TestDoorSimulation)
#include "tst_door_simulation.moc"
