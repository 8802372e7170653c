#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace FormCodec {

// Decodes an application/x-www-form-urlencoded body: fields split at "&",
// name and value at the first "=", "+" read as a blank, %XX as the byte XX,
// the bytes then read as UTF-8. Later fields of the same name follow earlier
// ones in the list.
QList<QPair<QString, QString>> decode(const QByteArray &body);

// The value of the first field of that name, or nothing.
bool value(const QList<QPair<QString, QString>> &fields, const QString &name, QString *out);

} // namespace FormCodec
