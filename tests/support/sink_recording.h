#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

#include <optional>
#include <vector>

class NullAudioServer;

// What a person next to the speaker hears: the null sink's monitor recorded
// (parec) while it runs, cut into sounds, each a stretch of sound energy
// between silences. Times are milliseconds of recording, so they count
// from when the recording started and advance with the sink's own clock.
class SinkRecording : public QObject
{
    Q_OBJECT
public:
    struct Sound
    {
        qint64 startMs = 0;
        // From the first to the last loud moment.
        qint64 lengthMs = 0;
    };

    // A silence this long ends a sound; shorter gaps belong to it (the
    // failure sound's two buzzes are one sound).
    static constexpr int kEndingSilenceMs = 100;

    explicit SinkRecording(const NullAudioServer &server);
    ~SinkRecording() override;

    bool isRecording() const { return m_recording; }
    // Why there is no recording, for a skip message.
    QString problem() const { return m_problem; }

    // How much has been recorded so far. A sound started now shows up at
    // this point of the recording or later.
    qint64 positionMs() const;
    // The first sound that begins at `fromMs` or later and has ended,
    // waited for up to `timeoutMs` (the event loop runs meanwhile).
    std::optional<Sound> waitForSound(qint64 fromMs, int timeoutMs);
    // Waits up to `timeoutMs` until no sound is playing.
    bool waitForQuiet(int timeoutMs);
    // Every sound heard so far that has ended.
    const std::vector<Sound> &sounds() const { return m_sounds; }

private:
    // Runs the event loop and reads what has come in, for a short while.
    void readOn();
    void readSamples();
    void takeBlock(double rms);

    QProcess m_recorder;
    bool m_recording = false;
    QString m_problem;
    QByteArray m_pending;
    // Samples and blocks of the recording read so far.
    qint64 m_samples = 0;
    qint64 m_blocks = 0;
    // The sound being heard: its first and last loud blocks.
    std::optional<qint64> m_soundStart;
    qint64 m_lastLoud = 0;
    std::vector<Sound> m_sounds;
};
