// What reading a large answer leaves behind on the thread that read it. A
// parser's buffers grow to the largest document it has read; a pool thread
// that read the 9,999-guest list once must not keep them for its life.
#include "platform/json.h"
#include "services/search_answer.h"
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
    void largeAnswerIsFreedOnceRead();
    void largeDocumentIsFreedAtTheNextSmallParse();
    void smallDocumentsKeepTheirParser();
};

void TestJsonBuffers::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator does not report to mallinfo2");
#endif
}

void TestJsonBuffers::largeAnswerIsFreedOnceRead()
{
    const QByteArray body = searchAnswer(60000);
    QVERIFY(body.size() > int(8 * kMegabyte));
    size_t before = 0;
    size_t whileReading = 0;
    size_t after = 0;
    int items = 0;
    onOtherThread([&] {
        before = heapInUse();
        readSearchItems(body, [&](simdjson::dom::object) {
            if (++items == 1)
                whileReading = heapInUse();
        });
        after = heapInUse();
    });
    QCOMPARE(items, 60000);
    // The parser's buffers, a few times the answer's size, were there...
    QVERIFY2(whileReading - before > 8 * kMegabyte, qPrintable(QString::number(whileReading - before)));
    // ...and are gone once the answer is read, the thread still running.
    QVERIFY2(after < before + kMegabyte, qPrintable(QString::number(qint64(after) - qint64(before))));
}

void TestJsonBuffers::largeDocumentIsFreedAtTheNextSmallParse()
{
    const QByteArray large = searchAnswer(60000);
    size_t before = 0;
    size_t afterSmall = 0;
    onOtherThread([&] {
        (void)Json::parse("{}");
        before = heapInUse();
        (void)Json::parseObject(large);
        // A caller that did not release: the next answer, a small one, does.
        QCOMPARE(Json::parseObject("{\"status\":\"ok\"}").size(), size_t(1));
        afterSmall = heapInUse();
    });
    QVERIFY2(afterSmall < before + kMegabyte, qPrintable(QString::number(qint64(afterSmall) - qint64(before))));
}

void TestJsonBuffers::smallDocumentsKeepTheirParser()
{
    // Releasing after a small answer keeps the parser: its values stay valid
    // and the next small parse needs no new buffers.
    onOtherThread([] {
        const simdjson::dom::object answer = Json::parseObject("{\"name\":\"Anna\"}");
        Json::releaseLargeBuffers();
        std::string_view name;
        QCOMPARE(answer["name"].get(name), simdjson::SUCCESS);
        QCOMPARE(QString::fromUtf8(name.data(), qsizetype(name.size())), QStringLiteral("Anna"));
    });
}

VANTORA_TEST_GUILESS_MAIN(TestJsonBuffers)
#include "tst_json_buffers.moc"
