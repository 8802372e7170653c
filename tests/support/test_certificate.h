#pragma once

#include <QString>
#include <QTemporaryDir>

// A self-signed certificate for 127.0.0.1 and localhost (and the name
// vantora-test.invalid, which only a test proxy resolves), with its key, made
// by the openssl tool into a temporary folder that lives as long as this
// object. Each one is new: two of them stand for a server whose certificate
// was changed.
class TestCertificate
{
public:
    TestCertificate();

    QString certificateFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }

    // From now on this process trusts the certificate, as if its issuer were
    // one of the system's authorities.
    void trustInThisProcess() const;
    // Back to the system's authorities only.
    static void restoreSystemTrust();

private:
    QTemporaryDir m_dir;
};
