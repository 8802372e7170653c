#include "platform/effect_sound_output.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

#include <map>
#include <memory>

// Lives on the sound thread: creates the effects there and starts them.
class ScanSoundPlayer : public QObject
{
    Q_OBJECT
public:
    void play(ScanSound sound)
    {
        const bool audible = !QMediaDevices::defaultAudioOutput().isNull();
        // Without a device QSoundEffect would only complain on the console.
        if (audible)
            effectFor(sound).play();
        Q_EMIT started(sound, audible);
    }

Q_SIGNALS:
    void started(ScanSound sound, bool audible);

private:
    QSoundEffect &effectFor(ScanSound sound)
    {
        auto found = m_effects.find(sound);
        if (found == m_effects.end()) {
            // Loaded from the resources by QSoundEffect itself; a play()
            // before the sample is ready starts once it is.
            auto effect = std::make_unique<QSoundEffect>();
            effect->setSource(EffectSoundOutput::sourceOf(sound));
            effect->setVolume(0.8f);
            found = m_effects.emplace(sound, std::move(effect)).first;
        }
        return *found->second;
    }

    std::map<ScanSound, std::unique_ptr<QSoundEffect>> m_effects;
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
