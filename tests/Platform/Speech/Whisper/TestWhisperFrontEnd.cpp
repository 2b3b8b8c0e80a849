#include "Platform/Speech/Whisper/WhisperFrontEnd.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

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
    // the loudest value less 8 (in log10 units); so is the padding of a lone window, while a window cut
    // from a recording's features is padded with zeros.
    void scalesATone_data()
    {
        QTest::addColumn<bool>("fromRecording");
        QTest::newRow("a lone window") << false;
        QTest::newRow("a window of a recording") << true;
    }

    void scalesATone()
    {
        QFETCH(bool, fromRecording);
        const std::vector<float> tone = toneThenSilence(0.5f);
        const auto mel = fromRecording ? WhisperRecordingMel(tone, 80).window(0, 200) : whisperLogMel(tone, 80);
        const float floor = (toneLogPowers().loudest - 8.0f + 4.0f) / 4.0f;
        for (int m = 0; m < 80; ++m) {
            const float expected = (std::max(toneLogPowers().perBin[m], toneLogPowers().loudest - 8.0f) + 4.0f) / 4.0f;
            QVERIFY2(std::abs(mel[m * 3000 + 50] - expected) < 1e-3f, qPrintable(QString::number(m)));
            QCOMPARE(mel[m * 3000 + 102], floor);
            QCOMPARE(mel[m * 3000 + 199], floor);
            const float padded = fromRecording ? 0.0f : floor;
            QCOMPARE(mel[m * 3000 + 200], padded);
            QCOMPARE(mel[m * 3000 + 2999], padded);
        }
    }

    // A loud tone, silence, then a tone 40 dB quieter: a window cut where the loud tone ends still hears
    // its end in its first frame, and its silence is floored by the loud tone, not by the window's own
    // loudest sound.
    void aRecordingsWindowHearsTheAudioAroundIt()
    {
        std::vector<float> recording = toneThenSilence(0.5f);
        const std::vector<float> quiet = toneThenSilence(0.005f);
        recording.insert(recording.end(), quiet.begin(), quiet.begin() + 16000);
        const WhisperRecordingMel features(recording, 80);
        const auto mel = features.window(100, 200);
        const float loudest = toneLogPowers().loudest;
        const int loudestBin = int(std::max_element(toneLogPowers().perBin.begin(), toneLogPowers().perBin.end())
            - toneLogPowers().perBin.begin());
        QVERIFY2(mel[loudestBin * 3000] > (loudest - 2.0f + 4.0f) / 4.0f,
            qPrintable(QString::number(mel[loudestBin * 3000])));
        for (int m = 0; m < 80; ++m) {
            QCOMPARE(mel[m * 3000 + 50], (loudest - 8.0f + 4.0f) / 4.0f);
            QCOMPARE(mel[m * 3000 + 200], 0.0f);
        }
        // The quiet tone 40 dB (4 log10 units) below the loud one, where it is above the floor.
        QVERIFY(std::abs(mel[loudestBin * 3000 + 150] - (loudest - 4.0f + 4.0f) / 4.0f) < 1e-3f);
    }

    void aWindowPastTheRecordingIsZeros()
    {
        const WhisperRecordingMel features(toneThenSilence(0.5f), 80);
        const auto mel = features.window(150, 3000);
        QCOMPARE(mel.size(), std::size_t(80 * 3000));
        QVERIFY(std::all_of(mel.begin() + 50, mel.begin() + 3000, [](float value) { return value == 0.0f; }));
        QVERIFY(std::all_of(mel.begin(), mel.begin() + 50, [](float value) { return value != 0.0f; }));
    }

private:
    struct LogPowers
    {
        std::vector<float> perBin;
        float loudest = -100.0f;
    };

    // A second of a 1 kHz tone of `amplitude`, then a second of digital silence.
    static std::vector<float> toneThenSilence(float amplitude)
    {
        std::vector<float> tone(32000, 0.0f);
        for (std::size_t i = 0; i < 16000; ++i)
            tone[i] = amplitude * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 16000.0));
        return tone;
    }

    // The log10 mel powers of the 0.5 tone, worked out from its three bins.
    static const LogPowers& toneLogPowers()
    {
        static const LogPowers powers = [] {
            const auto filters = whisperMelFilters(80);
            const double peak = 50.0 * 50.0, side = 25.0 * 25.0;
            LogPowers result;
            for (int m = 0; m < 80; ++m) {
                const double power
                    = filters[m * 201 + 24] * side + filters[m * 201 + 25] * peak + filters[m * 201 + 26] * side;
                result.perBin.push_back(float(std::log10(std::max(power, 1e-10))));
                result.loudest = std::max(result.loudest, result.perBin.back());
            }
            return result;
        }();
        return powers;
    }
};

QTEST_GUILESS_MAIN(TestWhisperFrontEnd)
#include "TestWhisperFrontEnd.moc"
