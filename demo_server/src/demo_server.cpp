/*
 * Answers HTTP or HTTPS requests on the loopback address from data held in memory, and misbehaves
 * where a test asks it to. A request goes from HttpCore to dispatch(), which matches and records
 * it, reads the switches set for its route and then, at once or after a delay, writes what
 * respond() gets from the route's handler. The route table and the list of definitions are
 * parallel, as are the recorded requests and their routes: entries with the same index belong
 * together. TLS has to be set up before start().
 */
#include "demo_server.h"

#include "answer_faults.h"
#include "http_core.h"
#include "route_table.h"
#include "routes.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

// One endpoint. `route` is the path template, without a leading slash; `bearer` tells respond() to
// demand a valid access token before it calls `handler`.
struct DemoServer::RouteDef
{
    QByteArray method;
    QString route;
    bool bearer = true;
    RouteHandler handler = nullptr;
};

namespace {

// respond() compares these names with RouteDef::method exactly. HEAD is not taken for GET, so it
// gets a 405 on known routes, as does "UNKNOWN".
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

} // namespace

DemoServer::DemoServer(QObject *parent)
    : QObject(parent)
    , m_routeTable(std::make_unique<RouteTable>())
    , m_routeDefs(std::make_unique<QList<RouteDef>>())
{
    const QList<RouteDef> defs = {
        {"POST", u"auth/oauth/token"_s, false, &Routes::token},
        {"GET", u"proxy/userDetails"_s, true, &Routes::userDetails},
        {"GET", u"auth/accounts"_s, true, &Routes::accounts},
        {"GET", u"auth/select/{account}"_s, true, &Routes::selectAccount},
        {"POST", u"apiExtern/events/visitors/checkinInfos"_s, true, &Routes::checkinInfos},
        {"GET", u"apiExtern/events/visitors/{visitor}/checkin"_s, true, &Routes::visitorById},
        {"POST", u"apiExtern/events/visitors/{visitor}/checkInOut"_s, true, &Routes::checkInOut},
        {"POST", u"apiExtern/events/search"_s, true, &Routes::eventSearch},
        {"POST", u"apiExtern/events/{event}/visitors/search"_s, true, &Routes::visitorSearch},
        {"GET", u"proxy/api/download/visitor/{visitor}/invitation"_s, true, &Routes::invitation},
        {"GET", u"proxy/api/labels/visitorLabel/{visitor}"_s, true, &Routes::visitorLabel},
        {"GET", u"badges/{file}"_s, false, &Routes::badge},
        {"GET", u"checkin/{visitor}"_s, false, &Routes::checkinPage},
        {"GET", u"checkin/{visitor}/guestAppLogin"_s, false, &Routes::guestAppLoginPage},
        {"GET", u"password/request"_s, false, &Routes::passwordRequestPage},
    };
    for (const RouteDef &def : defs) {
        m_routeTable->add(def.route);
        m_routeDefs->append(def);
    }
    loadData(QStringLiteral(VANTORA_DEMO_DATA_DIR "/seed.json"));
}

// Defaulted here and not in the class, because the unique_ptr to the RouteDef list needs the
// complete type to delete it.
DemoServer::~DemoServer() = default;

bool DemoServer::loadData(const QString &jsonFile)
{
    QString error;
    if (!m_state.loadFile(jsonFile, &error)) {
        qWarning("vantora-demo-server: %s", qPrintable(error));
        return false;
    }
    return true;
}

