#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

// How long a sender waits before it tries again after a call that got no
// verdict (no connection, a 5xx, 408, 429, a page that is not the
// service's, ...): 2 s after the first failed run, twice as long after each
// further one, at most 60 s. An answer's Retry-After (whole seconds) is
// honoured: the pause is never shorter than what the server asked for.
class RetryPause
{
public:
    static constexpr std::chrono::seconds kFirst {2};
    static constexpr std::chrono::seconds kLongest {60};
    // A Retry-After beyond this counts as this: a wrong header must not park
    // the queue for the rest of the shift.
    static constexpr std::chrono::seconds kLongestAsked {60 * 60};

    // `failedRuns`: runs that failed one after another, the last one
    // included (1 after the first failure). `retryAfter`: the answer's
    // Retry-After header as sent, "" without one.
    static std::chrono::milliseconds after(int failedRuns, const QByteArray &retryAfter = {});

    // The delay a Retry-After header asks for (at most kLongestAsked): a
    // number of seconds, digits only. An HTTP date or anything else asks for
    // nothing here.
    static std::optional<std::chrono::seconds> askedFor(const QByteArray &retryAfter);
};
