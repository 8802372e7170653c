#pragma once

#include <QtGlobal>

// Numbers the requests of one kind that a screen starts, so that only the
// answer of the latest one is applied: an older answer that ends late,
// after a newer request has started, is dropped.
class LatestRequest
{
public:
    using Number = quint64;

    // A new request, which from now on is the latest.
    Number start() { return ++m_latest; }
    bool isLatest(Number request) const { return request == m_latest; }
    // The number that the next start() hands out.
    Number next() const { return m_latest + 1; }

private:
    Number m_latest = 0;
};
