// The check-in screen's sounds on the real path: read from the application's
// resources and started on the sound thread, on a PulseAudio null sink where
// the machine has no audio device; no file is written for them. What the
// sink plays is recorded from its monitor, so that a sound counts only when
// it was heard, to its end.

#include "null_audio_server.h"
#include "platform/effect_sound_output.h"
#include "platform/sound_output.h"
#include "sink_recording.h"
#include "test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

namespace {

// Every WAV file in the temporary folders, a few levels deep.
QSet<QString> waveFilesInTemp()
{
    QSet<QString> found;
    for (const QString &root : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        QDirIterator it(root, {QStringLiteral("*.wav"), QStringLiteral("*.WAV")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.mid(root.size()).count(QLatin1Char('/')) <= 3)
                found.insert(path);
        }
    }
    return found;
}

QString resourcePathOf(ScanSound sound)
{
    return QLatin1Char(':') + EffectSoundOutput::sourceOf(sound).path();
}

QString nameOf(ScanSound sound)
{
    switch (sound) {
    case ScanSound::CheckIn:
        return QStringLiteral("check-in");
    case ScanSound::CheckOut:
        return QStringLiteral("check-out");
    case ScanSound::Failure:
        return QStringLiteral("failure");
    }
    return {};
}

// How long each sound is to be heard: its tones, from the first to the last
// (assets/sounds/render), less what the fades leave below the loudness a
// recording counts.
qint64 heardLengthOf(ScanSound sound)
{
    constexpr qint64 kFades = 30;
    return (sound == ScanSound::Failure ? 160 + 70 + 220 : 90 + 140) - kFades;
}

} // namespace

class TestSoundOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void soundsComeFromTheResources_data();
    void soundsComeFromTheResources();
    void playingWritesNoFileAndReturnsAtOnce();
    void everyResultOfAShiftIsHeard();

private:
    std::unique_ptr<NullAudioServer> m_audio;
};

void TestSoundOutput::initTestCase()
{
    // Before anything opens QtMultimedia, which finds its server once.
    m_audio = std::make_unique<NullAudioServer>();
    if (!m_audio->isRunning())
        qWarning("no null audio sink, the silent path is tested: %s", qPrintable(m_audio->problem()));
}

void TestSoundOutput::soundsComeFromTheResources_data()
{
    QTest::addColumn<ScanSound>("sound");
    QTest::addColumn<QString>("file");
    QTest::newRow("check-in") << ScanSound::CheckIn << QStringLiteral("check-in.wav");
    QTest::newRow("check-out") << ScanSound::CheckOut << QStringLiteral("check-out.wav");
    QTest::newRow("failure") << ScanSound::Failure << QStringLiteral("failure.wav");
}

void TestSoundOutput::soundsComeFromTheResources()
{
    QFETCH(ScanSound, sound);
    QFETCH(QString, file);
    EffectSoundOutput output; // makes the resources known
    const QUrl source = EffectSoundOutput::sourceOf(sound);
    QCOMPARE(source.scheme(), QStringLiteral("qrc"));
    QVERIFY(source.path().endsWith(QLatin1Char('/') + file));
    QFile wave(resourcePathOf(sound));
    QVERIFY(wave.open(QIODevice::ReadOnly));
    const QByteArray bytes = wave.readAll();
    // 16-bit PCM, mono, a few tenths of a second.
    QVERIFY(bytes.startsWith("RIFF"));
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(bytes.mid(20, 4), QByteArray("\x01\x00\x01\x00", 4));
    QCOMPARE(bytes.mid(34, 2), QByteArray("\x10\x00", 2));
    QVERIFY(bytes.size() > 44 + 4000);
    // It ends in at least 150 ms of silence: where the output is stopped
    // before the sound server has played all it holds, silence is cut, not
    // the tone.
    quint32 rate = 0;
    std::memcpy(&rate, bytes.constData() + 24, 4);
    const qsizetype tailBytes = qsizetype(rate) * 150 / 1000 * 2;
    QVERIFY(bytes.size() > 44 + tailBytes);
    const QByteArray tail = bytes.right(tailBytes);
    QCOMPARE(tail.count('\0'), tail.size());
}

