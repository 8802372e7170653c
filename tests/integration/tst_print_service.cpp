/*
 * Runs PrintService against a local server and checks what reaches the dialog, the notices and the
 * log. Each run starts in init() with a new server, a new navigator and two empty lists, filled by
 * a dialog handler and a signal connection. A typical test first sets the server's answer for a
 * route, then waits for the print call, and then reads those lists, the server's recorded requests
 * and the log text. cleanup() detaches both recorders before the next run. The charset test stands
 * apart: it hands built replies straight to the decoder and prints nothing.
 */
#include "app_fixture.h"
#include "entities/failure.h"
#include "locator.h"
#include "logging.h"
#include "pdf_documents.h"
#include "platform/async.h"
#include "platform/http_client.h"
#include "platform/pdf_printer.h"
#include "recording_peer.h"
#include "server_fixture.h"
#include "services/print_service.h"
#include "services/snackbar_service.h"
#include "test_main.h"

#include <QFile>
#include <QTest>

#include <memory>

// Fetching a document and handing it to the print dialog, against the
// stand-in server. The dialog itself is replaced by a recording handler.
class TestPrintService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void answerDecidesBetweenDialogAndNotice_data();
    void answerDecidesBetweenDialogAndNotice();
    void dialogGetsJobNameA4AndTheFetchedBytes();
    void badgeRequestCarriesNoAddedHeaders();
    void authorizedRequestCarriesTwoHeaders_data();
    void authorizedRequestCarriesTwoHeaders();
    void transportFailureEndsWithoutDialogOrNotice();
    void authorizedFetchFollowsRedirectsOnlyWithinItsOrigin_data();
    void authorizedFetchFollowsRedirectsOnlyWithinItsOrigin();
    void bodyIsDecodedByCharset_data();
    void bodyIsDecodedByCharset();

private:
    // The slash comes from baseUrl(), so the path starts without one. The address matches the
    // route pattern "badges/{file}" that the tests force, drop and count.
    QString badgeUrl() const { return m_server->baseUrl() + QStringLiteral("badges/b-test.pdf"); }
    QString logText() const;

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<RecordingNavigator> m_navigator;
    QList<PdfPrintRequest> m_dialogs;
    // Message text and its isError flag, in the order the notices were shown.
    QList<QPair<QString, bool>> m_notices;
    QMetaObject::Connection m_noticeConnection;
};

// A complete one-page-or-more document rather than a bare "%PDF" header, because the service turns
// bytes QtPdf cannot open into a notice.
static QByteArray samplePdf()
{
    PdfDocuments::Person person;
    person.name = QStringLiteral("Anna Schmidt");
    person.role = QStringLiteral("Hauptgast");
    return PdfDocuments::badges(QStringLiteral("Jahresempfang 2024"), {person});
}

// Qt Test calls this before every test function and again before every data row, so no row sees
// the dialogs or notices of the one before.
void TestPrintService::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_navigator = std::make_unique<RecordingNavigator>();
    m_navigator->routes << QStringLiteral("/");
    m_dialogs.clear();
    m_notices.clear();
    PdfPrinter::setDialogHandlerForTests([this](const PdfPrintRequest &request) { m_dialogs << request; });
    // The connection is kept because SnackbarEvents is a shared instance that outlives the row.
    // Without the disconnect in cleanup(), the second row would record each notice twice and the
    // checks for exactly one would fail.
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool isError) { m_notices.append({message, isError}); });
}

void TestPrintService::cleanup()
{
    // Recorders go first, then navigator and server in the reverse order of their creation. The
    // dialog handler captures this test object, so an empty one replaces it.
    disconnect(m_noticeConnection);
    PdfPrinter::setDialogHandlerForTests({});
    m_navigator.reset();
    m_server.reset();
}

