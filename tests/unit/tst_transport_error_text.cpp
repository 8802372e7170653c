/*
 * Pins the German wording shown when a transfer or the decoding of an answer goes wrong. The
 * checks climb from the phrase for a bare network error code, to the sentence a failure object
 * builds around that phrase, to the texts carried by failures thrown while parsing JSON. Most
 * tests are tables: a function ending in `_data` supplies rows, and its namesake runs once per
 * row, fetching the columns by name. One test walks the error enum instead, to catch codes that no
 * table mentions. Rows share no state, so their order does not matter.
 */
#include "entities/failure.h"
#include "platform/json.h"
#include "platform/transport_error_text.h"
#include "test_main.h"

#include <QRegularExpression>
#include <QTest>

// The German descriptions of transport and decoding problems, and the texts
// the failures show with them.
class TestTransportErrorText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs these slots by name alone, so a test and its `_data` function have to be
    // renamed together.
    void networkErrorsHaveGermanDescriptions_data();
    void networkErrorsHaveGermanDescriptions();
    void everyNetworkErrorHasAShortDescription();
    void failuresShowTheDescriptionNotQtsText_data();
    void failuresShowTheDescriptionNotQtsText();
    void undecodableAnswersHaveGermanDescriptions_data();
    void undecodableAnswersHaveGermanDescriptions();
};

namespace {

// Words of Qt's and the JSON parser's English texts.
const QRegularExpression englishWords(QStringLiteral(R"(\b(the|connection|refused|closed|error|unknown|host|not|)"
                                                     R"(found|document|structure|invalid|timed?)\b)"),
                                      QRegularExpression::CaseInsensitiveOption);

// Parses the bytes for their failure only and returns the text a user would see. Just
// JsonDecodeFailure is caught here; an exception of an unrelated type passes on to the calling
// test.
QString decodeFailureText(const QByteArray &bytes, bool wantList)
{
    try {
        if (wantList)
            (void)Json::parseArray(bytes);
        else
            (void)Json::parseObject(bytes);
        // Reached only when parsing succeeds. The empty result then differs from the text a row
        // expects, so wrongly accepted bytes fail the comparison.
        return QString();
    } catch (const JsonDecodeFailure &failure) {
        return failure.displayText();
    }
}

} // namespace

void TestTransportErrorText::networkErrorsHaveGermanDescriptions_data()
{
    // The column types must be exactly those named in QFETCH, because Qt Test checks them at run
    // time, not at compile time.
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError << QStringLiteral("Verbindung abgelehnt");
    QTest::newRow("closed") << QNetworkReply::RemoteHostClosedError << QStringLiteral("Verbindung abgebrochen");
    // Shares its phrase with the closed connection above: two codes may map to one text.
    QTest::newRow("POST not sent twice") << QNetworkReply::ContentReSendError
                                         << QStringLiteral("Verbindung abgebrochen");
    QTest::newRow("unknown host") << QNetworkReply::HostNotFoundError << QStringLiteral("Server nicht gefunden");
    QTest::newRow("timeout") << QNetworkReply::TimeoutError << QStringLiteral("Zeitüberschreitung der Verbindung");
    QTest::newRow("cancelled") << QNetworkReply::OperationCanceledError << QStringLiteral("Übertragung abgebrochen");
    QTest::newRow("TLS") << QNetworkReply::SslHandshakeFailedError
                         << QStringLiteral("Sichere Verbindung (TLS) fehlgeschlagen");
    QTest::newRow("network down") << QNetworkReply::TemporaryNetworkFailureError
                                  << QStringLiteral("Netzwerk nicht verfügbar");
    QTest::newRow("redirect elsewhere") << QNetworkReply::InsecureRedirectError
                                        << QStringLiteral("Weiterleitung an eine andere Adresse abgelehnt");
    QTest::newRow("redirect loop") << QNetworkReply::TooManyRedirectsError
                                   << QStringLiteral("Zu viele Weiterleitungen");
    QTest::newRow("protocol") << QNetworkReply::ProtocolFailure << QStringLiteral("Antwort des Servers fehlerhaft");
    QTest::newRow("undecompressable") << QNetworkReply::UnknownContentError
                                      << QStringLiteral("Antwort des Servers nicht lesbar");
    QTest::newRow("scheme") << QNetworkReply::ProtocolUnknownError
                            << QStringLiteral("Unbekanntes Protokoll in der Adresse");
    // Stands for the codes without a phrase of their own, which get this general text instead of
    // an empty one.
    QTest::newRow("unlisted") << QNetworkReply::ContentGoneError << QStringLiteral("Unbekannter Übertragungsfehler");
}

void TestTransportErrorText::networkErrorsHaveGermanDescriptions()
{
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(QString, text);
    QCOMPARE(TransportErrorText::forNetworkError(error), text);
}

void TestTransportErrorText::everyNetworkErrorHasAShortDescription()
{
    // Reading the enum through Qt's meta-object covers the codes of whichever Qt version is built
    // against, including ones added later.
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    for (int i = 0; i < errors.keyCount(); ++i) {
        const auto error = QNetworkReply::NetworkError(errors.value(i));
        const QString text = TransportErrorText::forNetworkError(error);
        // The limit counts UTF-16 units. The longest phrase in the table above, the refused
        // redirect, has 46 and fits. The enum key is the failure message, so the log names the
        // offending code.
        QVERIFY2(!text.isEmpty() && text.size() < 60, errors.key(i));
        // Catches Qt's own English text slipping through. The pattern matches whole words: "Host
        // not found" would be caught, "Server nicht gefunden" is not.
        QVERIFY2(!englishWords.match(text).hasMatch(), qPrintable(text));
    }
}