// start() applies the configuration once, so a later call leaves the running listener as it is,
// while baseUrl() already says https. m_tls is replaced only when both the certificate and the key
// could be read, so a failed call keeps the earlier setup.
bool DemoServer::useTls(const QString &certificateFile, const QString &keyFile)
{
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificateFile, QSsl::Pem);
    QFile keyData(keyFile);
    if (chain.isEmpty() || !keyData.open(QIODevice::ReadOnly))
        return false;
    // The key's algorithm is not known beforehand: EC or RSA.
    QSslKey key(&keyData, QSsl::Ec);
    if (key.isNull()) {
        // The first attempt has read the file to its end; without going back, the second would
        // find no data.
        keyData.seek(0);
        key = QSslKey(&keyData, QSsl::Rsa);
    }
    if (key.isNull())
        return false;
    auto configuration = std::make_unique<QSslConfiguration>(QSslConfiguration::defaultConfiguration());
    configuration->setLocalCertificateChain(chain);
    configuration->setPrivateKey(key);
    configuration->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_tls = std::move(configuration);
    return true;
}

bool DemoServer::start(quint16 port)
{
    if (m_http)
        return true;
    m_http = new HttpCore([this](const QHttpServerRequest &request, QTcpSocket *socket) { dispatch(request, socket); },
                          this);
    if (m_tls)
        m_http->sslSetup(*m_tls);
    m_port = m_http->listen(QHostAddress::LocalHost, port);
    if (m_port == 0) {
        delete m_http;
        m_http = nullptr;
        return false;
    }
    return true;
}

// Closes or reopens the listeners while HttpCore, the data, the tokens and the switches stay.
// Returns true when the wanted state holds, including when it did before the call, and false
// before start() or when the port cannot be taken again.
bool DemoServer::setReachable(bool reachable)
{
    if (!m_http)
        return false;
    if (reachable == m_reachable)
        return true;
    const QList<QTcpServer *> listeners = m_http->servers();
    if (!reachable) {
        m_reachable = false;
        // Answers still waiting on a delay compare this count with the one at their request, so
        // none is sent after an outage, even if the server is reachable again by then.
        ++m_outages;
        for (QTcpServer *listener : listeners) {
            // Closing the listening socket also refuses the connections the
            // kernel accepted that Qt has not taken yet.
            listener->close();
            // Every accepted socket is a child of its listener, from the TLS
            // handshake on, whether Qt HttpServer has it yet or not.
            const QList<QTcpSocket *> sockets = listener->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
            for (QTcpSocket *socket : sockets) {
                QPointer<QTcpSocket> guard(socket);
                socket->abort();
                // Qt HttpServer deletes its sockets when they disconnect,
                // QSslServer one that is still in its handshake only on an
                // error, which abort() does not report.
                if (guard)
                    guard->deleteLater();
            }
        }
        return true;
    }
    // QTcpServer sets SO_REUSEADDR on Unix, so the port can be taken again at
    // once, although the connections just closed linger in TIME_WAIT on it.
    for (QTcpServer *listener : listeners) {
        if (!listener->listen(QHostAddress::LocalHost, m_port)) {
            qWarning("vantora-demo-server: cannot listen on 127.0.0.1:%u again: %s", unsigned(m_port),
                     qPrintable(listener->errorString()));
            // All or nothing: when one listener fails, the others close too and m_reachable stays
            // false, so a later call can try again.
            for (QTcpServer *other : listeners)
                other->close();
            return false;
        }
    }
    m_reachable = true;
    return true;
}

bool DemoServer::isReachable() const
{
    return m_http && m_reachable;
}

QString DemoServer::baseUrl() const
{
    return (m_tls ? u"https://127.0.0.1:%1/"_s : u"http://127.0.0.1:%1/"_s).arg(m_port);
}

// ---------------------------------------------------------------- dispatch

