#pragma once

#include <QString>

// The query that picks whose document the server returns: the main guest
// alone, one escort (by position), or, without a query, the whole
// registration. The main-guest test wins over the escort test.
inline QString guestDocumentSuffix(bool isMainGuest, bool isEscort, qint64 escortNumber)
{
    if (isMainGuest)
        return QStringLiteral("?type=main");
    if (isEscort)
        return QStringLiteral("?type=escort&escort=") + QString::number(escortNumber);
    return {};
}
