#include "platform/call_timeouts.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

using namespace std::chrono_literals;

std::chrono::milliseconds builtIn(CallKind kind)
{
    switch (kind) {
    case CallKind::Door:
        return 10s;
    case CallKind::Other:
        break;
    case CallKind::Document:
        // The server may render a document before the first byte goes out.
        return 60s;
    }
    // Other arrives here through its break, as does a value outside the enum.
    return 30s;
}

// Milliseconds, 0 for the built-in value. Atomic: the calls made off the UI
// thread read them while a test on the UI thread sets them.
std::array<std::atomic<std::int64_t>, 3> &valuesSetByTests()
{
    static std::array<std::atomic<std::int64_t>, 3> values {};
    return values;
}

std::atomic<std::int64_t> &valueSetByTests(CallKind kind)
{
    return valuesSetByTests().at(static_cast<std::size_t>(kind));
}

} // namespace

namespace CallTimeouts {

std::chrono::milliseconds of(CallKind kind)
{
    const std::int64_t set = valueSetByTests(kind).load(std::memory_order_relaxed);
    return set > 0 ? std::chrono::milliseconds(set) : builtIn(kind);
}

void setForTests(CallKind kind, std::chrono::milliseconds value)
{
    valueSetByTests(kind).store(value.count(), std::memory_order_relaxed);
}

void restoreDefaults()
{
    for (std::atomic<std::int64_t> &value : valuesSetByTests())
        value.store(0, std::memory_order_relaxed);
}

} // namespace CallTimeouts
