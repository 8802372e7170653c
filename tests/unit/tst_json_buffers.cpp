// What an answer read with a thread's own parser leaves behind on that
// thread. A parser's buffers grow to the largest document it has read, about
// 14 times its size; a thread that read one list must not keep them for the
// rest of its life. (A search answer has a parser of its own: see
// tst_memory_release.)
#include "platform/json.h"
#include "test_main.h"

#include <QTest>

#include <malloc.h>
#include <thread>

namespace {

constexpr size_t kMegabyte = size_t(1) << 20;

// Blocks in use, from the heap and mapped alike, over every arena.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A search answer of `count` guests, about 150 bytes each.
QByteArray searchAnswer(int count)
{
    QByteArray body = "{\"items\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += QByteArrayLiteral("{\"visitorId\":\"v-") + QByteArray::number(i)
                + "\",\"firstName\":\"Vorname\",\"lastName\":\"Nachname " + QByteArray::number(i)
                + "\",\"email\":\"gast@mail.example\",\"status\":\"CONFIRMED\",\"checkedIn\":false}";
    }
    return body + "]}";
}

// Runs `work` on a thread of its own that is still alive when `work` ends,
// as a pool thread is after its job.
template<typename Work>
void onOtherThread(Work work)
{
    std::thread thread(work);
    thread.join();
}

} // namespace

class TestJsonBuffers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listIsFreedAtTheNextSmallParse_data();
    void listIsFreedAtTheNextSmallParse();
};

void TestJsonBuffers::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator does not report to mallinfo2");
#endif
}

void TestJsonBuffers::listIsFreedAtTheNextSmallParse_data()
{
    QTest::addColumn<int>("guests");
    // An event list or a small event's guests, and a large event's.
    QTest::newRow("700 kB") << 4500;
    QTest::newRow("9 MB") << 60000;
}

void TestJsonBuffers::listIsFreedAtTheNextSmallParse()
{
    QFETCH(int, guests);
    const QByteArray list = searchAnswer(guests);
    size_t before = 0;
    size_t whileHeld = 0;
    size_t afterSmall = 0;
    onOtherThread([&] {
        (void)Json::parse("{}");
        before = heapInUse();
        (void)Json::parseObject(list);
        whileHeld = heapInUse();
        // The next answer, a single guest's, takes the buffers' place.
        QCOMPARE(Json::parseObject("{\"status\":\"ok\"}").size(), size_t(1));
        afterSmall = heapInUse();
    });
    // The list's buffers were there, several times its size...
    QVERIFY2(whileHeld - before > 4 * size_t(list.size()), qPrintable(QString::number(whileHeld - before)));
    // ...and went with the small answer, the thread still running.
    QVERIFY2(afterSmall < before + kMegabyte, qPrintable(QString::number(qint64(afterSmall) - qint64(before))));
}

VANTORA_TEST_GUILESS_MAIN(TestJsonBuffers)
#include "tst_json_buffers.moc"
