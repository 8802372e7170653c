#pragma once

#include <QMetaType>

// The three sounds of the check-in screen.
enum class ScanSound { CheckIn, CheckOut, Failure };
Q_DECLARE_METATYPE(ScanSound)

// Plays a short sound. The process has one output; tests put a recording
// double in its place.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    // Starts the sound and returns at once, without waiting for the device.
    virtual void play(ScanSound sound) = 0;

    // The output in use: the double set for tests, else the real one
    // (created at first use, and ended with the application object).
    static SoundOutput &instance();
    // Tests: nullptr restores the real output. The caller keeps ownership.
    static void setInstanceForTests(SoundOutput *output);
};
