/*
 * Checks that EvalAudio writes 16 kHz mono WAV files byte for byte as expected and reads several
 * audio formats back as 16 kHz mono floats. Recordings are made with libsndfile, apart from one
 * AAC fixture, in a temporary folder that lives as long as the test object. As resampled audio
 * cannot be compared sample by sample, those tests check its length and its RMS level. The last
 * tests separate a file that cannot be opened from one that opens but holds no frames.
 */
#include "Eval/EvalAudio.h"
#include "support/TestFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

#include <sndfile.h>

namespace {

// Interleaved frames of a 440 Hz tone at 0.5 on the first channel, the others silent.
std::vector<float> tone(int rate, int channels, int frames)
{
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(0.5f * float(std::sin(2.0 * std::numbers::pi * 440.0 * i / rate)));
        for (int channel = 1; channel < channels; ++channel)
            samples.push_back(0.0f);
    }
    return samples;
}

// The format joins a container and a sample encoding. Samples are interleaved, so their number
// must be a multiple of the channel count.
void writeFile(const QString& path, int format, int rate, int channels, const std::vector<float>& samples)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // A null file ends this helper here, before it can reach the write call.
    QVERIFY2(file, sf_strerror(nullptr));
    // libsndfile counts frames here, one sample per channel: 88200 stereo samples are 44100
    // frames.
    sf_writef_float(file, samples.data(), sf_count_t(samples.size() / std::size_t(channels)));
    sf_close(file);
}

double rms(const std::vector<float>& samples)
{
    double sum = 0;
    for (const float sample : samples)
        sum += double(sample) * sample;
    // Empty audio counts as silence, which avoids dividing by zero.
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

quint32 le32(const QByteArray& bytes, int offset)
{
    // The casts to quint8 matter because char may be signed: a byte 0x80 would otherwise fill the
    // upper bits with ones. The bytes 80 3E 00 00 give 0x3E80, which is 16000.
    return quint32(quint8(bytes[offset])) | quint32(quint8(bytes[offset + 1])) << 8
        | quint32(quint8(bytes[offset + 2])) << 16 | quint32(quint8(bytes[offset + 3])) << 24;
}

quint16 le16(const QByteArray& bytes, int offset)
{
    return quint16(quint8(bytes[offset]) | quint8(bytes[offset + 1]) << 8);
}

} // namespace

