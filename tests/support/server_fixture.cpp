#include "server_fixture.h"

#include "entities/auth_token.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "services/auth_token_service.h"
#include "test_certificate.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>

ServerFixture::ServerFixture()
    : m_server(std::make_unique<DemoServer>())
{
    if (!m_server->start(0))
        qFatal("ServerFixture: the stand-in server could not listen on 127.0.0.1");
    // Comes after start(), because with port 0 the real port is known only once the server
    // listens.
    pointAppAtServer();
}

ServerFixture::ServerFixture(const TestCertificate &certificate)
    : m_server(std::make_unique<DemoServer>())
{
    if (!m_server->useTls(certificate.certificateFile(), certificate.keyFile()))
        qFatal("ServerFixture: the test certificate could not be read");
    if (!m_server->start(0))
        qFatal("ServerFixture: the stand-in server could not listen on 127.0.0.1");
    pointAppAtServer();
}

ServerFixture::~ServerFixture() = default;

void ServerFixture::pointAppAtServer()
{
    PreferencesStore::instance().setString(QStringLiteral("current_domain"), m_server->baseUrl());
}

QString ServerFixture::signInAs(const QString &email)
{
    constexpr qint64 lifetime = 43200;
    // The same lifetime goes to the server and into the app's token, so both sides agree on the
    // expiry 12 hours ahead.
    const TokenIssuer::Issued issued = m_server->issueTokens(email, lifetime);
    AuthToken token;
    token.accessToken = issued.accessToken;
    token.refreshToken = issued.refreshToken;
    token.expiresIn = lifetime;
    token.expirationDate = QDateTime::currentDateTime().addSecs(lifetime);
    AuthTokenService tokens;
    tokens.saveSignInAccount({email, SignInAccount::originOf(m_server->baseUrl())});
    // Saving is asynchronous; waiting here means the token is stored before the caller goes on.
    Async::waitFor(tokens.saveAuthToken(token));
    return token.accessToken;
}

quint16 closedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free loopback port");
    const quint16 port = probe.serverPort();
    // The system has just handed out this port as free, so once the probe closes, a connection to
    // it finds no listener.
    probe.close();
    return port;
}
