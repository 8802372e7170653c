// Every server call of the app against every way a server can fail it, on
// the stand-in server over loopback: what the user is shown (the service's
// failure text, notice or result, which the screens show as they are), that
// nothing is sent twice, and that the next call after the fault works.
#include "app_fixture.h"
#include "entities/failure.h"
#include "entities/server_error_failure.h"
#include "locator.h"
#include "log_tail.h"
#include "platform/async.h"
#include "platform/call_timeouts.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "recording_peer.h"
#include "server_fixture.h"
#include "services/account_service.h"
#include "services/auth_service.h"
#include "services/check_in_service.h"
#include "services/event_service.h"
#include "services/guest_service.h"
#include "services/name_tag_service.h"
#include "services/print_service.h"
#include "services/scanner_service.h"
#include "services/scanner_settings_service.h"
#include "services/snackbar_service.h"
#include "services/ticket_service.h"
#include "states/list_load_state.h"
#include "test_certificate.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

enum class Call {
    Token,
    UserDetails,
    Accounts,
    SelectAccount,
    LookupByTicket,
    LookupById,
    CheckIn,
    Events,
    GuestSearch,
    TicketPdf,
    NameTagPdf,
    Badge,
};

enum class Fault {
    Refused,
    DroppedBeforeAnswer,
    ResetInsideBody,
    ShortOfContentLength,
    Html500,
    NotUtf8,
    WrongTypes,
    TenMegabytes,
    InvalidToken,
    RedirectElsewhere,
    Stalled,
    // A proxy or TLS in front of the service.
    UntrustedCertificate,
    Html404,
    Html429,
    Html502,
    MovedToHttps,
    // A network that wants a login first.
    Portal511,
    PortalPage200,
    Proxy407,
};

struct CallInfo
{
    const char *name;
    QString route;
    bool isPost;
};

CallInfo infoOf(Call call)
{
    switch (call) {
    case Call::Token:
        return {"token", QStringLiteral("auth/oauth/token"), true};
    case Call::UserDetails:
        return {"user details", QStringLiteral("proxy/userDetails"), false};
    case Call::Accounts:
        return {"accounts", QStringLiteral("auth/accounts"), false};
    case Call::SelectAccount:
        return {"account switch", QStringLiteral("auth/select/{account}"), false};
    case Call::LookupByTicket:
        return {"lookup by ticket", QStringLiteral("apiExtern/events/visitors/checkinInfos"), true};
    case Call::LookupById:
        return {"lookup by id", QStringLiteral("apiExtern/events/visitors/{visitor}/checkin"), false};
    case Call::CheckIn:
        return {"check-in", QStringLiteral("apiExtern/events/visitors/{visitor}/checkInOut"), true};
    case Call::Events:
        return {"events", QStringLiteral("apiExtern/events/search"), true};
    case Call::GuestSearch:
        return {"guest search", QStringLiteral("apiExtern/events/{event}/visitors/search"), true};
    case Call::TicketPdf:
        return {"ticket PDF", QStringLiteral("proxy/api/download/visitor/{visitor}/invitation"), false};
    case Call::NameTagPdf:
        return {"name-tag PDF", QStringLiteral("proxy/api/labels/visitorLabel/{visitor}"), false};
    case Call::Badge:
        return {"badge", QStringLiteral("badges/{file}"), false};
    }
    return {};
}

const char *nameOf(Fault fault)
{
    switch (fault) {
    case Fault::Refused:
        return "connection refused";
    case Fault::DroppedBeforeAnswer:
        return "dropped before any answer";
    case Fault::ResetInsideBody:
        return "reset inside the body";
    case Fault::ShortOfContentLength:
        return "body shorter than its Content-Length";
    case Fault::Html500:
        return "500 with an HTML page";
    case Fault::NotUtf8:
        return "200 with bytes that are not UTF-8";
    case Fault::WrongTypes:
        return "200 with members of the wrong types";
    case Fault::TenMegabytes:
        return "200 with a 10 MB body";
    case Fault::InvalidToken:
        return "401 invalid_token";
    case Fault::RedirectElsewhere:
        return "redirect to another origin";
    case Fault::Stalled:
        return "taken and never answered";
    case Fault::UntrustedCertificate:
        return "TLS with an untrusted certificate";
    case Fault::Html404:
        return "a proxy's 404 page";
    case Fault::Html429:
        return "a proxy's 429 page";
    case Fault::Html502:
        return "a proxy's 502 page";
    case Fault::MovedToHttps:
        return "301 to https";
    case Fault::Portal511:
        return "a captive portal's 511";
    case Fault::PortalPage200:
        return "a captive portal's page as a 200";
    case Fault::Proxy407:
        return "a proxy's 407";
    }
    return "";
}

