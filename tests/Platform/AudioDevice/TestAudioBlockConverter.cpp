/*
 * Feeds raw interleaved audio to a converter and checks the 16 kHz mono samples that it hands to a
 * sink, along with the first channel at the device's own rate. Small hand-written frames pin down
 * scaling and averaging, a sine wave tests resampling, and random bytes cut at odd places test
 * what is carried from one call to the next.
 */
#include "Platform/AudioDevice/AudioBlockConverter.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// Appends copies of every block, so the output of several convert() calls can be compared as one
// signal. The rate is that of the last block.
struct CollectingSink final : AudioCaptureSink
{
    std::vector<float> channel0;
    std::vector<float> samples;
    double rate = 0;

    void captured(const AudioCaptureBlock& block) override
    {
        channel0.insert(channel0.end(), block.deviceChannel0, block.deviceChannel0 + block.deviceFrames);
        samples.insert(samples.end(), block.samples, block.samples + block.sampleCount);
        rate = block.deviceRate;
    }
};

QAudioFormat formatOf(int rate, int channels, QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

// Each inner vector is one frame with a value per channel, in native byte order: {{a, b}, {c, d}}
// becomes a, b, c, d in eight bytes.
QByteArray int16Frames(const std::vector<std::vector<qint16>>& frames)
{
    QByteArray bytes;
    for (const auto& frame : frames) {
        for (qint16 value : frame)
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return bytes;
}

// Amplitude of the `hz` component of a steady stretch of signal.
double amplitudeAt(const std::vector<float>& signal, std::size_t from, std::size_t count, double rate, double hz)
{
    // Correlating with both cosine and sine makes the result independent of the signal's phase.
    // The caller must keep from + count within the signal, as nothing here checks it.
    double re = 0, im = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * double(i) / rate;
        re += signal[i] * std::cos(phase);
        im += signal[i] * std::sin(phase);
    }
    // A sine of amplitude 0.5 sums to 0.5 * count / 2, which this factor turns back into 0.5. That
    // is exact over whole periods: 8000 samples at 16 kHz hold 220 periods of 440 Hz.
    return 2.0 * std::hypot(re, im) / double(count);
}

} // namespace

class TestAudioBlockConverter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sixteenKilohertzMonoPassesThroughExactly()
    {
        auto converter = AudioBlockConverter::make(formatOf(16000, 1, QAudioFormat::Int16), nullptr);
        QVERIFY(converter);
        QVERIFY(!converter->resamples());
        CollectingSink sink;
        const QByteArray bytes = int16Frames({{0}, {16384}, {-32768}, {32767}});
        converter->convert(bytes.constData(), bytes.size(), sink);
        // Samples are divided by 32768, so -32768 gives exactly -1 and 32767 stays just below 1.
        QCOMPARE(sink.samples, (std::vector<float> {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}));
        QCOMPARE(sink.channel0, sink.samples);
        QCOMPARE(sink.rate, 16000.0);
    }

    void channelsAreAveraged()
    {
        auto converter = AudioBlockConverter::make(formatOf(16000, 2, QAudioFormat::Float), nullptr);
        CollectingSink sink;
        const float frames[] = {0.5f, -0.5f, 0.25f, 0.75f};
        converter->convert(reinterpret_cast<const char*>(frames), sizeof frames, sink);
        // The averages are (0.5 - 0.5) / 2 = 0 and (0.25 + 0.75) / 2 = 0.5, while channel 0 keeps
        // the first value of each frame.
        QCOMPARE(sink.samples, (std::vector<float> {0.0f, 0.5f}));
        QCOMPARE(sink.channel0, (std::vector<float> {0.5f, 0.25f}));
    }

    void otherRatesAreResampledTo16Kilohertz()
    {
        auto converter = AudioBlockConverter::make(formatOf(48000, 2, QAudioFormat::Int16), nullptr);
        QVERIFY(converter);
        QVERIFY(converter->resamples());
        const int frames = 48000;
        std::vector<std::vector<qint16>> input;
        for (int i = 0; i < frames; ++i) {
            // Half of full scale, and the same on both channels, so averaging leaves the amplitude
            // at 0.5.
            const auto value = qint16(std::lround(16384.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / 48000.0)));
            input.push_back({value, value});
        }
        const QByteArray bytes = int16Frames(input);
        CollectingSink sink;
        converter->convert(bytes.constData(), bytes.size(), sink);

        QCOMPARE(sink.channel0.size(), std::size_t(frames));
        QCOMPARE(sink.rate, 48000.0);
        // One second in, one second out, less what the resampler holds back.
        QVERIFY(sink.samples.size() <= 16000);
        // This also keeps the stretch measured below, samples 4000 to 11999, inside the output.
        QVERIFY(sink.samples.size() > 15000);
        QVERIFY(std::abs(amplitudeAt(sink.samples, 4000, 8000, 16000.0, 440.0) - 0.5) < 0.01);
        // The input has nothing at 1000 Hz, so a level here would come from the conversion.
        QVERIFY(amplitudeAt(sink.samples, 4000, 8000, 16000.0, 1000.0) < 0.01);
    }

    void framesSplitAcrossCallsConvertTheSame()
    {
        const QAudioFormat format = formatOf(44100, 2, QAudioFormat::Int16);
        // One second of sound: 44100 frames of two channels with two bytes each.
        QByteArray bytes(44100 * 4, Qt::Uninitialized);
        // The fixed seed gives the same bytes on every run.
        QRandomGenerator random(7);
        for (char& byte : bytes)
            byte = char(random.bounded(256));

        CollectingSink whole;
        AudioBlockConverter::make(format, nullptr)->convert(bytes.constData(), bytes.size(), whole);

        CollectingSink pieces;
        auto converter = AudioBlockConverter::make(format, nullptr);
        qsizetype offset = 0;
        // A frame is four bytes, so the pieces end at offsets 1, 3, 8, 4101, 4104, 21104 and
        // 31103. Four of these lie inside a frame, and the converter has to keep the started frame
        // for the next call.
        for (qsizetype length : {1, 2, 5, 4093, 3, 17000, 9999}) {
            converter->convert(bytes.constData() + offset, length, pieces);
            offset += length;
        }
        converter->convert(bytes.constData() + offset, bytes.size() - offset, pieces);

        QCOMPARE(pieces.channel0, whole.channel0);
        // Channel 0 is not resampled and has to match exactly. The resampled values may differ by
        // tiny rounding errors, but not in their number.
        QCOMPARE(pieces.samples.size(), whole.samples.size());
        for (std::size_t i = 0; i < whole.samples.size(); ++i)
            QVERIFY(std::abs(pieces.samples[i] - whole.samples[i]) < 1e-5f);
    }

    void unusableFormatsGiveNoConverter_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleFormat");
        QTest::newRow("no rate") << 0 << 1 << int(QAudioFormat::Int16);
        QTest::newRow("no channels") << 48000 << 0 << int(QAudioFormat::Int16);
        QTest::newRow("unknown sample format") << 48000 << 1 << int(QAudioFormat::Unknown);
    }

    void unusableFormatsGiveNoConverter()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, sampleFormat);
        QString error;
        // An unusable format gives an empty result and a reason through the second argument, for
        // which the other tests pass null.
        QVERIFY(!AudioBlockConverter::make(formatOf(rate, channels, QAudioFormat::SampleFormat(sampleFormat)), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAudioBlockConverter)
#include "TestAudioBlockConverter.moc"
