#pragma once

#include "logging.h"
#include "platform/sound_output.h"

#include <QObject>
#include <QThread>
#include <QUrl>

class ScanSoundPlayer;

// Plays the sounds with QSoundEffect from the application's resources (no
// file is written anywhere). The effects live on a thread of their own:
// opening an audio stream waits for the sound server, and the UI thread
// must never wait for it. play() only hands the sound over. Where the
// machine has no audio output it stays silent and says so once in the log.
class EffectSoundOutput : public QObject, public SoundOutput
{
    Q_OBJECT
public:
    explicit EffectSoundOutput(QObject *parent = nullptr);
    ~EffectSoundOutput() override;

    void play(ScanSound sound) override;

    // The thread the sounds are started on.
    const QThread *soundThread() const { return &m_thread; }

    // Where a sound lies in the resources ("qrc:/sounds/check-in.wav").
    static QUrl sourceOf(ScanSound sound);

Q_SIGNALS:
    // The sound thread has handled a play(): `audible` when an output device
    // took the sound, false on a machine without one.
    void started(ScanSound sound, bool audible);

private:
    QThread m_thread;
    ScanSoundPlayer *m_player;
    bool m_silenceLogged = false;
    ClassLog log;
};
