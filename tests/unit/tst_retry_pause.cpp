// The pause before a queue tries again: growing with each failed run, capped,
// and never shorter than what the server's Retry-After asks for.
#include "services/retry_pause.h"
#include "test_main.h"

#include <QTest>

using namespace std::chrono_literals;

class TestRetryPause : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pauseGrowsAndHonoursRetryAfter_data();
    void pauseGrowsAndHonoursRetryAfter();
    void retryAfterIsReadAsSeconds_data();
    void retryAfterIsReadAsSeconds();
};

void TestRetryPause::pauseGrowsAndHonoursRetryAfter_data()
{
    QTest::addColumn<int>("failedRuns");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<qint64>("pauseMs");

    QTest::newRow("first failure") << 1 << QByteArray() << qint64(2000);
    QTest::newRow("second") << 2 << QByteArray() << qint64(4000);
    QTest::newRow("third") << 3 << QByteArray() << qint64(8000);
    QTest::newRow("fourth") << 4 << QByteArray() << qint64(16000);
    QTest::newRow("fifth") << 5 << QByteArray() << qint64(32000);
    QTest::newRow("sixth: capped") << 6 << QByteArray() << qint64(60000);
    QTest::newRow("hundredth: capped") << 100 << QByteArray() << qint64(60000);
    QTest::newRow("no failed run counts as the first") << 0 << QByteArray() << qint64(2000);
    QTest::newRow("Retry-After longer than the pause") << 1 << QByteArray("7") << qint64(7000);
    QTest::newRow("Retry-After beyond the cap of the pause") << 6 << QByteArray("120") << qint64(120000);
    QTest::newRow("Retry-After shorter than the pause") << 3 << QByteArray("1") << qint64(8000);
    QTest::newRow("Retry-After 0") << 1 << QByteArray("0") << qint64(2000);
    QTest::newRow("Retry-After with blanks") << 1 << QByteArray(" 30 ") << qint64(30000);
    QTest::newRow("Retry-After of a day: an hour") << 1 << QByteArray("86400") << qint64(3600000);
    QTest::newRow("Retry-After too long for a number: an hour")
        << 1 << QByteArray("99999999999999999999999") << qint64(3600000);
    QTest::newRow("Retry-After as an HTTP date: the pause")
        << 2 << QByteArray("Wed, 21 Oct 2037 07:28:00 GMT") << qint64(4000);
    QTest::newRow("negative Retry-After: the pause") << 1 << QByteArray("-5") << qint64(2000);
    QTest::newRow("Retry-After with a fraction: the pause") << 1 << QByteArray("2.5") << qint64(2000);
}

void TestRetryPause::pauseGrowsAndHonoursRetryAfter()
{
    QFETCH(int, failedRuns);
    QFETCH(QByteArray, retryAfter);
    QFETCH(qint64, pauseMs);
    QCOMPARE(RetryPause::after(failedRuns, retryAfter).count(), pauseMs);
}

void TestRetryPause::retryAfterIsReadAsSeconds_data()
{
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<qint64>("seconds"); // -1: asks for nothing

    QTest::newRow("none") << QByteArray() << qint64(-1);
    QTest::newRow("blank") << QByteArray("  ") << qint64(-1);
    QTest::newRow("seconds") << QByteArray("42") << qint64(42);
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("leading zeros") << QByteArray("007") << qint64(7);
    QTest::newRow("a date") << QByteArray("Fri, 31 Dec 1999 23:59:59 GMT") << qint64(-1);
    QTest::newRow("a unit") << QByteArray("10s") << qint64(-1);
    QTest::newRow("a sign") << QByteArray("+10") << qint64(-1);
}

void TestRetryPause::retryAfterIsReadAsSeconds()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(qint64, seconds);
    const std::optional<std::chrono::seconds> asked = RetryPause::askedFor(retryAfter);
    QCOMPARE(asked ? qint64(asked->count()) : qint64(-1), seconds);
}

VANTORA_TEST_GUILESS_MAIN(TestRetryPause)
#include "tst_retry_pause.moc"