// Reads the whole file anew on each call, which lets the QTRY macros poll it. A file that cannot
// be opened reads as empty text.
QString TestPrintService::logText() const
{
    QFile file(Logging::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The rows vary status, body and content type separately, to show that the body decides: a
// readable PDF opens the dialog even with status 500, while an empty body gets the notice even
// with status 200 and a PDF content type.
void TestPrintService::answerDecidesBetweenDialogAndNotice_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("opensDialog");

    const QByteArray pdf = samplePdf();
    QTest::newRow("pdf") << 200 << pdf << QByteArray("application/pdf") << true;
    QTest::newRow("pdf with an error status") << 500 << pdf << QByteArray("application/pdf") << true;
    // Only the lower-case word marks a web page: the same document with
    // the line in capitals still goes to the dialog.
    QTest::newRow("pdf holding DOCTYPE in capitals")
        << 200 << pdf + "\n%<!DOCTYPE html>\n" << QByteArray("application/pdf") << true;
    // The added line starts with "%", a comment in PDF syntax. It differs from the row above only
    // in the case of one word, so that word alone must cause the refusal.
    QTest::newRow("pdf holding doctype in lower case")
        << 200 << pdf + "\n%<!doctype html>\n" << QByteArray("application/pdf") << false;
    QTest::newRow("html page") << 404 << QByteArray("<!doctype html>\n<html><body>Nicht gefunden</body></html>")
                               << QByteArray("text/html; charset=utf-8") << false;
    // Bytes QtPdf cannot open give the notice instead of an empty dialog.
    QTest::newRow("json error body") << 401
                                     << QByteArray(R"({"error":"invalid_token","error_description":"expired"})")
                                     << QByteArray("application/json") << false;
    QTest::newRow("empty body") << 200 << QByteArray() << QByteArray("application/pdf") << false;
}

void TestPrintService::answerDecidesBetweenDialogAndNotice()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, opensDialog);
    m_server->server().forceResponse(QStringLiteral("badges/{file}"), status, body, contentType);
    (void)locate<PrintService>();
    // Waits for the service's first log line. Seeing it also proves that the log can be read, so
    // the final check for missing warnings is not met by an empty string.
    QTRY_VERIFY(logText().contains(QStringLiteral("[PrintService]: initLog(): Ready to Log!")));

    Async::waitFor(locate<PrintService>().printUsingPrinting(badgeUrl()));

    // Exactly one request in every row: an error status such as 500 or 401 does not make the
    // service ask again.
    QCOMPARE(m_server->server().requestsTo(QStringLiteral("badges/{file}")).size(), 1);
    if (opensDialog) {
        // The size is compared before first() is called, since a failed QCOMPARE leaves the
        // function and so keeps first() off an empty list.
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().document, body);
        QVERIFY(m_notices.isEmpty());
    } else {
        QVERIFY(m_dialogs.isEmpty());
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices.first().first, QStringLiteral("Kein Namenschild zum drucken verfügbar"));
        QCOMPARE(m_notices.first().second, true);
        // A refusal is an ordinary outcome, logged at info level.
        const QString line = QStringLiteral("]: [INFO]: [PrintService]: printFetched(): answer is ");
        QVERIFY2(logText().contains(line), qPrintable(line));
    }
    QVERIFY(!logText().contains(QStringLiteral("[WARNING]: [PrintService]")));
}

void TestPrintService::dialogGetsJobNameA4AndTheFetchedBytes()
{
    const QString token = m_server->signInAs();
    const QString url = m_server->baseUrl() + QStringLiteral("proxy/api/labels/visitorLabel/")
        + SeedData::freshWithTwoEscorts;
    Async::waitFor(locate<PrintService>().printUsingPrintingWithAuth(url));

    QCOMPARE(m_dialogs.size(), 1);
    // The reference stays valid through the second download below, because that one goes through
    // HttpClient directly and adds nothing to m_dialogs.
    const PdfPrintRequest &request = m_dialogs.first();
    QCOMPARE(request.jobName, QStringLiteral("Document"));
    QCOMPARE(request.pageLayout.pageSize().id(), QPageSize::A4);
    QCOMPARE(request.pageLayout.orientation(), QPageLayout::Portrait);
    QCOMPARE(request.pageLayout.pageSize().size(QPageSize::Millimeter), QSizeF(210, 297));
    QCOMPARE(request.pageLayout.margins(QPageLayout::Millimeter), QMarginsF(20, 20, 20, 20));
    QVERIFY(request.document.startsWith("%PDF"));
    QVERIFY(request.pageCount >= 1);

    // The same bytes the server hands out for that address.
    const HttpReply direct =
        Async::waitFor(HttpClient::get(url, {{QByteArray("authorization"), "Bearer " + token.toUtf8()}}));
    // Relies on the server building identical bytes for two requests to the same address.
    QCOMPARE(request.document, direct.body);
}

