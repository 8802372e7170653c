#pragma once

#include <QDateTime>
#include <QtGlobal>

// The time the door reads: a steady count of milliseconds for windows and
// pauses, and the wall-clock time for what staff read ("vor 7 Minuten").
// One clock for the process; a test installs a TestClock and moves it by hand.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual qint64 steadyMs() const = 0;
    virtual QDateTime now() const = 0;

    // The system's clock, or the one a test installed.
    static Clock &current();
    // A clock that reads current() at every call: for objects that outlive
    // a test's installing its clock.
    static Clock &process();
    // Tests: `clock` is read from now on; nullptr restores the system's.
    static void install(Clock *clock);
};

class SystemClock final : public Clock
{
public:
    qint64 steadyMs() const override;
    QDateTime now() const override;
};

// A clock that moves only when told. Its wall-clock time starts at the
// moment it is made, so that texts read against the system's time ("vor 7
// Minuten") come out as the test moved it.
class TestClock final : public Clock
{
public:
    explicit TestClock(QDateTime start = QDateTime::currentDateTime());

    void advance(qint64 ms) { m_ms += ms; }
    void set(qint64 ms) { m_ms = ms; }
    qint64 steadyMs() const override { return m_ms; }
    QDateTime now() const override { return m_start.addMSecs(m_ms); }

private:
    QDateTime m_start;
    qint64 m_ms = 0;
};
