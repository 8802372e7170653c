#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One request as the stand-in server received it, recorded before any test
// switch applies.
struct RecordedRequest
{
    QByteArray method;                             // "GET", "POST"
    QString path;                                  // without leading "/" and without query
    QString query;                                 // raw query without "?"
    QList<QPair<QByteArray, QByteArray>> headers;  // as received
    QByteArray body;

    // The first header of that name, compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray &name) const;
};
