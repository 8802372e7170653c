#pragma once

#include "logging.h"
#include "platform/sound_output.h"

#include <QTemporaryDir>

#include <map>
#include <memory>

class QSoundEffect;

// Plays the sounds with QSoundEffect. The WAV files are written once into a
// private temporary folder. Where the machine has no audio output it stays
// silent and says so once in the log.
class EffectSoundOutput : public SoundOutput
{
public:
    EffectSoundOutput();
    ~EffectSoundOutput() override;

    void play(ScanSound sound) override;

    // Whether the last play() reached an audio device.
    bool hasAudioDevice() const;
    // The effect of a sound, created at its first play(); nullptr before.
    QSoundEffect *effect(ScanSound sound) const;

private:
    QSoundEffect *effectFor(ScanSound sound);

    QTemporaryDir m_folder;
    std::map<ScanSound, std::unique_ptr<QSoundEffect>> m_effects;
    bool m_silenceLogged = false;
    ClassLog log;
};
