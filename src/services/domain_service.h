#pragma once

#include "logging.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

// The server base URL: the address the user chose ("current_domain"), or the
// built-in production address.
class DomainService
{
public:
    DomainService();

    static QString productionBaseUrl();
    // What getDomain() answers, without its log lines.
    static QString currentDomain();

    // Whether a base URL may be used without TLS: only on this machine
    // (127.0.0.1, ::1, localhost), so that no password crosses a network in
    // the clear.
    static bool allowsPlainHttp(const QUrl &base);
    // When a call to `base` + `path` was redirected permanently (301, 308)
    // to the https form of the same host: that form of the base URL, for
    // staff to correct the address. Nothing for any other answer.
    static std::optional<QString> httpsFormAfterRedirect(const QString &base, const QString &path, int status,
                                                         const QByteArray &location);

    QCoro::Task<QString> getDomain();
    // An empty domain stores nothing.
    QCoro::Task<> setDomain(QString domain);

private:
    ClassLog log;
};
