// The check-in screen's sounds on the real path: read from the application's
// resources and started on the sound thread, on a PulseAudio null sink where
// the machine has no audio device; no file is written for them.

#include "null_audio_server.h"
#include "platform/effect_sound_output.h"
#include "platform/sound_output.h"
#include "test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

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

} // namespace

class TestSoundOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void soundsComeFromTheResources_data();
    void soundsComeFromTheResources();
    void playingWritesNoFileAndReturnsAtOnce();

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
    QTest::qWait(600);
    QCOMPARE(waveFilesInTemp() - before, QSet<QString>());
}

VANTORA_TEST_MAIN(TestSoundOutput)
#include "tst_sound_output.moc"