void DemoServer::dispatch(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    // A copy, because a delayed answer runs after this function has returned, when the request it
    // was given may be gone.
    RecordedRequest request;
    request.method = methodName(httpRequest.method());
    request.path = httpRequest.url().path();
    if (request.path.startsWith(QLatin1Char('/')))
        request.path.remove(0, 1);
    request.query = httpRequest.url().query(QUrl::FullyEncoded);
    request.headers = httpRequest.headers();
    request.body = httpRequest.body();

    const RouteTable::Match match = m_routeTable->match(request.path);
    // Recorded ahead of the switches, so that stalled and dropped requests show up as well.
    m_requests.append(request);
    m_requestRoutes.append(match.route);
    // Slots connected directly run here, before the switches are read, so they can still set one
    // for this very request.
    emit requestReceived(match.route);

    // The switches in force when the request arrived.
    const QString key = match.route;
    // An entry for the route itself beats the one for "*": with a delay of 100 for "*" and 500 for
    // this route, it waits 500. With neither, "*" is looked up in vain and the default applies.
    // The switches without a value apply when either entry exists.
    auto pick = [&](auto &table) { return table.contains(key) ? key : u"*"_s; };
    const int delay = m_delays.value(pick(m_delays), 0);
    const bool drop = m_drops.contains(key) || m_drops.contains(u"*"_s);
    const bool dropAnswer = m_answerDrops.contains(key) || m_answerDrops.contains(u"*"_s);
    std::optional<DemoResponse> forced;
    if (m_forced.contains(pick(m_forced)))
        forced = m_forced.value(pick(m_forced));
    std::optional<BodyCut> cut;
    if (m_cuts.contains(pick(m_cuts)))
        cut = m_cuts.value(pick(m_cuts));
    const qsizetype padding = m_paddings.value(pick(m_paddings), 0);
    const bool mistype = m_mistyped.contains(key) || m_mistyped.contains(u"*"_s);
    const QString leftOut = m_leftOut.value(pick(m_leftOut));
    if (m_stalls.contains(key) || m_stalls.contains(u"*"_s)) {
        // Qt HttpServer keeps the connection open; nothing is ever written.
        return;
    }

    const bool closeAfter = request.header("connection").trimmed().compare("close", Qt::CaseInsensitive) == 0;
    QPointer<QTcpSocket> guard(socket);
    const quint64 outage = m_outages;
    // Captures the switches by value, so changing them later does not affect an answer already
    // waiting. The handler, however, runs only inside, so with a delay the request also takes
    // effect late and sees the data of that moment.
    auto answer = [this, guard, outage, request, match, drop, dropAnswer, forced, closeAfter, cut, padding, mistype,
                   leftOut] {
        // The client may have left while the answer waited, or the server
        // was unreachable in between, which closed the connection.
        if (!guard || guard->state() != QAbstractSocket::ConnectedState || outage != m_outages)
            return;
        // Comes before respond(), so the handler does not run and the data stay unchanged, unlike
        // with dropAnswer below.
        if (drop) {
            guard->abort();
            return;
        }
        // A forced answer replaces respond() entirely: no token is checked and no handler changes
        // the data.
        DemoResponse response = forced ? *forced : respond(request, match.index, match.args);
        if (dropAnswer) {
            // The request took effect; only its answer is lost.
            guard->abort();
            return;
        }
        // The order counts. Padding comes after mistyping, or the filler would itself shrink to
        // the number 17; the cut comes last, since it needs the size of the final body.
        if (mistype) {
            response.body = AnswerFaults::mistyped(response.body);
            response.contentType = "application/json";
        }
        if (!leftOut.isEmpty())
            response.body = AnswerFaults::withoutMember(response.body, leftOut);
        if (padding > 0)
            response.body = AnswerFaults::padded(response.body, padding);
        if (cut) {
            AnswerFaults::writeCut(guard, response.serialize(closeAfter), response.body.size(),
                                   *cut == BodyCut::ResetInsideBody);
            return;
        }
        guard->write(response.serialize(closeAfter));
        if (closeAfter)
            guard->disconnectFromHost();
    };

    if (delay > 0)
        QTimer::singleShot(delay, this, answer);
    else if (drop || dropAnswer)
        QTimer::singleShot(0, this, answer); // not while Qt HttpServer still reads from the socket
    else
        answer();
}

