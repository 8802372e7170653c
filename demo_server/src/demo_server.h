#pragma once

#include "demo_response.h"
#include "demo_state.h"
#include "recorded_request.h"
#include "token_issuer.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class HttpCore;
class QSslConfiguration;
class QTcpSocket;
class QHttpServerRequest;
class RouteTable;

// The stand-in event server: a real HTTP server on 127.0.0.1 that speaks the
// endpoints of the event service with German sample data. Tests start it
// in-process on port 0; the demo runs it as the binary vantora-demo-server.
//
// Every request is recorded before the test switches apply. The switches are
// keyed by route template, written as in the endpoint table
// ("auth/oauth/token", "apiExtern/events/visitors/{visitor}/checkInOut",
// "badges/{file}", ...); the key "*" applies to every route without a switch
// of its own.
class DemoServer : public QObject
{
    Q_OBJECT

public:
    explicit DemoServer(QObject *parent = nullptr);   // loads VANTORA_DEMO_DATA_DIR "/seed.json"
    ~DemoServer() override;

    bool loadData(const QString &jsonFile);           // replaces the state with another data file
    // Serves HTTPS with this certificate and unencrypted key (PEM files) from
    // the next start() on; false, and nothing changes, when either cannot be
    // read.
    bool useTls(const QString &certificateFile, const QString &keyFile);
    bool start(quint16 port = 0);                     // listens on 127.0.0.1
    QString baseUrl() const; // "http://127.0.0.1:<port>/" (https with TLS)
    quint16 port() const { return m_port; }

    // Tokens
    QString issueToken(const QString &email, qint64 lifetimeSeconds = 43200);
    // Access and refresh token, as a sign-in gets them.
    TokenIssuer::Issued issueTokens(const QString &email, qint64 lifetimeSeconds = 43200);
    void expireAllTokens();                           // every issued token now answers 401 "invalid_token"
    // Every refresh token issued so far is refused (400 "invalid_grant"), as
    // after the server ended the session.
    void revokeRefreshTokens();
    // What the token endpoint issues from now on, at a sign-in and at a
    // refresh: the lifetime it announces ("expires_in", 43199 unless told;
    // each token works a second longer), and whether a refresh token comes
    // with it (as with OAuth servers that issue none).
    void setTokenLifetime(qint64 expiresInSeconds);
    void setIssuesRefreshTokens(bool issues);

    // Switches
    // The answer waits that long (0 removes the delay).
    void setDelay(const QString &route, int milliseconds);
    // Answers with exactly this status and body (and these further headers),
    // without looking at the request (no token check, no state change).
    void forceResponse(const QString &route, int status, const QByteArray &body,
                       const QByteArray &contentType = "application/json",
                       const QList<QPair<QByteArray, QByteArray>> &extraHeaders = {});
    // Closes the socket without answering (after the delay, if one is set).
    // Note: QNetworkAccessManager sends a request again by itself when the
    // connection closes before any answer, so one client call records two
    // (fresh connection) or three (reused connection) requests and fails
    // with RemoteHostClosedError.
    void dropConnection(const QString &route);
    // Handles the request as usual (a check-in is stored), then closes the
    // socket instead of answering: the client never learns the outcome.
    void dropAnswer(const QString &route);
    // Answers with a redirect (302 unless told) to `location`, without
    // looking at the request, like forceResponse.
    void redirect(const QString &route, const QString &location, int status = 302);
    // Sends the status line, the headers (with the full Content-Length) and
    // the first half of the body, then closes the connection: with a reset
    // (ResetInsideBody) or an orderly close (CloseShortOfLength).
    enum class BodyCut { ResetInsideBody, CloseShortOfLength };
    void cutBody(const QString &route, BodyCut cut);
    // Takes the request and never answers; the connection stays open until
    // the client gives up or the server goes away.
    void stall(const QString &route);
    // The usual answer, made `bytes` larger: a JSON object gets a member
    // "padding" (in a list: its first object), any other body trailing blanks.
    void padAnswer(const QString &route, qsizetype bytes);
    // The usual answer with every text and number in it turned into the
    // other kind (a JSON answer), or {"errorType": 17, "errorMessage": 17}
    // instead of any other body.
    void mistypeAnswer(const QString &route);
    // The usual answer without the member `member` of its top-level JSON
    // object, as a server that does not send "paging".
    void leaveOutMember(const QString &route, const QString &member);
    // Removes every switch above; the reachability below stays as it is.
    void clearSwitches();

