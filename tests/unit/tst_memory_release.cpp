#include "modules/search_result_model.h"
#include "platform/json.h"
#include "platform/memory_policy.h"
#include "services/search_answer.h"
#include "test_main.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <cstring>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

// What the app keeps of a large list once it has let it go: nothing. The
// figures are the process's resident memory, as the system counts it.
class TestMemoryRelease : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aThreadThatReadALargeAnswerKeepsNothingOfIt();
    void freedBlocksGoBackToTheSystem_data();
    void freedBlocksGoBackToTheSystem();
};

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// A guest search's answer of `count` registrations, as the server sends it
// for a large event: about 1.6 kB each.
QByteArray largeSearchAnswer(int count)
{
    QByteArray answer = "{\"items\":[";
    for (int i = 0; i < count; ++i) {
        if (i)
            answer += ',';
        answer += "{\"id\":\"v-" + QByteArray::number(i)
            + "\",\"visitorCount\":2,\"checkinCount\":0,\"status\":\"CONFIRMED\",\"userAccount\":{\"firstName\":"
              "\"Anna\",\"lastName\":\"Gast "
            + QByteArray::number(i) + "\",\"email\":\"gast." + QByteArray::number(i)
            + "@mail.example\",\"company\":\"Rheinwerk AG\"},\"note\":\"" + QByteArray(1400, 'x') + "\"}";
    }
    answer += "],\"paging\":{\"total\":" + QByteArray::number(count) + "}}";
    return answer;
}

// A heap of many small blocks, every 64th of which stays: what a list of
// rows leaves behind, free pages amid blocks still in use, which malloc
// does not give back by itself.
class FragmentedHeap
{
public:
    explicit FragmentedHeap(qsizetype megabytes)
    {
        const qsizetype blocks = megabytes * qsizetype(kMiB) / kBlockBytes;
        m_blocks.reserve(size_t(blocks));
        for (qsizetype i = 0; i < blocks; ++i) {
            auto block = std::make_unique<char[]>(kBlockBytes);
            std::memset(block.get(), int(i), kBlockBytes);
            m_blocks.push_back(std::move(block));
        }
    }
    void freeMost()
    {
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            if (i % 64 != 63)
                m_blocks[i].reset();
        }
    }

private:
    static constexpr qsizetype kBlockBytes = 256;
    std::vector<std::unique_ptr<char[]>> m_blocks;
};

QList<SearchResultRow> manyRows(int count)
{
    QList<SearchResultRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows.append(SearchResultRow {QString::number(i), QStringLiteral("Gast mit einem langen Namen %1").arg(i),
                                     QStringLiteral("GÄSTE: 2 / EINGECHECKT: 0"),
                                     QStringLiteral("gast.mit.langem.namen.%1@mail.example").arg(i)});
    }
    return rows;
}

// Until the release asked for has run on its pool thread.
void waitForRelease()
{
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace

void TestMemoryRelease::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator stands in for malloc, whose policy this test checks");
#endif
    MemoryPolicy::apply();
}

// A worker that read the door's list of a large event lives on in the pool;
// before, its parser kept buffers of about four times the answer for as
// long as the thread lived.
void TestMemoryRelease::aThreadThatReadALargeAnswerKeepsNothingOfIt()
{
    const QByteArray answer = largeSearchAnswer(10000);
    QVERIFY(answer.size() > 15 * kMiB);
    const double before = residentMegabytes();
    int items = 0;
    std::latch read(1);
    std::latch measured(1);
    std::thread worker([&] {
        readSearchItems(answer, [&items](simdjson::dom::object) { ++items; });
        read.count_down();
        // Alive, as a thread of the pool stays after its task.
        measured.wait();
    });
    read.wait();
    const double after = residentMegabytes();
    measured.count_down();
    worker.join();
    QCOMPARE(items, 10000);
    QVERIFY2(after - before < 4, qPrintable(QStringLiteral("%1 MB kept").arg(after - before)));
}

void TestMemoryRelease::freedBlocksGoBackToTheSystem_data()
{
    QTest::addColumn<bool>("searchRows");
    QTest::newRow("blocks freed, then a release asked for") << false;
    QTest::newRow("the rows of a large search replaced by an empty answer") << true;
}

void TestMemoryRelease::freedBlocksGoBackToTheSystem()
{
    QFETCH(bool, searchRows);
    const double before = residentMegabytes();
    double grown = 0;
    double kept = 0;
    // Each figure is read while something allocated after the list still
    // lives, as the app goes on working: the list's memory lies amid the
    // heap, not at its end, where malloc would give it back by itself.
    if (searchRows) {
        SearchResultModel model;
        model.setRows(manyRows(200000));
        FragmentedHeap later(4);
        grown = residentMegabytes() - before;
        model.setRows({});
        waitForRelease();
        kept = residentMegabytes() - before;
    } else {
        FragmentedHeap heap(64);
        grown = residentMegabytes() - before;
        heap.freeMost();
        MemoryPolicy::releaseFreedMemory();
        waitForRelease();
        kept = residentMegabytes() - before;
    }
    QVERIFY2(grown > 30, qPrintable(QStringLiteral("grew by %1 MB only").arg(grown)));
    QVERIFY2(kept < grown / 3, qPrintable(QStringLiteral("%1 of %2 MB kept").arg(kept).arg(grown)));
}

VANTORA_TEST_GUILESS_MAIN(TestMemoryRelease)
#include "tst_memory_release.moc"