// The calls that carry the access token through the app's one way of
// building them, which renews a refused token once.
bool renewsItsToken(Call call)
{
    return call != Call::Token && call != Call::TicketPdf && call != Call::NameTagPdf && call != Call::Badge;
}

// Someone waits at the door for a lookup and a check-in; documents may be
// large.
CallKind kindOf(Call call)
{
    switch (call) {
    case Call::LookupByTicket:
    case Call::LookupById:
    case Call::CheckIn:
        return CallKind::Door;
    case Call::TicketPdf:
    case Call::NameTagPdf:
    case Call::Badge:
        return CallKind::Document;
    default:
        return CallKind::Other;
    }
}

// Short time-outs, a different one per kind, so that the log tells which
// kind a call had.
void shortenTimeOuts()
{
    CallTimeouts::setForTests(CallKind::Door, 600ms);
    CallTimeouts::setForTests(CallKind::Other, 700ms);
    CallTimeouts::setForTests(CallKind::Document, 800ms);
}

QString givenUpAfterTimeOutOf(CallKind kind)
{
    return QStringLiteral(", time-out: nothing received for %1 ms").arg(CallTimeouts::of(kind).count());
}

const QString kRefused = QStringLiteral("Keine Verbindung zum Server (Verbindung abgelehnt)");
const QString kDropped = QStringLiteral("Keine Verbindung zum Server (Verbindung abgebrochen)");
const QString kCut = QStringLiteral("Antwort des Servers unvollständig (Verbindung abgebrochen)");
const QString kNotUtf8 = QStringLiteral("Antwort des Servers ist kein gültiger UTF-8-Text");
const QString kRedirect = QStringLiteral("Übertragungsfehler (Weiterleitung an eine andere Adresse abgelehnt)");
const QString kNoTicket = QStringLiteral("Kein gültiges Ticket gefunden: ");
const QString kServerError500 = QStringLiteral("Fehler auf dem Server (Status 500)");
const QString kTimedOut =
    QStringLiteral("Keine Verbindung zum Server (Zeitüberschreitung – der Server hat nicht rechtzeitig geantwortet)");
const QString kLookupUnreached = QStringLiteral("Keine Verbindung zum Server – Ticket nicht geprüft");
const QString kCheckInUnconfirmed = QStringLiteral("Verbindung unterbrochen – Check-in nicht bestätigt");
const QString kUntrusted = QStringLiteral("Sichere Verbindung fehlgeschlagen – Zertifikat nicht vertrauenswürdig");
const QString kProxy404 = QStringLiteral("Unerwartete Antwort, nicht vom Server (Status 404)");
const QString kProxy429 = QStringLiteral("Zu viele Anfragen (Status 429) – bitte kurz warten");
const QString kProxy502 = QStringLiteral("Server nicht erreichbar (Status 502)");
const QString kPortal = QStringLiteral("Netzwerk verlangt eine Anmeldung (WLAN-Portal?) – bitte im Browser anmelden");
const QString kProxyLogin = QStringLiteral("Proxy verlangt eine Anmeldung");
QString movedText(int status)
{
    return QStringLiteral("Server leitet um (Status %1) – Server-Adresse prüfen").arg(status);
}
// The grey panel of a scan that got no answer: its message and, below it,
// the reason.
QString grey(const QString &message, const QString &reason)
{
    return message + QStringLiteral(" / ") + reason;
}
const QString kNothingToPrint = QStringLiteral("notice: Kein Namenschild zum drucken verfügbar");
// What a print shows when the fetch fails: nothing on the screen, a line on
// the console (printing is started without waiting for it).
QString console(const QString &text)
{
    return QStringLiteral("console: ") + text;
}
QString notice(const QString &text)
{
    return QStringLiteral("notice: ") + text;
}
// A list that failed to load: its heading, and the reason under it.
QString listFailure(const QString &heading, const QString &reason)
{
    return QStringLiteral("state: ") + heading + QStringLiteral(" / ") + reason;
}
QString mistyped(const char *key, const char *expected)
{
    return QStringLiteral("Unerwarteter Feldtyp in der Antwort des Servers: \"%1\" (erwartet: %2)")
        .arg(QLatin1String(key), QLatin1String(expected));
}

} // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Fault)

