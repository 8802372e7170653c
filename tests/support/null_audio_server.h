#pragma once

#include <QProcess>
#include <QTemporaryDir>

// A private PulseAudio server whose only output is a null sink: the real
// sound path (QtMultimedia's PulseAudio client, a stream that takes the
// samples) on a machine without an audio device. Start it before anything
// in the process touches QtMultimedia, which connects to a server once.
// Points PULSE_SERVER of this process at it; stops it when it goes.
class NullAudioServer
{
public:
    NullAudioServer();
    ~NullAudioServer();
    NullAudioServer(const NullAudioServer &) = delete;
    NullAudioServer &operator=(const NullAudioServer &) = delete;

    // False where the pulseaudio program is missing or did not come up.
    bool isRunning() const { return m_running; }
    // What went wrong, for a skip message.
    QString problem() const { return m_problem; }
    // The source that carries what the sink plays (see SinkRecording).
    static QString monitorSource() { return QStringLiteral("null_output.monitor"); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    bool m_running = false;
    QString m_problem;
};
