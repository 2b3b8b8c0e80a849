#include "Platform/Speech/Whisper/WhisperFrontEnd.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

Q_DECLARE_METATYPE(WhisperMelPadding)

class TestWhisperFrontEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Entries worked out by hand from the Slaney scale (linear to 1 kHz, then logarithmic) and the
    // area normalisation 2 / (f[i+2] − f[i]); bins are 40 Hz apart.
    void melFiltersFollowTheSlaneyScale_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("bin");
        QTest::addColumn<double>("weight");
        QTest::newRow("first filter, 40 Hz") << 0 << 1 << 0.02486259398417609;
        QTest::newRow("first filter, 0 Hz") << 0 << 0 << 0.0;
        QTest::newRow("above 1 kHz, rising edge") << 30 << 29 << 0.015856038061721978;
        QTest::newRow("above 1 kHz, falling edge") << 30 << 30 << 0.008962771171732168;
        QTest::newRow("above 1 kHz, outside") << 30 << 31 << 0.0;
        QTest::newRow("last filter, 7960 Hz") << 79 << 199 << 0.00044875902758904776;
        QTest::newRow("last filter, 8000 Hz") << 79 << 200 << 0.0;
    }

    void melFiltersFollowTheSlaneyScale()
    {
        QFETCH(int, filter);
        QFETCH(int, bin);
        QFETCH(double, weight);
        const auto filters = whisperMelFilters(80);
        QCOMPARE(filters.size(), std::size_t(80 * 201));
        QVERIFY2(std::abs(filters[filter * 201 + bin] - weight) < 1e-7,
            qPrintable(QString::number(filters[filter * 201 + bin])));
        QVERIFY(std::abs(*std::max_element(filters.begin(), filters.end()) - 0.02588068f) < 1e-6f);
    }

    void countsTheFramesThatCarryAudio_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("frames");
        QTest::newRow("nothing") << 0 << 0;
        QTest::newRow("less than a hop") << 159 << 0;
        QTest::newRow("one second") << 16000 << 100;
        QTest::newRow("thirty seconds") << 480000 << 3000;
        QTest::newRow("beyond the window") << 500000 << 3000;
    }

    void countsTheFramesThatCarryAudio()
    {
        QFETCH(int, samples);
        QFETCH(int, frames);
        int counted = -1;
        const auto mel = whisperLogMel(std::vector<float>(samples, 0.1f), 80, &counted);
        QCOMPARE(counted, frames);
        QCOMPARE(mel.size(), std::size_t(80 * 3000));
    }

    // A 1 kHz tone of amplitude 0.5 sits on bin 25: the periodic Hann window gives it |X| = 0.5 · 200 / 2
    // there and half that on bins 24 and 26. A second of digital silence after the tone is floored at
    // the loudest value less 8 (in log10 units), and so is the padding after the audio, or it is zero.
    void scalesATone_data()
    {
        QTest::addColumn<WhisperMelPadding>("padding");
        QTest::newRow("silence") << WhisperMelPadding::silence;
        QTest::newRow("zeros") << WhisperMelPadding::zeros;
    }

    void scalesATone()
    {
        QFETCH(WhisperMelPadding, padding);
        std::vector<float> tone(32000, 0.0f);
        for (std::size_t i = 0; i < 16000; ++i)
            tone[i] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 16000.0));
        const auto mel = whisperLogMel(tone, 80, nullptr, padding);
        const auto filters = whisperMelFilters(80);
        const double peak = 50.0 * 50.0, side = 25.0 * 25.0;
        float loudest = -100.0f;
        for (int m = 0; m < 80; ++m) {
            const double power
                = filters[m * 201 + 24] * side + filters[m * 201 + 25] * peak + filters[m * 201 + 26] * side;
            loudest = std::max(loudest, float(std::log10(std::max(power, 1e-10))));
        }
        const float floor = (loudest - 8.0f + 4.0f) / 4.0f;
        for (int m = 0; m < 80; ++m) {
            const double power
                = filters[m * 201 + 24] * side + filters[m * 201 + 25] * peak + filters[m * 201 + 26] * side;
            const float expected = (std::max(float(std::log10(std::max(power, 1e-10))), loudest - 8.0f) + 4.0f) / 4.0f;
            QVERIFY2(std::abs(mel[m * 3000 + 50] - expected) < 1e-3f, qPrintable(QString::number(m)));
            QCOMPARE(mel[m * 3000 + 102], floor);
            QCOMPARE(mel[m * 3000 + 199], floor);
            const float padded = padding == WhisperMelPadding::zeros ? 0.0f : floor;
            QCOMPARE(mel[m * 3000 + 200], padded);
            QCOMPARE(mel[m * 3000 + 2999], padded);
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperFrontEnd)
#include "TestWhisperFrontEnd.moc"