namespace {

// One row per fault for the call, each with what the user is shown.
void addFaultRows(const QList<Fault> &faults, Call call, const QStringList &shown)
{
    QCOMPARE(shown.size(), faults.size());
    for (qsizetype i = 0; i < faults.size(); ++i)
        QTest::addRow("%s: %s", infoOf(call).name, nameOf(faults[i])) << call << faults[i] << shown[i];
}

} // namespace

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyCallSurvivesEveryFault_data();
    void everyCallSurvivesEveryFault();
    void onlyTheServiceGivesAVerdict_data();
    void onlyTheServiceGivesAVerdict();
    void stalledCallEndsAfterItsTimeOut();

private:
    DemoServer &server() { return m_server->server(); }
    void applyFault(Call call, Fault fault);
    // Applies the fault, runs the call, compares what it shows, checks that
    // nothing went twice or elsewhere, and that the next call works.
    void checkFault(Call call, Fault fault, const QString &shown);
    // Runs the call once and tells what the user is shown. `second` picks
    // another guest for calls that change the server's state.
    QString run(Call call, bool second);
    QString documentUrl(Call call, const QString &base);
    // Token requests of the refresh grant.
    qsizetype refreshRequests();
    void pointAppAt(const QString &base);
    // The stand-in server over https with a certificate the app does not
    // trust; started on first use.
    ServerFixture &tlsServer();

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<TestCertificate> m_certificate;
    std::unique_ptr<ServerFixture> m_tlsServer;
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<RecordingPeer> m_elsewhere;
    QString m_base;
    QString m_badgePath;
    QStringList m_notices;
    int m_dialogs = 0;
    QMetaObject::Connection m_noticeConnection;
};

void TestFaultMatrix::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_base = m_server->baseUrl();
    m_navigator = std::make_unique<RecordingNavigator>();
    m_navigator->routes << QStringLiteral("/");
    m_elsewhere = std::make_unique<RecordingPeer>();
    Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
        ScannerSettings {CheckinMode::checkIn, EscortCheckinMode::all, PrintMode::Manual}));
    m_notices.clear();
    m_dialogs = 0;
    PdfPrinter::setDialogHandlerForTests([this](const PdfPrintRequest &) { ++m_dialogs; });
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool) { m_notices << message; });
}

void TestFaultMatrix::cleanup()
{
    disconnect(m_noticeConnection);
    PdfPrinter::setDialogHandlerForTests({});
    CallTimeouts::restoreDefaults();
    m_elsewhere.reset();
    m_navigator.reset();
    m_tlsServer.reset();
    m_certificate.reset();
    m_server.reset();
}

ServerFixture &TestFaultMatrix::tlsServer()
{
    if (!m_tlsServer) {
        m_certificate = std::make_unique<TestCertificate>();
        const QString domain = m_base;
        m_tlsServer = std::make_unique<ServerFixture>(*m_certificate);
        pointAppAt(domain);
    }
    return *m_tlsServer;
}

void TestFaultMatrix::pointAppAt(const QString &base)
{
    m_base = base;
    PreferencesStore::instance().setString(QStringLiteral("current_domain"), base);
}

