/*
 * Serves time through one swappable pointer, which the clock from process() looks up again at each
 * call.
 */
#include "platform/clock.h"

#include <QElapsedTimer>

namespace {
// Not owned: the clock must stay alive while installed.
Clock *installedClock = nullptr;
} // namespace

Clock &Clock::current()
{
    static SystemClock system;
    return installedClock ? *installedClock : system;
}

namespace {
// Must not be installed itself: current() would return it and its calls would recurse endlessly.
class CurrentClock final : public Clock
{
public:
    qint64 steadyMs() const override { return Clock::current().steadyMs(); }
    QDateTime now() const override { return Clock::current().now(); }
};
} // namespace

Clock &Clock::process()
{
    static CurrentClock clock;
    return clock;
}

void Clock::install(Clock *clock)
{
    installedClock = clock;
}

qint64 SystemClock::steadyMs() const
{
    static QElapsedTimer steady;
    // The first call starts the count, so readings begin near 0.
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

TestClock::TestClock(QDateTime start)
    : m_start(std::move(start))
{
}
