#include "sink_recording.h"

#include "null_audio_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kRate = 16000;
constexpr int kBlockMs = 10;
constexpr int kBlockSamples = kRate * kBlockMs / 1000;
// Loud: about -30 dB of full scale. The sounds play at well over -10 dB;
// the null sink's silence is exact zeros.
constexpr double kLoudRms = 1000.0;
} // namespace

SinkRecording::SinkRecording(const NullAudioServer &server)
{
    if (!server.isRunning()) {
        m_problem = QStringLiteral("no null sink: ") + server.problem();
        return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("parec"));
    if (program.isEmpty()) {
        m_problem = QStringLiteral("no parec program (pulseaudio-utils; scripts/install-deps installs it)");
        return;
    }
    // PULSE_SERVER of this process names the private server.
    m_recorder.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_recorder, &QProcess::readyReadStandardOutput, this, &SinkRecording::readSamples);
    m_recorder.start(program,
                     {QStringLiteral("--device=") + NullAudioServer::monitorSource(), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
                      QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    if (!m_recorder.waitForStarted(5000)) {
        m_problem = QStringLiteral("parec did not start: ") + m_recorder.errorString();
        return;
    }
    // Recording once the first samples arrive.
    const QDeadlineTimer deadline(10000);
    while (m_samples == 0 && m_recorder.state() == QProcess::Running && !deadline.hasExpired()) {
        m_recorder.waitForReadyRead(50);
        readSamples();
    }
    m_recording = m_samples > 0;
    if (!m_recording)
        m_problem = QStringLiteral("parec recorded nothing from ") + NullAudioServer::monitorSource();
}

SinkRecording::~SinkRecording()
{
    if (m_recorder.state() == QProcess::NotRunning)
        return;
    m_recorder.disconnect(this);
    m_recorder.terminate();
    if (!m_recorder.waitForFinished(3000)) {
        m_recorder.kill();
        m_recorder.waitForFinished(3000);
    }
}

qint64 SinkRecording::positionMs() const
{
    return m_samples * 1000 / kRate;
}

void SinkRecording::readSamples()
{
    m_pending += m_recorder.readAllStandardOutput();
    constexpr qsizetype blockBytes = kBlockSamples * 2;
    qsizetype offset = 0;
    for (; offset + blockBytes <= m_pending.size(); offset += blockBytes) {
        double sum = 0;
        for (int i = 0; i < kBlockSamples; ++i) {
            qint16 sample = 0;
            std::memcpy(&sample, m_pending.constData() + offset + 2 * i, 2);
            sum += double(sample) * double(sample);
        }
        m_samples += kBlockSamples;
        takeBlock(std::sqrt(sum / kBlockSamples));
    }
    m_pending.remove(0, offset);
}

void SinkRecording::takeBlock(double rms)
{
    const qint64 block = m_blocks++;
    if (rms >= kLoudRms) {
        if (!m_soundStart)
            m_soundStart = block;
        m_lastLoud = block;
        return;
    }
    if (m_soundStart && (block - m_lastLoud) * kBlockMs >= kEndingSilenceMs) {
        m_sounds.push_back({*m_soundStart * kBlockMs, (m_lastLoud + 1 - *m_soundStart) * kBlockMs});
        m_soundStart.reset();
    }
}

std::optional<SinkRecording::Sound> SinkRecording::waitForSound(qint64 fromMs, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // In the order they began.
        const auto found = std::lower_bound(m_sounds.cbegin(), m_sounds.cend(), fromMs,
                                            [](const Sound &sound, qint64 from) { return sound.startMs < from; });
        if (found != m_sounds.cend())
            return *found;
        if (deadline.hasExpired() || m_recorder.state() != QProcess::Running)
            return std::nullopt;
        readOn();
    }
}

bool SinkRecording::waitForQuiet(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readOn();
        if (!m_soundStart && (m_blocks - m_lastLoud) * kBlockMs >= kEndingSilenceMs)
            return true;
        if (deadline.hasExpired() || m_recorder.state() != QProcess::Running)
            return false;
    }
}

void SinkRecording::readOn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (m_recorder.waitForReadyRead(10))
        readSamples();
}
