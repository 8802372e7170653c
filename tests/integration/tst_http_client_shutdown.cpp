// The end of the process cuts off a call still under way. Qt reports that cut
// as a cancelled transfer, just like the end of a call's time-out; it must
// not be taken for one. (A program of its own: the end of the process cannot
// be undone for the tests after it.)
#include "app_fixture.h"
#include "entities/failure.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "server_fixture.h"
#include "test_main.h"

#include <QTest>

namespace {

const QString kCut = QStringLiteral("Übertragungsfehler (Übertragung abgebrochen)");

QCoro::Task<> callKeepingItsFailure(QString url, std::exception_ptr *failure, bool *ended)
{
    try {
        (void)co_await HttpClient::get(url, {}, CallKind::Door);
    } catch (...) {
        *failure = std::current_exception();
    }
    *ended = true;
}

bool isTimeOut(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ConnectionFailure &error) {
        return error.isTimeOut();
    } catch (...) {
        return false;
    }
}

} // namespace

class TestHttpClientShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callCutAtTheEndIsNoTimeOut();
};

void TestHttpClientShutdown::callCutAtTheEndIsNoTimeOut()
{
    AppFixture::resetAll();
    ServerFixture server;
    const QString address = server.baseUrl() + QStringLiteral("auth/accounts");
    server->stall(QStringLiteral("auth/accounts"));
    std::exception_ptr failure;
    bool ended = false;
    Async::startDetached(callKeepingItsFailure(address, &failure, &ended));
    QTRY_COMPARE(server->requestsTo(QStringLiteral("auth/accounts")).size(), 1);

    QCOMPARE(Async::shutdown(), 0);
    QVERIFY(ended);
    QVERIFY(failure);
    QVERIFY(!isTimeOut(failure));
    QCOMPARE(failureDisplayText(failure), kCut);

    // A call started after the end is cut off at once, the same way.
    std::exception_ptr late;
    try {
        Async::waitFor(HttpClient::get(address, {}, CallKind::Door));
    } catch (...) {
        late = std::current_exception();
    }
    QVERIFY(late);
    QVERIFY(!isTimeOut(late));
    QCOMPARE(failureDisplayText(late), kCut);
}

VANTORA_TEST_GUILESS_MAIN(TestHttpClientShutdown)
#include "tst_http_client_shutdown.moc"