void TestSoundOutput::playingWritesNoFileAndReturnsAtOnce()
{
    const QSet<QString> before = waveFilesInTemp();
    // The process's own output, as the check-in screen uses it.
    auto *output = dynamic_cast<EffectSoundOutput *>(&SoundOutput::instance());
    QVERIFY(output);
    QVERIFY(output->soundThread() != QThread::currentThread());
    QSignalSpy started(output, &EffectSoundOutput::started);

    // A busy door: every sound, some twice in a row.
    const QList<ScanSound> sounds = {ScanSound::CheckIn, ScanSound::CheckIn, ScanSound::CheckOut, ScanSound::Failure,
                                     ScanSound::CheckIn};
    for (ScanSound sound : sounds)
        output->play(sound);
    // play() only handed them over: nothing has been started yet.
    QCOMPARE(started.size(), 0);
    QTRY_COMPARE(started.size(), int(sounds.size()));
    for (int i = 0; i < started.size(); ++i) {
        QCOMPARE(started.at(i).at(0).value<ScanSound>(), sounds.at(i));
        QCOMPARE(started.at(i).at(1).toBool(), m_audio->isRunning());
    }
    // Let them sound to their end.
    QTest::qWait(900);
    QCOMPARE(waveFilesInTemp() - before, QSet<QString>());
}

void TestSoundOutput::everyResultOfAShiftIsHeard()
{
    SinkRecording recording(*m_audio);
    if (!recording.isRecording())
        QSKIP(qPrintable(recording.problem()));
    auto *output = dynamic_cast<EffectSoundOutput *>(&SoundOutput::instance());
    QVERIFY(output);
    // What earlier cases played has died away.
    QVERIFY(recording.waitForQuiet(5000));
    const std::size_t before = recording.sounds().size();

    // Half an hour at a door, one result every 12 s: 150 results, most of
    // them check-ins, each sound many times over. Whatever an effect keeps
    // from one play to the next (Qt 6.4's stream buffer shrank with every
    // play) builds up with the number of plays, not with the hours, so the
    // results follow each other as soon as the last one has been heard,
    // spaced a little apart.
    constexpr int kResults = 150;
    const std::array<ScanSound, 10> pattern = {
        ScanSound::CheckIn, ScanSound::CheckIn, ScanSound::CheckOut, ScanSound::CheckIn, ScanSound::Failure,
        ScanSound::CheckIn, ScanSound::CheckIn, ScanSound::CheckOut, ScanSound::CheckIn, ScanSound::Failure};
    std::map<ScanSound, int> plays;
    QStringList silent;
    QStringList cutShort;
    for (int result = 0; result < kResults; ++result) {
        const ScanSound sound = pattern[size_t(result) % pattern.size()];
        const int play = ++plays[sound];
        const qint64 playedAt = recording.positionMs();
        output->play(sound);
        const std::optional<SinkRecording::Sound> heard = recording.waitForSound(playedAt, 1500);
        const QString which = QStringLiteral("%1 play %2 (result %3)").arg(nameOf(sound)).arg(play).arg(result + 1);
        if (!heard) {
            silent << which;
            // Gone quiet for good: the rest of the shift would only say so
            // again.
            if (silent.size() >= 12)
                break;
            continue;
        }
        if (heard->lengthMs < heardLengthOf(sound))
            cutShort << which + QStringLiteral(": %1 ms").arg(heard->lengthMs);
        // A pause of 0, 100 or 200 ms before the next result.
        QTest::qWait(100 * (result % 3));
    }
    QVERIFY2(
        silent.isEmpty(),
        qPrintable(QStringLiteral("%1 results not heard: ").arg(silent.size()) + silent.join(QStringLiteral(", "))));
    QVERIFY2(cutShort.isEmpty(), qPrintable(QStringLiteral("cut short: ") + cutShort.join(QStringLiteral(", "))));
    QVERIFY(plays[ScanSound::CheckIn] > 8 && plays[ScanSound::CheckOut] > 8 && plays[ScanSound::Failure] > 8);
    // Nothing played that was not asked for.
    QCOMPARE(int(recording.sounds().size() - before), kResults);
}

VANTORA_TEST_MAIN(TestSoundOutput)
#include "tst_sound_output.moc"