// Checks in the order path, method, token: an unknown path gives 404, a wrong method 405 even
// without a token, and only then a missing or invalid token 401.
DemoResponse DemoServer::respond(const RecordedRequest &request, int routeIndex, const QStringList &args)
{
    if (routeIndex < 0)
        return DemoResponse::apiError(404, u"NOT_FOUND"_s, u"Die Adresse %1 gibt es nicht."_s.arg(request.path));
    const RouteDef &def = m_routeDefs->at(routeIndex);
    if (request.method != def.method)
        return DemoResponse::apiError(405, u"METHOD_NOT_ALLOWED"_s,
                                      u"Die Methode %1 ist hier nicht erlaubt."_s.arg(QString::fromLatin1(request.method)));

    RouteContext context{m_state, m_tokens, request, args, baseUrl(),
                         QStringLiteral(VANTORA_DEMO_CLIENT_ID), QStringLiteral(VANTORA_DEMO_CLIENT_SECRET)};
    if (def.bearer) {
        const QByteArray header = request.header("authorization").trimmed();
        QString token;
        // "Bearer " has 7 characters and is accepted in any letter case: "bearer abc" gives the
        // token "abc". The bare word leaves the token empty, which ends in a 401 below.
        if (header.size() > 7 && header.left(7).compare("Bearer ", Qt::CaseInsensitive) == 0)
            token = QString::fromUtf8(header.mid(7).trimmed());
        const QString email = token.isEmpty() ? QString() : m_tokens.emailFor(token);
        // A token whose address has no user in the data is refused in the same way as an unknown
        // token.
        context.user = email.isEmpty() ? nullptr : m_state.userByEmail(email);
        if (!context.user)
            return DemoResponse::oauthError(401, u"invalid_token"_s, u"Invalid access token"_s);
    }
    return def.handler(context);
}

// ---------------------------------------------------------------- tokens

QString DemoServer::issueToken(const QString &email, qint64 lifetimeSeconds)
{
    return m_tokens.issue(email, lifetimeSeconds).accessToken;
}

TokenIssuer::Issued DemoServer::issueTokens(const QString &email, qint64 lifetimeSeconds)
{
    return m_tokens.issue(email, lifetimeSeconds);
}

void DemoServer::expireAllTokens()
{
    m_tokens.expireAll();
}

void DemoServer::revokeRefreshTokens()
{
    m_tokens.revokeRefreshTokens();
}

void DemoServer::setTokenLifetime(qint64 expiresInSeconds)
{
    m_tokens.setSignInLifetime(expiresInSeconds);
}

void DemoServer::setIssuesRefreshTokens(bool issues)
{
    m_tokens.setIssuesRefreshTokens(issues);
}

// ---------------------------------------------------------------- switches

void DemoServer::setDelay(const QString &route, int milliseconds)
{
    // 0 or less removes the entry, which puts the route back under a delay set for "*" rather than
    // freeing it from delays.
    if (milliseconds > 0)
        m_delays.insert(route, milliseconds);
    else
        m_delays.remove(route);
}

void DemoServer::forceResponse(const QString &route, int status, const QByteArray &body, const QByteArray &contentType,
                               const QList<QPair<QByteArray, QByteArray>> &extraHeaders)
{
    DemoResponse response;
    response.status = status;
    response.body = body;
    response.contentType = contentType;
    response.extraHeaders = extraHeaders;
    // Shared with redirect(): for one route the later call wins, and it stays in force until
    // clearSwitches(). The switches that spoil a body apply to a forced answer as well.
    m_forced.insert(route, response);
}

void DemoServer::redirect(const QString &route, const QString &location, int status)
{
    DemoResponse response;
    response.status = status;
    response.contentType = "text/plain";
    response.extraHeaders.append({QByteArrayLiteral("Location"), location.toUtf8()});
    m_forced.insert(route, response);
}

void DemoServer::dropConnection(const QString &route)
{
    m_drops.insert(route);
}

void DemoServer::dropAnswer(const QString &route)
{
    m_answerDrops.insert(route);
}