void TestFaultMatrix::applyFault(Call call, Fault fault)
{
    const QString route = infoOf(call).route;
    switch (fault) {
    case Fault::Refused:
        pointAppAt(QStringLiteral("http://127.0.0.1:%1/").arg(closedLoopbackPort()));
        break;
    case Fault::DroppedBeforeAnswer:
        server().dropConnection(route);
        break;
    case Fault::ResetInsideBody:
        server().cutBody(route, DemoServer::BodyCut::ResetInsideBody);
        break;
    case Fault::ShortOfContentLength:
        server().cutBody(route, DemoServer::BodyCut::CloseShortOfLength);
        break;
    case Fault::Html500:
        server().forceResponse(
            route, 500, "<!doctype html>\n<html><body><h1>Internal Server Error</h1></body></html>\n", "text/html");
        break;
    case Fault::NotUtf8:
        server().forceResponse(route, 200, QByteArray("{\"firstName\":\"M\xfcller\",\"items\":[]}\xff"),
                               "application/json; charset=latin1");
        break;
    case Fault::WrongTypes:
        server().mistypeAnswer(route);
        break;
    case Fault::TenMegabytes:
        server().padAnswer(route, 10 * 1024 * 1024);
        break;
    case Fault::InvalidToken:
        server().forceResponse(route, 401, R"({"error":"invalid_token","error_description":"Token expired"})");
        break;
    case Fault::RedirectElsewhere:
        server().redirect(route, m_elsewhere->url(QStringLiteral("elsewhere")));
        break;
    case Fault::Stalled:
        server().stall(route);
        shortenTimeOuts();
        break;
    case Fault::UntrustedCertificate:
        pointAppAt(tlsServer().baseUrl());
        break;
    case Fault::Html404:
        server().forceResponse(route, 404, "<html><head><title>404 Not Found</title></head><body>nginx</body></html>\n",
                               "text/html");
        break;
    case Fault::Html429:
        server().forceResponse(route, 429,
                               "<html><head><title>429 Too Many Requests</title></head><body>nginx</body></html>\n",
                               "text/html");
        break;
    case Fault::Html502:
        server().forceResponse(
            route, 502, "<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>\n", "text/html");
        break;
    case Fault::Portal511:
        server().forceResponse(route, 511, "<html><head><title>Anmeldung</title></head><body>WLAN</body></html>\n",
                               "text/html");
        break;
    case Fault::PortalPage200:
        server().forceResponse(route, 200, "<html><head><title>Willkommen</title></head><body>WLAN</body></html>\n",
                               "text/html");
        break;
    case Fault::Proxy407:
        server().forceResponse(route, 407, "<html><head><title>407</title></head><body>squid</body></html>\n",
                               "text/html", {{"Proxy-Authenticate", "Basic realm=\"proxy\""}});
        break;
    case Fault::MovedToHttps: {
        // The same service over https: a proxy that wants TLS now.
        const QString path = call == Call::Token ? QStringLiteral("auth/oauth/token") : QStringLiteral("moved");
        server().redirect(route, tlsServer().baseUrl() + path, 301);
        pointAppAt(m_server->baseUrl());
        break;
    }
    }
}

qsizetype TestFaultMatrix::refreshRequests()
{
    qsizetype count = 0;
    for (const RecordedRequest &request : server().requestsTo(infoOf(Call::Token).route))
        count += request.body.contains("grant_type=refresh_token") ? 1 : 0;
    return count;
}

QString TestFaultMatrix::documentUrl(Call call, const QString &base)
{
    if (call == Call::Badge)
        return base + m_badgePath;
    if (call == Call::TicketPdf)
        return base + QStringLiteral("proxy/api/download/visitor/") + SeedData::freshWithTwoEscorts
            + QStringLiteral("/invitation");
    return base + QStringLiteral("proxy/api/labels/visitorLabel/") + SeedData::freshWithTwoEscorts;
}

