#pragma once

#include "platform/sound_output.h"

#include <QList>

// Stands in for the audio output: records every sound asked for and puts
// itself in place of the real output while it lives.
class RecordingSoundOutput : public SoundOutput
{
public:
    RecordingSoundOutput() { SoundOutput::setInstanceForTests(this); }
    ~RecordingSoundOutput() override { SoundOutput::setInstanceForTests(nullptr); }

    void play(ScanSound sound) override { played << sound; }

    QList<ScanSound> played;
};
