/*
 * Scans the headers in order, so the first of several duplicates wins.
 */
#include "recorded_request.h"

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}
