/*
 * Answers how long a server call of each kind may stay idle; after setForTests(Door, 50ms),
 * of(Door) gives 50 ms until restoreDefaults() brings back 10 s.
 */
#include "platform/call_timeouts.h"

#include <map>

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

std::map<CallKind, std::chrono::milliseconds> &valuesSetByTests()
{
    // No lock guards the map: change it only while no other thread asks.
    static std::map<CallKind, std::chrono::milliseconds> values;
    return values;
}

} // namespace

namespace CallTimeouts {

std::chrono::milliseconds of(CallKind kind)
{
    const auto &values = valuesSetByTests();
    const auto found = values.find(kind);
    return found != values.end() ? found->second : builtIn(kind);
}

void setForTests(CallKind kind, std::chrono::milliseconds value)
{
    valuesSetByTests()[kind] = value;
}

void restoreDefaults()
{
    valuesSetByTests().clear();
}

} // namespace CallTimeouts