void TestTransportErrorText::failuresShowTheDescriptionNotQtsText_data()
{
    QTest::addColumn<int>("kind"); // 0 connection before the answer, 1 inside it, 2 other transport
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused") << 0 << QNetworkReply::ConnectionRefusedError
                             << QStringLiteral("Keine Verbindung zum Server (Verbindung abgelehnt)");
    QTest::newRow("dropped before the answer")
        << 0 << QNetworkReply::RemoteHostClosedError
        << QStringLiteral("Keine Verbindung zum Server (Verbindung abgebrochen)");
    // Same error code as the row before, yet another sentence: whether the answer had already
    // begun decides the wording, and the code only fills the brackets.
    QTest::newRow("dropped inside the body")
        << 1 << QNetworkReply::RemoteHostClosedError
        << QStringLiteral("Antwort des Servers unvollständig (Verbindung abgebrochen)");
    QTest::newRow("redirect elsewhere") << 2 << QNetworkReply::InsecureRedirectError
                                        << QStringLiteral("Übertragungsfehler (Weiterleitung an eine andere Adresse "
                                                          "abgelehnt)");
}

void TestTransportErrorText::failuresShowTheDescriptionNotQtsText()
{
    QFETCH(int, kind);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(QString, text);
    // One English text serves all rows, even those with a different error code. A display text
    // derived from it instead of from the code would therefore show up, while detail() must still
    // return it unchanged.
    const QString qtText = QStringLiteral("Connection refused (Unknown error)");
    if (kind == 2) {
        const TransportFailure failure(error, qtText);
        QCOMPARE(failure.displayText(), text);
        QCOMPARE(failure.detail(), qtText);
        QCOMPARE(failure.networkError(), error);
        // The free function must agree with the member, so callers may use either.
        QCOMPARE(failureDisplayText(failure), text);
    } else {
        // The third argument is true only for kind 1 and selects the sentence about an incomplete
        // answer; kind 0 gets the one about a missing connection.
        const ConnectionFailure failure(error, qtText, kind == 1);
        QCOMPARE(failure.displayText(), text);
        QCOMPARE(failure.detail(), qtText);
        QCOMPARE(failure.networkError(), error);
        QCOMPARE(failureDisplayText(failure), text);
    }
}

void TestTransportErrorText::undecodableAnswersHaveGermanDescriptions_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("wantList");
    QTest::addColumn<QString>("text");
    // Four rows expect this same text, so the parser's differing syntax errors must all end in one
    // description.
    const QString notJson = QStringLiteral("Antwort des Servers ist kein gültiges JSON");
    QTest::newRow("HTML page") << QByteArray("<!doctype html><html><body>500</body></html>") << false << notJson;
    QTest::newRow("cut off") << QByteArray(R"({"visitorId":"v-1)") << false << notJson;
    QTest::newRow("cut off after a colon") << QByteArray(R"({"a":)") << false << notJson;
    // A complete object followed by more characters is refused as a whole, not read up to its
    // closing brace.
    QTest::newRow("trailing garbage") << QByteArray(R"({"a":1} x)") << false << notJson;
    // The byte 0xFC is "ü" in Latin-1 but never occurs in valid UTF-8. The JSON around it is well
    // formed, so the encoding has to be reported rather than the syntax.
    QTest::newRow("Latin-1 umlaut") << QByteArray("{\"name\":\"M\xfcller\"}") << false
                                    << QStringLiteral("Antwort des Servers ist kein gültiger UTF-8-Text");
    QTest::newRow("no bytes") << QByteArray() << false << QStringLiteral("Antwort des Servers ist leer");
    // Whitespace alone counts as empty, not as broken JSON.
    QTest::newRow("blanks only") << QByteArray(" \r\n ") << false << QStringLiteral("Antwort des Servers ist leer");
    // The 2000 brackets are balanced and the outermost value is a list, as requested, so depth is
    // the only ground for refusal.
    QTest::newRow("nested too deep") << QByteArray(2000, '[') + QByteArray(2000, ']') << true
                                     << QStringLiteral("Antwort des Servers ist zu tief verschachtelt");
    // Valid JSON of the wrong outer type gets a text naming the expected type; the next row is the
    // mirror case.
    QTest::newRow("list for an object") << QByteArray("[]") << false
                                        << QStringLiteral("Antwort des Servers ist kein JSON-Objekt");
    QTest::newRow("object for a list") << QByteArray("{}") << true
                                       << QStringLiteral("Antwort des Servers ist keine JSON-Liste");
}

void TestTransportErrorText::undecodableAnswersHaveGermanDescriptions()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, wantList);
    QFETCH(QString, text);
    QCOMPARE(decodeFailureText(bytes, wantList), text);
}

VANTORA_TEST_GUILESS_MAIN(TestTransportErrorText)
#include "tst_transport_error_text.moc"