class TestEvalAudio : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void writtenCaseIsPcm16MonoWavAndReadsBack()
    {
        // The first five samples are within full scale, the last three beyond it; the offsets and
        // loops below rely on this order.
        const std::vector<float> written {0.0f, 0.25f, -0.25f, 0.999f, -0.999f, 1.5f, -1.5f, 3.0f};
        const QString file = path(QStringLiteral("case.wav"));
        EvalAudio::writeWav16k(written, file);

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // The header takes 44 bytes and each sample 2, so eight samples make 60 bytes.
        QCOMPARE(bytes.size(), 44 + 2 * int(written.size()));
        QCOMPARE(bytes.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own 8-byte chunk header: 52 for this file.
        QCOMPARE(le32(bytes, 4), quint32(bytes.size() - 8));
        QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(le32(bytes, 16), 16u);
        QCOMPARE(le16(bytes, 20), quint16(1));
        QCOMPARE(le16(bytes, 22), quint16(1));
        QCOMPARE(le32(bytes, 24), 16000u);
        // Bytes per second follow from 16000 samples of 2 bytes; the next field is the 2 bytes of
        // one frame.
        QCOMPARE(le32(bytes, 28), 32000u);
        QCOMPARE(le16(bytes, 32), quint16(2));
        QCOMPARE(le16(bytes, 34), quint16(16));
        QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
        QCOMPARE(le32(bytes, 40), quint32(2 * written.size()));
        // Beyond full scale: the extremes, never wrapped round to the other sign.
        QCOMPARE(qint16(le16(bytes, 44 + 2 * 5)), qint16(32767));
        // The 16-bit range is uneven, so the negative limit lies one step further out than the
        // positive one.
        QCOMPARE(qint16(le16(bytes, 44 + 2 * 6)), qint16(-32768));
        QCOMPARE(qint16(le16(bytes, 44 + 2 * 7)), qint16(32767));

        const std::vector<float> read = EvalAudio::read16kMono(file);
        QCOMPARE(read.size(), written.size());
        // Rounding to 16 bits may move a sample by at most one step. The clipped samples are left
        // out because they no longer match their input.
        for (std::size_t i = 0; i < 5; ++i)
            QVERIFY2(std::fabs(read[i] - written[i]) <= 1.0f / 32768.0f, qPrintable(QString::number(i)));
        QVERIFY(read[5] > 0.999f && read[6] <= -0.999f);
    }

    void readsRecordingsAsMono16k_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("16 kHz mono float WAV")
            << QStringLiteral("float.wav") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 16000 << 1;
        // Extensions in mixed case show that the reader does not depend on their spelling.
        QTest::newRow("16 kHz mono 16-bit, upper-case extension")
            << QStringLiteral("pcm.WAV") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 16000 << 1;
        QTest::newRow("44.1 kHz stereo WAV")
            << QStringLiteral("stereo.wav") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2;
        QTest::newRow("48 kHz mono AIFF")
            << QStringLiteral("take.aiff") << (SF_FORMAT_AIFF | SF_FORMAT_PCM_24) << 48000 << 1;
        QTest::newRow("22.05 kHz stereo CAF")
            << QStringLiteral("take.caf") << (SF_FORMAT_CAF | SF_FORMAT_PCM_16) << 22050 << 2;
        QTest::newRow("8 kHz mono AIF") << QStringLiteral("short.Aif") << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << 8000
                                        << 1;
    }

    void readsRecordingsAsMono16k()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(int, rate);
        QFETCH(int, channels);
        const int frames = rate; // one second
        const std::vector<float> written = tone(rate, channels, frames);
        writeFile(path(name), format, rate, channels, written);

        const std::vector<float> read = EvalAudio::read16kMono(path(name));
        // Whatever the source rate, one second must come out as 16000 samples; the margin of 2
        // leaves room for rounding in the resampler.
        QVERIFY2(std::abs(qint64(read.size()) - 16000) <= 2, qPrintable(QString::number(read.size())));
        // Channels are averaged, not one taken: the tone's level (0.5 / √2) over the channel count.
        const double expected = 0.5 / std::sqrt(2.0) / channels;
        // Mono gives about 0.354 and stereo 0.177. Taking the first channel alone would give 0.354
        // for stereo too, and the silent one 0.
        QVERIFY2(std::fabs(rms(read) - expected) < 0.01, qPrintable(QString::number(rms(read))));
        // Just this case needs neither resampling nor mixing nor rounding to integers, so the
        // samples must match exactly.
        if (rate == 16000 && channels == 1 && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT)
            QVERIFY(read == written);
    }

    void readsAacInM4a()
    {
        const QString fixture = TestFixtures::path(QStringLiteral("eval/tone-44k-stereo.m4a"));
        QVERIFY(QFile::exists(fixture));
        // The copy gets an upper-case extension, which covers that spelling for this decoder as
        // well.
        const QString copy = path(QStringLiteral("Tone.M4A"));
        QVERIFY(QFile::copy(fixture, copy));
        const std::vector<float> read = EvalAudio::read16kMono(copy);
        // One second of 44.1 kHz stereo; the encoder adds up to two frames of priming.
        QVERIFY2(read.size() >= 16000 && read.size() <= 16000 + 800, qPrintable(QString::number(read.size())));
        // The fixture's tone: amplitude 1/8, put on both channels at -3 dB.
        QVERIFY2(std::fabs(rms(read) - 0.0625) < 0.01, qPrintable(QString::number(rms(read))));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("description");
        QTest::newRow("text in a .wav") << QStringLiteral("notes.wav") << QByteArray("not audio at all\n") << QString();
        // The expected start names the file without its folder; the decoder's own words after it
        // are left open.
        QTest::newRow("text in a .m4a") << QStringLiteral("notes.m4a") << QByteArray("not audio at all\n")
                                        << QStringLiteral("cannot read notes.m4a: ");
    }

    void failures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, description);
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the buffered text, so the reader finds the full content on disk.
        file.close();
        try {
            EvalAudio::read16kMono(path(name));
            QFAIL("read a file that is not audio");
        } catch (const EvalAudio::AudioError&) {
            QFAIL("an open failure is the decoder's error, not a conversion error");
        } catch (const MirvaneError& error) {
            QVERIFY(!error.description().isEmpty());
            QVERIFY2(error.description().startsWith(description), qPrintable(error.description()));
        }
    }

    void emptyRecordingIsUnreadable()
    {
        // The header is valid and merely lacks frames, so opening succeeds and the failure comes
        // from the reader itself, as an AudioError.
        writeFile(path(QStringLiteral("empty.wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, {});
        try {
            EvalAudio::read16kMono(path(QStringLiteral("empty.wav")));
            QFAIL("read a recording without frames");
        } catch (const EvalAudio::AudioError& error) {
            QCOMPARE(error.kind(), EvalAudio::AudioError::Kind::unreadable);
            QCOMPARE(error.description(), QStringLiteral("unreadable"));
        }
    }
};

QTEST_GUILESS_MAIN(TestEvalAudio)
#include "TestEvalAudio.moc"
