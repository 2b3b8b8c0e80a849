#include "Platform/Sound/SoundOutputQt.h"
#include "UI/HUD/HUDSoundVoice.h"
#include "UI/HUD/HUDSounds.h"
#include "support/SoundTestMain.h"

#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <cstdlib>

namespace {

// Records what the test session's speaker sink plays, as 16-bit mono samples.
class SpeakerRecording
{
public:
    SpeakerRecording()
    {
        m_parec.start(QStringLiteral("parec"),
            {QStringLiteral("--device=speaker.monitor"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                QStringLiteral("--latency-msec=20")});
    }
    ~SpeakerRecording()
    {
        m_parec.kill();
        m_parec.waitForFinished(5000);
    }

    bool started() { return m_parec.waitForStarted(10000); }
    // Reads what arrived; returns the loudest sample since the last `clear`.
    int peak()
    {
        m_data += m_parec.readAllStandardOutput();
        int loudest = 0;
        for (qsizetype i = 0; i + 1 < m_data.size(); i += 2)
            loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(m_data.constData() + i))));
        return loudest;
    }
    qsizetype bytes()
    {
        m_data += m_parec.readAllStandardOutput();
        return m_data.size();
    }
    void clear()
    {
        m_parec.readAllStandardOutput();
        m_data.clear();
    }

private:
    QProcess m_parec;
    QByteArray m_data;
};

} // namespace

class TestSoundOutputQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rewardSoundIsHeardOnTheSpeaker();
    void refusesWhatIsNoMonoPcmFile();
};

void TestSoundOutputQt::rewardSoundIsHeardOnTheSpeaker()
{
    SoundOutputQt output;
    QVERIFY(output.isAvailable());
    HUDSounds sounds(output);
    sounds.preload(HUDSoundEffect::lift);

    SpeakerRecording speaker;
    QVERIFY(speaker.started());
    // The monitor delivers silence once the stream runs.
    QTRY_VERIFY_WITH_TIMEOUT(speaker.bytes() > 44100 / 5, 10000);
    QVERIFY2(speaker.peak() < 50, qPrintable(QString::number(speaker.peak())));
    speaker.clear();

    sounds.play(HUDSoundEffect::lift, 0.7);
    // The synthesized peak is 0.8 of full scale (26213); the sink applies volume 0.7 on the
    // sound server's curve, which leaves about a third of it (8171 measured).
    QTRY_VERIFY_WITH_TIMEOUT(speaker.peak() > 4000, 10000);
    QVERIFY(speaker.peak() <= 26213);
    qInfo("speaker peak %d of 32767", speaker.peak());
    output.stop();
}

void TestSoundOutputQt::refusesWhatIsNoMonoPcmFile()
{
    SoundOutputQt output;
    QVERIFY(!output.play(QByteArray("RIFF not a wave file at all, not at all, really not"), 1));
    QVERIFY(!output.play(QByteArray(), 1));
    QByteArray stereo = *ToneSynth::render(HUDSoundVoice::notes(HUDSoundEffect::pop));
    stereo[22] = 2;
    QVERIFY(!output.play(stereo, 1));
}

MIRVANE_SOUND_TEST_MAIN(TestSoundOutputQt)
#include "TestSoundOutputQt.moc"
