#include "services/retry_pause.h"

#include <algorithm>

std::chrono::milliseconds RetryPause::after(int failedRuns, const QByteArray &retryAfter)
{
    // Five doublings of 2 s already pass the longest pause.
    const int doublings = std::clamp(failedRuns - 1, 0, 5);
    std::chrono::seconds pause = std::min(kFirst * (1 << doublings), kLongest);
    if (const std::optional<std::chrono::seconds> asked = askedFor(retryAfter))
        pause = std::max(pause, *asked);
    return pause;
}

std::optional<std::chrono::seconds> RetryPause::askedFor(const QByteArray &retryAfter)
{
    const QByteArray value = retryAfter.trimmed();
    if (value.isEmpty() || !std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const qulonglong seconds = value.toULongLong(&ok);
    // More digits than a number holds: as far out as a header can ask.
    if (!ok)
        return kLongestAsked;
    return std::chrono::seconds(std::min<qulonglong>(seconds, qulonglong(kLongestAsked.count())));
}