QString TestFaultMatrix::run(Call call, bool second)
{
    m_notices.clear();
    m_dialogs = 0;
    const QString visitor = second ? SeedData::noBadgeVisitor : SeedData::freshWithTwoEscorts;
    try {
        switch (call) {
        case Call::Token: {
            const HttpReply reply = Async::waitFor(locate<AuthService>().authenticateWithPw(
                SeedCredentials::demoEmail, SeedCredentials::demoPassword, QString()));
            // What the login screen decides by: the status and the "error" member.
            const QJsonObject body = QJsonDocument::fromJson(reply.body).object();
            return QStringLiteral("reply %1 %2")
                .arg(reply.status)
                .arg(body.value(QStringLiteral("error")).toString())
                .trimmed();
        }
        case Call::UserDetails: {
            const auto info = Async::waitFor(locate<AccountService>().getCurrentAccount());
            if (!m_notices.isEmpty())
                return notice(m_notices.join(u'|'));
            return info ? QStringLiteral("ok") : QStringLiteral("nothing");
        }
        case Call::Accounts: {
            const QList<Account> accounts = Async::waitFor(locate<AccountService>().getAccounts());
            if (!m_notices.isEmpty())
                return notice(m_notices.join(u'|'));
            return accounts.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("ok");
        }
        case Call::SelectAccount: {
            Async::waitFor(locate<AccountService>().setAccount(QStringLiteral("acc-demo-spree")));
            return m_notices.isEmpty() ? QStringLiteral("ok") : notice(m_notices.join(u'|'));
        }
        case Call::LookupByTicket:
            (void)Async::waitFor(locate<CheckInService>().getGestInfoFromQrData(
                m_base + QStringLiteral("checkin/") + visitor + QStringLiteral("?type=main")));
            return QStringLiteral("ok");
        case Call::LookupById:
            (void)Async::waitFor(locate<CheckInService>().getGestInfo(visitor));
            return QStringLiteral("ok");
        case Call::CheckIn: {
            const auto result = Async::waitFor(locate<ScannerService>().submitScan(
                m_base + QStringLiteral("checkin/") + visitor + QStringLiteral("?type=main")));
            if (!result)
                return QStringLiteral("details opened");
            if (result->errorMessage.isEmpty())
                return QStringLiteral("ok");
            if (result->unansweredReason.isEmpty())
                return result->errorMessage;
            return grey(result->errorMessage, result->unansweredReason);
        }
        case Call::Events: {
            // The search screen shows a failure under its own heading.
            ListLoadState state;
            try {
                const QList<Event> events = Async::waitFor(locate<EventService>().getEvents());
                if (events.isEmpty())
                    return QStringLiteral("nothing");
                state.setLoaded();
            } catch (...) {
                state.setFailed(std::current_exception());
            }
            return state.hasFailed() ? listFailure(ListFailureTexts::events, state.failureReason())
                                     : QStringLiteral("ok");
        }
        case Call::GuestSearch: {
            ListLoadState state;
            try {
                const QList<Guest> guests =
                    Async::waitFor(locate<GuestService>().searchGuests(SeedData::mainEventId, QString()));
                if (guests.isEmpty())
                    return QStringLiteral("nothing");
                state.setLoaded();
            } catch (...) {
                state.setFailed(std::current_exception());
            }
            return state.hasFailed() ? listFailure(ListFailureTexts::search, state.failureReason())
                                     : QStringLiteral("ok");
        }
        case Call::TicketPdf:
        case Call::NameTagPdf:
        case Call::Badge: {
            const QString url = documentUrl(call, m_base);
            if (call == Call::Badge)
                Async::waitFor(locate<PrintService>().printUsingPrinting(url));
            else
                Async::waitFor(locate<PrintService>().printUsingPrintingWithAuth(url));
            if (!m_notices.isEmpty())
                return notice(m_notices.join(u'|'));
            return m_dialogs == 1 ? QStringLiteral("dialog") : QStringLiteral("nothing");
        }
        }
    } catch (const std::exception &error) {
        const QString text = failureDisplayText(error);
        const bool printing = call == Call::TicketPdf || call == Call::NameTagPdf || call == Call::Badge;
        return printing ? console(text) : text;
    }
    return QString();
}

