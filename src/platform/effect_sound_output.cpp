#include "platform/effect_sound_output.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

#include <map>

// Lives on the sound thread: creates the effects there and starts them.
//
// Each effect plays once. Qt 6.4's PulseAudio output asks each new stream of
// an effect for the buffer length its previous stream was granted, which
// shrinks with every play, until no chunk fits and the effect is silent for
// the rest of the run (the fifth play, and every one from the eighth on).
// So an effect goes when it has played, and the next one for that sound is
// made at once from the sample Qt's cache still holds, ready for the next
// result.
class ScanSoundPlayer : public QObject
{
    Q_OBJECT
public:
    void play(ScanSound sound)
    {
        const bool audible = !QMediaDevices::defaultAudioOutput().isNull();
        // Without a device QSoundEffect would only complain on the console.
        if (audible) {
            QSoundEffect *effect = takeReady(sound);
            // A play() before the sample is ready starts once it is.
            effect->play();
            prepare(sound);
        }
        Q_EMIT started(sound, audible);
    }

Q_SIGNALS:
    void started(ScanSound sound, bool audible);

private:
    QSoundEffect *takeReady(ScanSound sound)
    {
        auto found = m_ready.find(sound);
        if (found == m_ready.end())
            return makeEffect(sound);
        QSoundEffect *effect = found->second;
        m_ready.erase(found);
        return effect;
    }

    void prepare(ScanSound sound) { m_ready.emplace(sound, makeEffect(sound)); }

    QSoundEffect *makeEffect(ScanSound sound)
    {
        auto *effect = new QSoundEffect(this);
        effect->setSource(EffectSoundOutput::sourceOf(sound));
        effect->setVolume(0.8f);
        // Played to its end (or failed to load): gone.
        connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying())
                effect->deleteLater();
        });
        connect(effect, &QSoundEffect::statusChanged, effect, [this, effect, sound] {
            if (effect->status() != QSoundEffect::Error)
                return;
            if (auto ready = m_ready.find(sound); ready != m_ready.end() && ready->second == effect)
                m_ready.erase(ready);
            effect->deleteLater();
        });
        return effect;
    }

    // Per sound, the effect that plays next, its sample loaded.
    std::map<ScanSound, QSoundEffect *> m_ready;
};

EffectSoundOutput::EffectSoundOutput(QObject *parent)
    : QObject(parent)
    , m_player(new ScanSoundPlayer)
{
    log.init(QStringLiteral("EffectSoundOutput"), QStringLiteral("initLog(): Ready to Log!"));
    // The sounds are compiled into the library that holds this class.
    Q_INIT_RESOURCE(scan_sounds);
    m_thread.setObjectName(QStringLiteral("sound"));
    m_player->moveToThread(&m_thread);
    // The effects go on the sound thread, as its last act.
    connect(&m_thread, &QThread::finished, m_player, &QObject::deleteLater);
    connect(m_player, &ScanSoundPlayer::started, this, [this](ScanSound sound, bool audible) {
        if (!audible && !m_silenceLogged) {
            log.info(QStringLiteral("play(): no audio output on this machine, the scanner stays silent"));
            m_silenceLogged = true;
        }
        Q_EMIT started(sound, audible);
    });
    m_thread.start();
}

EffectSoundOutput::~EffectSoundOutput()
{
    m_thread.quit();
    m_thread.wait();
}

void EffectSoundOutput::play(ScanSound sound)
{
    QMetaObject::invokeMethod(
        m_player, [player = m_player, sound] { player->play(sound); }, Qt::QueuedConnection);
}

QUrl EffectSoundOutput::sourceOf(ScanSound sound)
{
    switch (sound) {
    case ScanSound::CheckIn:
        return QUrl(QStringLiteral("qrc:/sounds/check-in.wav"));
    case ScanSound::CheckOut:
        return QUrl(QStringLiteral("qrc:/sounds/check-out.wav"));
    case ScanSound::Failure:
        return QUrl(QStringLiteral("qrc:/sounds/failure.wav"));
    }
    return {};
}

#include "effect_sound_output.moc"
