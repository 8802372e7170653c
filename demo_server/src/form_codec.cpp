/*
 * Turns a form body into name and value pairs and finds a value by walking them in order.
 */
#include "form_codec.h"

namespace FormCodec {

static QString decodePart(QByteArray part)
{
    // Must precede the percent decoding, or a plus sent as %2B would become a blank.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

QList<QPair<QString, QString>> decode(const QByteArray &body)
{
    QList<QPair<QString, QString>> fields;
    for (const QByteArray &field : body.split('&')) {
        if (field.isEmpty())
            continue;
        const qsizetype eq = field.indexOf('=');
        if (eq < 0)
            fields.append({decodePart(field), QString()});
        else
            fields.append({decodePart(field.left(eq)), decodePart(field.mid(eq + 1))});
    }
    return fields;
}

bool value(const QList<QPair<QString, QString>> &fields, const QString &name, QString *out)
{
    for (const auto &[key, val] : fields) {
        if (key == name) {
            *out = val;
            return true;
        }
    }
    // The output is left untouched here, so a caller keeps its default.
    return false;
}

} // namespace FormCodec