void TestFaultMatrix::everyCallSurvivesEveryFault_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("shown");

    const QList<Fault> faults = {Fault::Refused,         Fault::DroppedBeforeAnswer,
                                 Fault::ResetInsideBody, Fault::ShortOfContentLength,
                                 Fault::Html500,         Fault::NotUtf8,
                                 Fault::WrongTypes,      Fault::TenMegabytes,
                                 Fault::InvalidToken,    Fault::RedirectElsewhere,
                                 Fault::Stalled};
    auto rows = [&](Call call, const QStringList &shown) { addFaultRows(faults, call, shown); };

    // The login screen reads "NoInternet" as "Kein Internet", a 200 that is
    // no JSON as a network login ("NetworkLoginRequired") and any other code
    // as "Fehler beim Einloggen: " + code; a POST gets a redirect as its reply.
    rows(Call::Token,
         {QStringLiteral("reply 400 NoInternet"), QStringLiteral("reply 400 NoInternet"),
          QStringLiteral("reply 400 NoInternet"), QStringLiteral("reply 400 NoInternet"), QStringLiteral("reply 500"),
          QStringLiteral("reply 400 NetworkLoginRequired"), QStringLiteral("reply 400 UnexpectedError"),
          QStringLiteral("reply 200"), QStringLiteral("reply 401 invalid_token"), QStringLiteral("reply 302"),
          QStringLiteral("reply 400 NoInternet")});

    // The account calls show their notice; a JSON answer with a status
    // other than 200 is silently nothing.
    const QString userInfoNotice = notice(QStringLiteral("Fehler beim laden der UserInfo."));
    rows(Call::UserDetails,
         {userInfoNotice, userInfoNotice, userInfoNotice, userInfoNotice, userInfoNotice, userInfoNotice,
          userInfoNotice, QStringLiteral("ok"), QStringLiteral("nothing"), userInfoNotice, userInfoNotice});
    const QString accountsNotice = notice(QStringLiteral("Fehler beim laden der Accounts."));
    rows(Call::Accounts,
         {accountsNotice, accountsNotice, accountsNotice, accountsNotice, accountsNotice, accountsNotice,
          accountsNotice, QStringLiteral("ok"), QStringLiteral("nothing"), accountsNotice, accountsNotice});
    const QString switchNotice = notice(QStringLiteral("Fehler beim wechseln des Accounts."));
    rows(Call::SelectAccount,
         {switchNotice, switchNotice, switchNotice, switchNotice, switchNotice, QStringLiteral("ok"),
          QStringLiteral("ok"), QStringLiteral("ok"), switchNotice, switchNotice, switchNotice});

    // Lookups fail with their text; the check-in screen and the details
    // screen show it. A token the server keeps refusing after its renewal
    // is an expired sign-in, never a verdict on the guest.
    const QString expired = QStringLiteral("Anmeldung abgelaufen – bitte neu anmelden");
    // A 5xx answer is a server fault, whatever its body.
    // A body that is not JSON is no verdict either.
    const QString unreadable200 = QStringLiteral("Unlesbare Antwort (Status 200)");
    rows(Call::LookupByTicket,
         {kRefused, kDropped, kCut, kCut, kServerError500, unreadable200, mistyped("visitorId", "Text"),
          QStringLiteral("ok"), expired, movedText(302), kTimedOut});
    rows(Call::LookupById,
         {kRefused, kDropped, kCut, kCut, kServerError500, unreadable200, mistyped("visitorId", "Text"),
          QStringLiteral("ok"), expired, kRedirect, kTimedOut});

    // A scan whose check-in call fails: the panel's text. A server that is
    // off refuses the lookup already (the ticket was not checked); an answer
    // lost after the check-in was sent leaves it unconfirmed (grey panel),
    // and so does a check-in that times out. A 200 answer that cannot be
    // read is checked against the registration: stored (the mistyped answer)
    // is a success, not stored (the page that only looks like an answer)
    // stays unconfirmed.
    rows(Call::CheckIn,
         {grey(kLookupUnreached, kRefused), grey(kCheckInUnconfirmed, kDropped), grey(kCheckInUnconfirmed, kCut),
          grey(kCheckInUnconfirmed, kCut), grey(kCheckInUnconfirmed, kServerError500),
          grey(kCheckInUnconfirmed, QStringLiteral("Antwort des Servers unlesbar – Check-in nicht bestätigt")),
          QStringLiteral("ok"), QStringLiteral("ok"), expired, grey(kCheckInUnconfirmed, movedText(302)),
          grey(kCheckInUnconfirmed, kTimedOut)});

    // The search screen never shows a failure as "no events" or "no
    // guests": it shows its failure state, the heading with the reason
    // under it and "Erneut versuchen".
    const QString noItems = QStringLiteral("Antwort des Servers enthält keine Liste \"items\"");
    for (const auto &[call, heading] : {std::pair {Call::Events, ListFailureTexts::events},
                                        std::pair {Call::GuestSearch, ListFailureTexts::search}}) {
        auto failed = [heading = heading](const QString &reason) { return listFailure(heading, reason); };
        rows(call,
             {failed(kRefused), failed(kDropped), failed(kCut), failed(kCut), failed(kServerError500), failed(kNotUtf8),
              failed(mistyped("id", "Text")), QStringLiteral("ok"), failed(noItems), failed(movedText(302)),
              failed(kTimedOut)});
    }

    // Documents: the print dialog, the notice that there is nothing to
    // print, or (a failed fetch) nothing on the screen.
    for (Call call : {Call::TicketPdf, Call::NameTagPdf}) {
        rows(call,
             {console(kRefused), console(kDropped), console(kCut), console(kCut), kNothingToPrint, kNothingToPrint,
              kNothingToPrint, QStringLiteral("dialog"), kNothingToPrint, console(kRedirect), console(kTimedOut)});
    }
    // The badge goes without a token, so its redirects are followed.
    rows(Call::Badge,
         {console(kRefused), console(kDropped), console(kCut), console(kCut), kNothingToPrint, kNothingToPrint,
          kNothingToPrint, QStringLiteral("dialog"), kNothingToPrint, kNothingToPrint, console(kTimedOut)});
}

