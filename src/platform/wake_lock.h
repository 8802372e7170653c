#pragma once

#include <functional>

// Keeps the display awake while at least one holder has switched its lock
// on. The desktop's org.freedesktop.ScreenSaver service is asked to inhibit
// the screen saver when the first holder switches on and released when the
// last one switches off, so that a screen opening while another one closes
// never leaves a gap. Where the service does not exist, one log line says so
// and nothing else happens.
class WakeLock
{
public:
    WakeLock() = default;
    ~WakeLock();
    WakeLock(const WakeLock &) = delete;
    WakeLock &operator=(const WakeLock &) = delete;

    // Both may be called any number of times; only a change counts.
    void enable();
    void disable();
    bool isEnabled() const { return m_enabled; }

    // Whether the process currently holds an inhibit cookie of the service.
    static bool isInhibiting();

    // Tests: the recorder receives every switch of the process-wide lock
    // (true: inhibit, false: release) instead of the D-Bus calls. An empty
    // recorder restores the real calls.
    using Recorder = std::function<void(bool inhibit)>;
    static void setRecorderForTests(Recorder recorder);

private:
    bool m_enabled = false;
};
