#include "platform/sound_output.h"

#include "platform/effect_sound_output.h"

#include <QtEndian>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kSampleRate = 22050;

SoundOutput *&testInstance()
{
    static SoundOutput *output = nullptr;
    return output;
}

// One tone: a frequency for a duration, with a short fade in and out so that
// it starts and ends without a click.
struct Tone
{
    double frequency;
    int milliseconds;
    // 0: pure sine; higher values add odd harmonics for a harder, buzzing sound.
    int harmonics = 0;
};

void appendTone(std::vector<qint16> &samples, const Tone &tone)
{
    const int count = kSampleRate * tone.milliseconds / 1000;
    const int fade = kSampleRate * 8 / 1000;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kSampleRate;
        double value = std::sin(2.0 * std::numbers::pi * tone.frequency * t);
        for (int h = 1; h <= tone.harmonics; ++h) {
            const int n = 2 * h + 1;
            value += std::sin(2.0 * std::numbers::pi * tone.frequency * n * t) / n;
        }
        if (tone.harmonics > 0)
            value *= 0.7;
        const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        samples.push_back(qint16(std::lround(value * envelope * 0.6 * 32767.0)));
    }
}

void appendSilence(std::vector<qint16> &samples, int milliseconds)
{
    samples.insert(samples.end(), size_t(kSampleRate * milliseconds / 1000), qint16(0));
}

std::vector<qint16> samplesOf(ScanSound sound)
{
    std::vector<qint16> samples;
    switch (sound) {
    case ScanSound::CheckIn: // rising and bright
        appendTone(samples, {880.0, 90});
        appendTone(samples, {1318.5, 140});
        break;
    case ScanSound::CheckOut: // falling
        appendTone(samples, {1174.7, 90});
        appendTone(samples, {784.0, 140});
        break;
    case ScanSound::Failure: // two low buzzes
        appendTone(samples, {233.1, 160, 3});
        appendSilence(samples, 70);
        appendTone(samples, {233.1, 220, 3});
        break;
    }
    return samples;
}

void appendLittleEndian32(QByteArray &bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void appendLittleEndian16(QByteArray &bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}

} // namespace

SoundOutput &SoundOutput::instance()
{
    if (testInstance())
        return *testInstance();
    // Lives for the whole process, like the other platform services.
    static auto *output = new EffectSoundOutput;
    return *output;
}

void SoundOutput::setInstanceForTests(SoundOutput *output)
{
    testInstance() = output;
}

QByteArray SoundOutput::waveFile(ScanSound sound)
{
    const std::vector<qint16> samples = samplesOf(sound);
    const quint32 dataSize = quint32(samples.size() * sizeof(qint16));
    QByteArray bytes;
    bytes.reserve(int(44 + dataSize));
    bytes.append("RIFF");
    appendLittleEndian32(bytes, 36 + dataSize);
    bytes.append("WAVEfmt ");
    appendLittleEndian32(bytes, 16); // size of the format chunk
    appendLittleEndian16(bytes, 1); // PCM
    appendLittleEndian16(bytes, 1); // mono
    appendLittleEndian32(bytes, kSampleRate);
    appendLittleEndian32(bytes, kSampleRate * 2); // bytes per second
    appendLittleEndian16(bytes, 2); // bytes per frame
    appendLittleEndian16(bytes, 16); // bits per sample
    bytes.append("data");
    appendLittleEndian32(bytes, dataSize);
    for (qint16 sample : samples)
        appendLittleEndian16(bytes, quint16(sample));
    return bytes;
}
