// The sound output over a long shift: plays the three scan sounds in turn
// through the real output to a PulseAudio null sink, each heard to its end
// before the next, as at a door where every guest gets one sound. Prints the
// resident memory after the first sounds and at the end; what a shift keeps
// per sound is the difference over the sounds between.

#include "null_audio_server.h"
#include "platform/effect_sound_output.h"
#include "sink_recording.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <malloc.h>
#include <optional>

namespace {

constexpr int kFirstMark = 50;
constexpr int kSounds = 350;

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_ARENA_MAX, 1);
    // Before QtMultimedia is touched: it looks for its sound server once.
    const NullAudioServer audio;
    QCoreApplication app(argc, argv);
    if (!audio.isRunning()) {
        std::printf("bench_sound_memory: skipped, %s\n", qPrintable(audio.problem()));
        return 0;
    }
    SinkRecording recording(audio);
    if (!recording.isRecording()) {
        std::printf("bench_sound_memory: skipped, %s\n", qPrintable(recording.problem()));
        return 0;
    }
    EffectSoundOutput output;
    const ScanSound sounds[] = {ScanSound::CheckIn, ScanSound::CheckOut, ScanSound::Failure};
    int heard = 0;
    double residentAtMark = 0;
    for (int played = 0; played < kSounds; ++played) {
        const qint64 from = recording.positionMs();
        output.play(sounds[played % 3]);
        if (recording.waitForSound(from, 1500))
            ++heard;
        if (played + 1 == kFirstMark)
            residentAtMark = residentMegabytes();
    }
    recording.waitForQuiet(1000);
    const double residentAtEnd = residentMegabytes();
    std::printf("bench_sound_memory: %d sounds played, %d heard\n", kSounds, heard);
    std::printf("  resident memory after %d sounds: %.1f MB, after %d: %.1f MB (%.1f kB per sound)\n", kFirstMark,
                residentAtMark, kSounds, residentAtEnd,
                (residentAtEnd - residentAtMark) * 1024.0 / (kSounds - kFirstMark));
    return 0;
}
