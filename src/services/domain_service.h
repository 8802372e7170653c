#pragma once

#include "logging.h"

#include <QCoroTask>
#include <QString>

// The server base URL: the address the user chose ("current_domain"), or the
// built-in production address.
class DomainService
{
public:
    DomainService();

    static QString productionBaseUrl();
    // What getDomain() answers, without its log lines.
    static QString currentDomain();

    QCoro::Task<QString> getDomain();
    // An empty domain stores nothing.
    QCoro::Task<> setDomain(QString domain);

private:
    ClassLog log;
};
