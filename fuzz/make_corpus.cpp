// Writes the seed corpus of the fuzz targets: the stand-in server's own
// answers, fetched over loopback, one file per answer, into
// <folder>/<target>/.
//
//   vantora_fuzz_corpus <folder>

#include "demo_server.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <cstdio>

namespace {

// Main fetches the server's answers for each of these, with tokens from issueToken instead of
// passwords.
const QStringList kSeedUsers = {QStringLiteral("demo@vantora.example"), QStringLiteral("sicher@vantora.example"),
                                QStringLiteral("sonder.zeichen@vantora.example")};

// Keeps one subfolder per target, created on first use. A seed that cannot be written whole ends
// the program through qFatal, so no run completes with a truncated file.
class CorpusWriter
{
public:
    explicit CorpusWriter(QString folder)
        : m_folder(std::move(folder))
    {
    }

    // Files are named by their content, so equal answers are kept once.
    void add(const QString &target, const QByteArray &bytes)
    {
        const QString dir = m_folder + QLatin1Char('/') + target;
        QDir().mkpath(dir);
        // The hash serves only as a name: the same bytes lead to the same file, which a second
        // call overwrites with identical content.
        const QByteArray name = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
        QFile file(dir + QLatin1Char('/') + QString::fromLatin1(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        ++m_count;
    }

    int count() const { return m_count; }

private:
    QString m_folder;
    int m_count = 0;
};

// A blocking client on top of Qt's asynchronous one: each call returns once its reply is finished.
// The HTTP status is not looked at, so the body of an error answer is returned like any other.
class Fetcher
{
public:
    explicit Fetcher(const DemoServer &server)
        : m_base(server.baseUrl())
    {
    }

    QByteArray get(const QString &path, const QString &token)
    {
        return finish(m_manager.get(request(path, token, "application/json")));
    }

    QByteArray post(const QString &path, const QString &token, const QByteArray &body)
    {
        return finish(m_manager.post(request(path, token, "application/json"), body));
    }

    QByteArray signIn(const QString &email, const QString &password)
    {
        QNetworkRequest req =
            request(QStringLiteral("auth/oauth/token"), QString(), "application/x-www-form-urlencoded");
        // The adjacent string literals are joined at compile time into id, colon and secret, the
        // form the Basic scheme encodes.
        req.setRawHeader("Authorization",
                         "Basic " + QByteArray(VANTORA_DEMO_CLIENT_ID ":" VANTORA_DEMO_CLIENT_SECRET).toBase64());
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("password"));
        form.addQueryItem(QStringLiteral("username"), email);
        form.addQueryItem(QStringLiteral("password"), password);
        return finish(m_manager.post(req, form.toString(QUrl::FullyEncoded).toUtf8()));
    }

private:
    // The path is appended to the base address as it stands. An empty token sets no authorization
    // header, which leaves signIn to add its own.
    QNetworkRequest request(const QString &path, const QString &token, const QByteArray &contentType) const
    {
        QNetworkRequest req {QUrl(m_base + path)};
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        if (!token.isEmpty())
            req.setRawHeader("authorization", "Bearer " + token.toUtf8());
        return req;
    }

    // Runs a local event loop until the reply is done. Connecting after the request was sent is
    // early enough, since the reply finishes only while events are processed.
    static QByteArray finish(QNetworkReply *reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

    QString m_base;
    QNetworkAccessManager m_manager;
};

// QJsonObject keeps its keys sorted, so equal objects give equal bytes and end up in one file.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantora_fuzz_corpus <folder>\n");
        return 2;
    }
    CorpusWriter corpus(QString::fromLocal8Bit(argv[1]));
    DemoServer server;
    if (!server.start())
        qFatal("the stand-in server does not start");
    Fetcher fetch(server);

    // Visitor lookups and their escorts, as the check-in reads them.
    for (const DemoVisitor *visitor : server.state().visitors()) {
        const QJsonObject record = server.visitor(visitor->id());
        corpus.add(QStringLiteral("guest_info"), compact(record));
        // A record without "escortPersons" converts to an empty array here and adds nothing.
        for (const QJsonValue escort : record.value(QStringLiteral("escortPersons")).toArray())
            corpus.add(QStringLiteral("escort_info"), compact(escort.toObject()));
    }
    // Each ticket goes unchanged to two targets and five times to scan_plan, with a selector byte
    // in front that the target takes off again. The selectors are octal escapes, so their values
    // are 0, 5, 11, 23 and 42. QByteArray(1, selector) keeps the zero byte, which a C string would
    // end at.
    for (const QString &ticket : server.ticketTexts()) {
        corpus.add(QStringLiteral("ticket_text"), ticket.toUtf8());
        corpus.add(QStringLiteral("registration_id"), ticket.toUtf8());
        // The scan plan's first byte chooses the setting and the registration.
        for (char selector : {'\0', '\5', '\13', '\27', '\52'})
            corpus.add(QStringLiteral("scan_plan"), QByteArray(1, selector) + ticket.toUtf8());
    }

    corpus.add(QStringLiteral("token_reply"),
               fetch.signIn(QStringLiteral("demo@vantora.example"), QStringLiteral("Vantora-Demo-2024")));

    // Both searches ask for up to 9999 entries at once, because no second page is fetched.
    const QByteArray everything = R"({"paging":{"perPage":9999}})";
    const QByteArray allGuests =
        R"({"status":["CONFIRMED","APPEARED","OPEN","ADDED","INVITED","DECLINED"],"name":"","paging":{"perPage":9999}})";
    for (const QString &email : kSeedUsers) {
        const QString token = server.issueToken(email);
        corpus.add(QStringLiteral("user_info"), fetch.get(QStringLiteral("proxy/userDetails"), token));
        corpus.add(QStringLiteral("user_info"), fetch.get(QStringLiteral("auth/accounts"), token));
        const QByteArray events = fetch.post(QStringLiteral("apiExtern/events/search"), token, everything);
        corpus.add(QStringLiteral("event"), events);
        // The answer is parsed again only for the event ids. If it is not valid JSON, each step
        // yields an empty value and this user adds no guest seeds.
        const QJsonArray items = QJsonDocument::fromJson(events).object().value(QStringLiteral("items")).toArray();
        for (const QJsonValue item : items) {
            const QString eventId = item.toObject().value(QStringLiteral("id")).toString();
            corpus.add(QStringLiteral("guest"),
                       fetch.post(QStringLiteral("apiExtern/events/") + eventId + QStringLiteral("/visitors/search"),
                                  token, allGuests));
        }
    }
    std::printf("%d seed files written\n", corpus.count());
    return 0;
}