    // Reachability, as an uplink that drops and comes back. Unreachable:
    // nothing listens on the port any more, so new connections are refused,
    // and every open connection is closed at once, including those waiting
    // for a delayed or stalled answer; such an answer is never written and
    // its request has no effect. Reachable again: the server listens on the
    // same port (same base URL) with its state, tokens, switches and
    // recorded requests as they were. Returns whether the server is now in
    // the state asked for: false before start(), or when the port could not
    // be taken again (it stays unreachable then; a later call tries again).
    // isReachable() is false before start().
    bool setReachable(bool reachable);
    bool isReachable() const;

    // Recording
    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString &route) const;
    void clearRequests();

    // State, for test fixtures
    QJsonObject visitor(const QString &visitorId) const;   // what the lookup by id answers; {} when unknown
    // Adds or replaces (by "visitorId") a registration of that event. The
    // record is stored as given and answered as given by the lookups (keys
    // left out stay out); check-in/out updates its flags, dates and present
    // dates, and "checkinCount"/"checkoutCount" and the "eventSum..." keys
    // where the record has them. An extra key "company" is taken out and
    // becomes the company of the guest search.
    void putVisitor(const QJsonObject &visitor, const QString &eventId);
    // Adds or replaces (by "id") an event, in the shape of the event search.
    // Extra keys taken out: "agency" (default: the first agency, that of the
    // seed's demo user), "nameBadges", "disableCheckin", "internalNote".
    void putEvent(const QJsonObject &event);
    // Adds the event "ev-stadtfest" with 9,999 made-up registrations, which
    // its guest search answers in one page. The demo binary adds it at start;
    // an in-process server only on request, since making it up takes a
    // third of a second.
    void addLargeEvent();
    // base URL + "checkin/" + id + "?type=main", then "?type=escort&escort=N"
    // per escort, registration after registration in data order.
    QStringList ticketTexts(int limit = -1) const;
    // The same texts, each with the name of the person it belongs to.
    QList<QPair<QString, QString>> ticketTextsWithNames(int limit = -1) const;
    // The same, under another server's base URL (ending in "/"), so that a
    // listing matches a server that runs elsewhere.
    QList<QPair<QString, QString>> ticketTextsWithNames(const QString &serverBase, int limit = -1) const;
    // The route templates the server knows.
    QStringList routes() const;

    DemoState &state() { return m_state; }

Q_SIGNALS:
    // Emitted for every request as it is recorded, with its route template
    // (empty for an unknown path).
    void requestReceived(const QString &route);

private:
    struct RouteDef;
    void dispatch(const QHttpServerRequest &request, QTcpSocket *socket);
    DemoResponse respond(const RecordedRequest &request, int routeIndex, const QStringList &args);

    DemoState m_state;
    TokenIssuer m_tokens;
    std::unique_ptr<RouteTable> m_routeTable;
    std::unique_ptr<QList<RouteDef>> m_routeDefs;
    HttpCore *m_http = nullptr;
    quint16 m_port = 0;
    bool m_reachable = true;
    // Counts the times the server became unreachable; an answer still
    // waiting from before is not written.
    quint64 m_outages = 0;
    std::unique_ptr<QSslConfiguration> m_tls;

    QList<RecordedRequest> m_requests;
    QStringList m_requestRoutes;

    QHash<QString, int> m_delays;
    QHash<QString, DemoResponse> m_forced;
    QSet<QString> m_drops;
    QSet<QString> m_answerDrops;
    QHash<QString, BodyCut> m_cuts;
    QSet<QString> m_stalls;
    QHash<QString, qsizetype> m_paddings;
    QSet<QString> m_mistyped;
    QHash<QString, QString> m_leftOut;
};