void TestFaultMatrix::everyCallSurvivesEveryFault()
{
    QFETCH(Call, call);
    QFETCH(Fault, fault);
    QFETCH(QString, shown);
    checkFault(call, fault, shown);
}

void TestFaultMatrix::onlyTheServiceGivesAVerdict_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("shown");

    const QList<Fault> faults = {Fault::UntrustedCertificate, Fault::Html404,   Fault::Html429,
                                 Fault::Html502,              Fault::MovedToHttps, Fault::Portal511,
                                 Fault::PortalPage200,        Fault::Proxy407};
    auto rows = [&](Call call, const QStringList &shown) { addFaultRows(faults, call, shown); };

    // The login screen shows its own text for each (see tst_login_page).
    rows(Call::Token,
         {QStringLiteral("reply 400 InsecureConnection"), QStringLiteral("reply 404"), QStringLiteral("reply 429"),
          QStringLiteral("reply 502"), QStringLiteral("reply 301"), QStringLiteral("reply 511"),
          QStringLiteral("reply 400 NetworkLoginRequired"), QStringLiteral("reply 407")});
    const QString userInfoNotice = notice(QStringLiteral("Fehler beim laden der UserInfo."));
    rows(Call::UserDetails,
         {notice(QStringLiteral("Fehler beim laden der UserInfo. ") + kUntrusted), userInfoNotice, userInfoNotice,
          userInfoNotice, userInfoNotice, notice(QStringLiteral("Fehler beim laden der UserInfo. ") + kPortal),
          userInfoNotice, notice(QStringLiteral("Fehler beim laden der UserInfo. ") + kProxyLogin)});

    // A lookup that the service did not answer is no verdict on the ticket:
    // the scan shows the grey panel with its reason, and a retry.
    // (A GET follows no redirect to another scheme.)
    // A network that wants a login says so wherever it answers.
    const QString unreadable200 = QStringLiteral("Unlesbare Antwort (Status 200)");
    rows(Call::LookupByTicket,
         {kUntrusted, kProxy404, kProxy429, kProxy502, movedText(301), kPortal, unreadable200, kProxyLogin});
    rows(Call::LookupById,
         {kUntrusted, kProxy404, kProxy429, kProxy502, kRedirect, kPortal, unreadable200, kProxyLogin});
    rows(Call::CheckIn,
         {grey(kLookupUnreached, kUntrusted), grey(kCheckInUnconfirmed, kProxy404),
          grey(kCheckInUnconfirmed, kProxy429), grey(kCheckInUnconfirmed, kProxy502),
          grey(kCheckInUnconfirmed, movedText(301)), grey(kCheckInUnconfirmed, kPortal),
          grey(kCheckInUnconfirmed, QStringLiteral("Antwort des Servers unlesbar – Check-in nicht bestätigt")),
          grey(kCheckInUnconfirmed, kProxyLogin)});
    for (const auto &[call, heading] : {std::pair {Call::Events, ListFailureTexts::events},
                                        std::pair {Call::GuestSearch, ListFailureTexts::search}}) {
        auto failed = [heading = heading](const QString &reason) { return listFailure(heading, reason); };
        rows(call,
             {failed(kUntrusted), failed(kProxy404), failed(kProxy429), failed(kProxy502), failed(movedText(301)),
              failed(kPortal), failed(QStringLiteral("Antwort des Servers ist kein gültiges JSON")),
              failed(kProxyLogin)});
    }
}

void TestFaultMatrix::onlyTheServiceGivesAVerdict()
{
    QFETCH(Call, call);
    QFETCH(Fault, fault);
    QFETCH(QString, shown);
    checkFault(call, fault, shown);
}