void DemoServer::cutBody(const QString &route, BodyCut cut)
{
    m_cuts.insert(route, cut);
}

// Clearing the switch does not revive a stalled request; it stays unanswered until its connection
// closes.
void DemoServer::stall(const QString &route)
{
    m_stalls.insert(route);
}

void DemoServer::padAnswer(const QString &route, qsizetype bytes)
{
    m_paddings.insert(route, bytes);
}

void DemoServer::mistypeAnswer(const QString &route)
{
    m_mistyped.insert(route);
}

void DemoServer::leaveOutMember(const QString &route, const QString &member)
{
    m_leftOut.insert(route, member);
}

// Answers already waiting on a delay keep the switches they were given. Recorded requests, tokens
// and reachability are not touched.
void DemoServer::clearSwitches()
{
    m_delays.clear();
    m_forced.clear();
    m_drops.clear();
    m_answerDrops.clear();
    m_cuts.clear();
    m_stalls.clear();
    m_paddings.clear();
    m_mistyped.clear();
    m_leftOut.clear();
}

// ---------------------------------------------------------------- recording

QList<RecordedRequest> DemoServer::requests() const
{
    return m_requests;
}

QList<RecordedRequest> DemoServer::requestsTo(const QString &route) const
{
    QList<RecordedRequest> list;
    for (qsizetype i = 0; i < m_requests.size(); ++i) {
        if (m_requestRoutes[i] == route)
            list << m_requests[i];
    }
    return list;
}

void DemoServer::clearRequests()
{
    // requestsTo() pairs the two lists by index, so they must be emptied together.
    m_requests.clear();
    m_requestRoutes.clear();
}

// ---------------------------------------------------------------- state

QJsonObject DemoServer::visitor(const QString &visitorId) const
{
    const DemoVisitor *visitor = m_state.visitor(visitorId);
    return visitor ? m_state.visitorRecord(*visitor) : QJsonObject();
}

void DemoServer::putVisitor(const QJsonObject &visitor, const QString &eventId)
{
    m_state.putVisitor(visitor, eventId);
}

void DemoServer::putEvent(const QJsonObject &event)
{
    m_state.putEvent(event);
}

void DemoServer::addLargeEvent()
{
    QString error;
    if (!m_state.addLargeEvent(&error))
        qWarning("vantora-demo-server: large event: %s", qPrintable(error));
}

QList<QPair<QString, QString>> DemoServer::ticketTextsWithNames(int limit) const
{
    return ticketTextsWithNames(baseUrl(), limit);
}

// Lists the main guest and then the escorts of a visitor, leaving out generated visitors. `limit`
// counts texts, not visitors, and a negative one means no limit: with 2, a first guest with three
// escorts gives the main text and the one for escort 0.
QList<QPair<QString, QString>> DemoServer::ticketTextsWithNames(const QString &serverBase, int limit) const
{
    QList<QPair<QString, QString>> texts;
    for (const DemoVisitor *visitor : m_state.visitors()) {
        if (visitor->generated)
            continue;
        const QString base = serverBase + u"checkin/"_s + visitor->id();
        if (limit >= 0 && texts.size() >= limit)
            break;
        texts.append({base + u"?type=main"_s, DemoState::mainGuestName(visitor->record)});
        const QJsonArray escorts = visitor->record.value("escortPersons"_L1).toArray();
        for (int i = 0; i < escorts.size(); ++i) {
            // Ends only the escort loop; the check in the outer loop then ends the listing.
            if (limit >= 0 && texts.size() >= limit)
                break;
            texts.append({base + u"?type=escort&escort="_s + QString::number(i),
                          DemoState::escortName(escorts.at(i).toObject(), i)});
        }
    }
    return texts;
}

QStringList DemoServer::ticketTexts(int limit) const
{
    QStringList texts;
    for (const auto &[text, name] : ticketTextsWithNames(limit))
        texts << text;
    return texts;
}

QStringList DemoServer::routes() const
{
    return m_routeTable->templates();
}
