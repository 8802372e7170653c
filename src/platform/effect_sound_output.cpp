#include "platform/effect_sound_output.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {
QString fileNameOf(ScanSound sound)
{
    switch (sound) {
    case ScanSound::CheckIn:
        return QStringLiteral("check-in.wav");
    case ScanSound::CheckOut:
        return QStringLiteral("check-out.wav");
    case ScanSound::Failure:
        return QStringLiteral("failure.wav");
    }
    return {};
}
} // namespace

EffectSoundOutput::EffectSoundOutput()
{
    log.init(QStringLiteral("EffectSoundOutput"), QStringLiteral("initLog(): Ready to Log!"));
}

EffectSoundOutput::~EffectSoundOutput() = default;

bool EffectSoundOutput::hasAudioDevice() const
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

QSoundEffect *EffectSoundOutput::effect(ScanSound sound) const
{
    const auto found = m_effects.find(sound);
    return found == m_effects.end() ? nullptr : found->second.get();
}

QSoundEffect *EffectSoundOutput::effectFor(ScanSound sound)
{
    if (QSoundEffect *existing = effect(sound))
        return existing;
    const QString path = m_folder.filePath(fileNameOf(sound));
    QFile file(path);
    if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(waveFile(sound)) < 0) {
        log.info(QStringLiteral("play(): cannot write the sound file ") + path);
        return nullptr;
    }
    file.close();
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(path));
    effect->setVolume(0.8f);
    return m_effects.emplace(sound, std::move(effect)).first->second.get();
}

void EffectSoundOutput::play(ScanSound sound)
{
    // Without a device QSoundEffect would only complain on the console for
    // every outcome: one line in the log is enough.
    if (!hasAudioDevice()) {
        if (!m_silenceLogged) {
            log.info(QStringLiteral("play(): no audio output on this machine, the scanner stays silent"));
            m_silenceLogged = true;
        }
        return;
    }
    if (QSoundEffect *effect = effectFor(sound))
        effect->play();
}
