#pragma once

#include "demo_server.h"

#include <QString>

#include <memory>

// The sign-in data of the stand-in server's seed (demo_server/data/seed.json).
namespace SeedCredentials {
// Two accounts (agencies "Eventhaus Rheinland GmbH", current, and "Spreeforum Veranstaltungen").
inline const QString demoEmail = QStringLiteral("demo@vantora.example");
inline const QString demoPassword = QStringLiteral("Vantora-Demo-2024");
// Needs the two-factor code; one account (Eventhaus Rheinland GmbH).
inline const QString tfaEmail = QStringLiteral("sicher@vantora.example");
inline const QString tfaPassword = QStringLiteral("Zwei-Faktor-2024");
inline const QString tfaCode = QStringLiteral("482913");
// A password full of characters that form encoding must carry; one account (Spreeforum).
inline const QString specialEmail = QStringLiteral("sonder.zeichen@vantora.example");
inline const QString specialPassword = QStringLiteral("P+w&d=#1 äöü ß");
} // namespace SeedCredentials

// Well-known parts of the seed.
namespace SeedData {
inline const QString mainEventId = QStringLiteral("ev-jahresempfang");     // current, name badges
inline const QString noBadgeEventId = QStringLiteral("ev-fachtagung");     // current, no name tags
inline const QString checkinDisabledEventId = QStringLiteral("ev-pressekonferenz");
inline const QString freshWithTwoEscorts = QStringLiteral("v-1001");       // Anna Schmidt + Thomas, Lena Schmidt
inline const QString checkedInWithEscort = QStringLiteral("v-1002");       // Michael Becker + Claudia Becker, both in
inline const QString checkedOut = QStringLiteral("v-1003");                // Sabine Wagner, left again
inline const QString lastNameOnly = QStringLiteral("v-1004");              // "Krüger"
inline const QString emailOnly = QStringLiteral("v-1005");                 // gast.ohne.namen@mail.example
inline const QString vipWithFourEscorts = QStringLiteral("v-1006");        // main in; escorts in, out, fresh, fresh
inline const QString withNote = QStringLiteral("v-1007");                  // Jürgen Öztürk, internal note
inline const QString noBadgeVisitor = QStringLiteral("v-2001");            // Julia Schmitt + two escorts, all fresh (ev-fachtagung)
inline const QString checkinDisabledVisitor = QStringLiteral("v-5001");    // Monika Meyer + one escort, fresh (ev-pressekonferenz)
} // namespace SeedData

// A port on loopback that nobody listens on.
quint16 closedLoopbackPort();

// Starts a DemoServer with the seed data on 127.0.0.1, port 0, and points the
// app's preferences ("current_domain") at it. Create it after
// AppFixture::resetAll(), which empties the preferences.
class TestCertificate;

class ServerFixture
{
public:
    ServerFixture();
    // The same over HTTPS with this certificate (which the app does not
    // trust unless the test says so).
    explicit ServerFixture(const TestCertificate &certificate);
    ~ServerFixture();

    DemoServer &server() { return *m_server; }
    DemoServer *operator->() { return m_server.get(); }
    QString baseUrl() const { return m_server->baseUrl(); }

    // Stores a valid token of that user through the app's AuthTokenService,
    // as a login would (lifetime 43200 s, expiry now + lifetime, a refresh
    // token the server takes, the account and the server's origin). Returns
    // the access token.
    QString signInAs(const QString &email = SeedCredentials::demoEmail);

    // Writes the server's base URL into "current_domain" again (after a
    // test changed it or reset the preferences).
    void pointAppAtServer();

private:
    std::unique_ptr<DemoServer> m_server;
};
