#include "Platform/Speech/SpokenCoverage.h"

#include <QTest>

#include <cmath>
#include <functional>

Q_DECLARE_METATYPE(std::vector<TokenTiming>)

namespace {

// Seconds of audio that are loud (a 440 Hz tone at -20 dBFS) where `loud` holds, silent elsewhere.
std::vector<float> audio(double seconds, const std::function<bool(double)>& loud)
{
    std::vector<float> samples(size_t(seconds * 16000.0));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double time = double(i) / 16000.0;
        samples[i] = loud(time) ? float(0.14 * std::sin(2.0 * M_PI * 440.0 * time)) : 0.0f;
    }
    return samples;
}

TokenTiming word(double start, double end)
{
    return TokenTiming {QStringLiteral(" word"), -1, start, end, 1.0f};
}

} // namespace

class TestSpokenCoverage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theShareOfSpeechNearAWord_data()
    {
        QTest::addColumn<std::vector<TokenTiming>>("words");
        QTest::addColumn<double>("share");
        // Speech from 0.5 to 4.5 s of a 5 s recording: forty loud windows.
        QTest::newRow("words across the speech") << std::vector {word(0.5, 2.4), word(2.6, 4.5)} << 1.0;
        // The ten-word sentence heard as one word: only the windows about it count.
        QTest::newRow("one word at the start") << std::vector {word(0.5, 0.83)} << 0.15;
        QTest::newRow("no words") << std::vector<TokenTiming> {} << 0.0;
        QTest::newRow("a word over the silence only") << std::vector {word(4.8, 4.9)} << 0.0;
    }

    void theShareOfSpeechNearAWord()
    {
        QFETCH(std::vector<TokenTiming>, words);
        QFETCH(double, share);
        SpokenCoverage coverage;
        const std::vector<float> samples = audio(5.0, [](double t) { return t >= 0.5 && t < 4.5; });
        // Pieces that do not line up with the windows.
        for (size_t offset = 0; offset < samples.size(); offset += 1000)
            coverage.feed(std::span(samples).subspan(offset, std::min<size_t>(1000, samples.size() - offset)));
        QCOMPARE(std::round(coverage.heardShare(words) * 100.0) / 100.0, share);
    }

    void silenceIsFullyAccountedFor()
    {
        SpokenCoverage coverage;
        const std::vector<float> quiet = audio(2.0, [](double) { return false; });
        coverage.feed(quiet);
        QCOMPARE(coverage.heardShare({}), 1.0);
    }
};

QTEST_GUILESS_MAIN(TestSpokenCoverage)
#include "TestSpokenCoverage.moc"
