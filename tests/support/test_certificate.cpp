#include "test_certificate.h"

#include "platform/http_client.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

QSslConfiguration &systemTrust()
{
    // The static is filled at the first call only; later calls return that copy, whatever the
    // default has become since.
    static QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    return configuration;
}

} // namespace

TestCertificate::TestCertificate()
{
    (void)systemTrust(); // remembered before any test adds to it
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost,DNS:vantora-test.invalid"), QStringLiteral("-keyout"),
                   keyFile(), QStringLiteral("-out"), certificateFile()});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        qFatal("TestCertificate: openssl failed: %s", openssl.readAll().constData());
}

void TestCertificate::trustInThisProcess() const
{
    // Builds on the current default, so trusting a second certificate keeps the first one trusted
    // until restoreSystemTrust().
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(certificateFile()));
    QSslConfiguration::setDefaultConfiguration(configuration);
    // A connection made before keeps the authorities it was made with.
    HttpClient::forgetConnections();
}

void TestCertificate::restoreSystemTrust()
{
    QSslConfiguration::setDefaultConfiguration(systemTrust());
}
