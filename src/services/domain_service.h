#pragma once

#include "logging.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

// The server base URL: the address the user chose ("current_domain"), or the
// built-in production address.
//
// A signed-in door keeps the address it signed in with for its whole shift
// (keepForShift at sign-in, endShift at logout): whatever else writes the
// preference meanwhile (another start of the app, a script) does not move a
// door to another server in the middle of a shift. The kept address is the
// process's, shared by every instance of this class.
class DomainService
{
public:
    DomainService();

    static QString productionBaseUrl();
    // What getDomain() answers, without its log lines.
    static QString currentDomain();

    static void keepForShift(const QString &domain);
    static void endShift();
    // The address kept for the shift; none while nobody is signed in.
    static std::optional<QString> shiftDomain();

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