void TestPrintService::badgeRequestCarriesNoAddedHeaders()
{
    // Signing in first gives the test its point: a token exists, and the plain print call still
    // must not send it.
    m_server->signInAs();
    m_server->server().forceResponse(QStringLiteral("badges/{file}"), 200, samplePdf(), "application/pdf");

    Async::waitFor(locate<PrintService>().printUsingPrinting(badgeUrl()));

    const QList<RecordedRequest> requests = m_server->server().requestsTo(QStringLiteral("badges/{file}"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QVERIFY(requests.first().header("authorization").isEmpty());
    QVERIFY(requests.first().header("content-type").isEmpty());
}

void TestPrintService::authorizedRequestCarriesTwoHeaders_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("with token") << true;
    QTest::newRow("without token") << false;
}

void TestPrintService::authorizedRequestCarriesTwoHeaders()
{
    QFETCH(bool, signedIn);
    // Signed out, the expected token is an empty string, so the same comparison below serves both
    // rows.
    const QString token = signedIn ? m_server->signInAs() : QString();
    const QString url = m_server->baseUrl() + QStringLiteral("proxy/api/download/visitor/")
        + SeedData::freshWithTwoEscorts + QStringLiteral("/invitation?type=main");

    Async::waitFor(locate<PrintService>().printUsingPrintingWithAuth(url));

    const QList<RecordedRequest> requests =
        m_server->server().requestsTo(QStringLiteral("proxy/api/download/visitor/{visitor}/invitation"));
    QCOMPARE(requests.size(), 1);
    // The server records the query apart from the path, so the route pattern above does not
    // include it.
    QCOMPARE(requests.first().query, QStringLiteral("type=main"));
    QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/json"));
    const QByteArray authorization = requests.first().header("authorization");
    // The server's header parser drops the blank that ends "Bearer " when no
    // token follows it.
    QVERIFY2(authorization.startsWith("Bearer"), authorization.constData());
    // Skips the six letters of "Bearer" and trims the rest: "Bearer abc" gives "abc", and a bare
    // "Bearer" gives an empty string, equal to the token of the signed-out row.
    QCOMPARE(QString::fromLatin1(authorization.mid(6).trimmed()), token);
    // Looks through the recorded names themselves with an exact comparison, so "Authorization"
    // would not count.
    const bool recordedName = std::any_of(requests.first().headers.cbegin(), requests.first().headers.cend(),
                                          [](const auto &header) { return header.first == "authorization"; });
    QVERIFY2(recordedName, "the header name goes out in lower case");

    if (signedIn) {
        QCOMPARE(m_dialogs.size(), 1);
        QVERIFY(m_notices.isEmpty());
        // Checked only when signed in: every string contains the empty string, so an empty token
        // would always be found.
        QVERIFY(!logText().contains(token));
    } else {
        // The server refuses with a JSON body: no empty dialog, the notice.
        QVERIFY(m_dialogs.isEmpty());
        QCOMPARE(m_notices.size(), 1);
    }
}

void TestPrintService::transportFailureEndsWithoutDialogOrNotice()
{
    m_server->server().dropConnection(QStringLiteral("badges/{file}"));
    // The failure reaches the caller as an exception; the service does not turn it into a notice,
    // unlike an answer it cannot print.
    QVERIFY_THROWS_EXCEPTION(ConnectionFailure, Async::waitFor(locate<PrintService>().printUsingPrinting(badgeUrl())));
    QVERIFY(m_dialogs.isEmpty());
    QVERIFY(m_notices.isEmpty());
}

void TestPrintService::authorizedFetchFollowsRedirectsOnlyWithinItsOrigin_data()
{
    QTest::addColumn<bool>("toOtherPeer");
    QTest::newRow("other origin") << true;
    QTest::newRow("same origin") << false;
}

void TestPrintService::authorizedFetchFollowsRedirectsOnlyWithinItsOrigin()
{
    QFETCH(bool, toOtherPeer);
    // Stands for another origin and notes each request it receives. It lives until the end of the
    // function, past the wait for the download.
    RecordingPeer elsewhere;
    const QString token = m_server->signInAs();
    const QString invitation = m_server->baseUrl() + QStringLiteral("proxy/api/download/visitor/")
        + SeedData::freshWithTwoEscorts + QStringLiteral("/invitation");
    // Both rows ask for the same label address; only the redirect target differs, so the origin
    // alone decides the outcome.
    m_server->server().redirect(QStringLiteral("proxy/api/labels/visitorLabel/{visitor}"),
                                toOtherPeer ? elsewhere.url(QStringLiteral("collect")) : invitation);
    const QString labelUrl = m_server->baseUrl() + QStringLiteral("proxy/api/labels/visitorLabel/")
        + SeedData::freshWithTwoEscorts;

    auto print = locate<PrintService>().printUsingPrintingWithAuth(labelUrl);
    if (toOtherPeer) {
        // The download fails like any transport failure: no dialog, no notice.
        QVERIFY_THROWS_EXCEPTION(TransportFailure, Async::waitFor(std::move(print)));
        // No request at all arrived, which is stricter than one without the authorization header:
        // the redirect was not followed.
        QCOMPARE(elsewhere.requestHeads().size(), 0);
        QVERIFY(m_dialogs.isEmpty());
        QVERIFY(m_notices.isEmpty());
    } else {
        Async::waitFor(std::move(print));
        const auto followed =
            m_server->server().requestsTo(QStringLiteral("proxy/api/download/visitor/{visitor}/invitation"));
        QVERIFY(!followed.isEmpty());
        // Within the same origin the token travels along to the redirect target.
        QCOMPARE(followed.last().header("authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(m_dialogs.size(), 1);
        QVERIFY(m_dialogs.first().document.startsWith("%PDF"));
    }
}

void TestPrintService::bodyIsDecodedByCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    // Five characters, two of them outside ASCII: five bytes in Latin-1 but seven in UTF-8, so a
    // wrong choice of charset shows in the text.
    const QString umlauts = QStringLiteral("Grüße");
    QTest::newRow("utf-8") << QByteArray("text/html; charset=utf-8") << umlauts.toUtf8() << umlauts;
    QTest::newRow("quoted charset") << QByteArray("text/html; Charset=\"UTF-8\"") << umlauts.toUtf8() << umlauts;
    // The seven UTF-8 bytes are expected to come out as seven separate Latin-1 characters, which
    // proves that UTF-8 is not guessed from the content.
    QTest::newRow("no charset is Latin-1") << QByteArray("application/pdf") << umlauts.toUtf8()
                                           << QString::fromLatin1(umlauts.toUtf8());
    QTest::newRow("no content type") << QByteArray() << umlauts.toLatin1() << umlauts;
    QTest::newRow("unknown charset is Latin-1") << QByteArray("text/html; charset=x-klingon") << umlauts.toLatin1()
                                                << umlauts;
    // Copies the string's memory as it stands, 5 * 2 = 10 bytes without the terminator. The bytes
    // are in the machine's own order, so they match "utf-16le" on a little-endian machine.
    const QByteArray utf16(reinterpret_cast<const char *>(umlauts.utf16()), umlauts.size() * 2);
    QTest::newRow("utf-16le") << QByteArray("text/html; charset=utf-16le") << utf16 << umlauts;
}

void TestPrintService::bodyIsDecodedByCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    HttpReply reply;
    // An empty type leaves the header out altogether instead of adding one with an empty value.
    if (!contentType.isEmpty())
        reply.headers.append({QByteArray("content-type"), contentType});
    reply.body = body;
    QCOMPARE(PrintService::bodyAsText(reply), text);
}

VANTORA_TEST_MAIN(TestPrintService)
#include "tst_print_service.moc"