void TestFaultMatrix::checkFault(Call call, Fault fault, const QString &shown)
{
    const CallInfo info = infoOf(call);

    if (call == Call::Badge) {
        // A real badge of a check-in made before the fault.
        const auto result = Async::waitFor(locate<ScannerService>().submitScan(
            m_base + QStringLiteral("checkin/") + SeedData::checkedOut + QStringLiteral("?type=main")));
        QVERIFY(result && result->errorMessage.isEmpty());
        QVERIFY(!result->labelPath.isEmpty());
        m_badgePath = result->labelPath;
        server().clearRequests();
    }

    const LogTail log;
    applyFault(call, fault);
    QCOMPARE(run(call, false), shown);
    // A stalled call was given up after the time-out of its kind.
    if (fault == Fault::Stalled)
        QTRY_VERIFY2(log.text().contains(givenUpAfterTimeOutOf(kindOf(call))), qPrintable(log.text()));

    // Nothing was sent twice: a POST reaches the server at most once, or
    // twice where the server refused its token before handling it: once
    // more after one renewal of the sign-in.
    const bool renews = fault == Fault::InvalidToken && renewsItsToken(call);
    QCOMPARE(refreshRequests(), renews ? 1 : 0);
    const qsizetype sent = server().requestsTo(info.route).size();
    if (info.isPost)
        QVERIFY2(sent <= (renews ? 2 : 1), qPrintable(QString::number(sent)));
    if (call == Call::CheckIn)
        QCOMPARE(sent, fault == Fault::Refused || fault == Fault::UntrustedCertificate ? 0 : renews ? 2 : 1);
    // The token never went to the other origin.
    QVERIFY(!m_elsewhere->receivedAuthorization());

    // The next call works.
    server().clearSwitches();
    CallTimeouts::restoreDefaults();
    pointAppAt(m_server->baseUrl());
    const QString next = run(call, true);
    if (call == Call::Token)
        QCOMPARE(next, QStringLiteral("reply 200"));
    else if (call == Call::TicketPdf || call == Call::NameTagPdf || call == Call::Badge)
        QCOMPARE(next, QStringLiteral("dialog"));
    else
        QCOMPARE(next, QStringLiteral("ok"));
}

void TestFaultMatrix::stalledCallEndsAfterItsTimeOut()
{
    shortenTimeOuts();
    const QString lookupRoute = infoOf(Call::LookupByTicket).route;
    server().stall(lookupRoute);
    auto stalled = locate<CheckInService>().getGestInfoFromQrData(
        m_base + QStringLiteral("checkin/") + SeedData::freshWithTwoEscorts + QStringLiteral("?type=main"));
    QTRY_COMPARE(server().requestsTo(lookupRoute).size(), 1);

    // Other calls, and the same call for another ticket, go on meanwhile.
    server().clearSwitches();
    QCOMPARE(run(Call::Events, false), QStringLiteral("ok"));
    const GuestInfo other = Async::waitFor(locate<CheckInService>().getGestInfoFromQrData(
        m_base + QStringLiteral("checkin/") + SeedData::noBadgeVisitor + QStringLiteral("?type=main")));
    QCOMPARE(other.visitorId, SeedData::noBadgeVisitor);
    QCOMPARE(run(Call::CheckIn, true), QStringLiteral("ok"));

    // The stalled call ends on its own after its time-out, as "no
    // connection", once, and is not sent again.
    std::exception_ptr error;
    try {
        (void)Async::waitFor(std::move(stalled));
    } catch (...) {
        error = std::current_exception();
    }
    QVERIFY(isNoConnectionFailure(error));
    QCOMPARE(failureDisplayText(error), kTimedOut);
    QCOMPARE(server().requestsTo(lookupRoute).size(), 3); // the stalled one, the other ticket's and the scan's

    // A scan whose lookup times out: the ticket was not checked, nothing was
    // checked in, and the next scan of it gets through.
    const QString checkInRoute = infoOf(Call::CheckIn).route;
    server().stall(lookupRoute);
    QCOMPARE(run(Call::CheckIn, false), grey(kLookupUnreached, kTimedOut));
    QCOMPARE(server().requestsTo(checkInRoute).size(), 1); // the earlier scan's
    server().clearSwitches();
    QCOMPARE(run(Call::CheckIn, false), QStringLiteral("ok"));
    QCOMPARE(server().requestsTo(checkInRoute).size(), 2);
}

VANTORA_TEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
