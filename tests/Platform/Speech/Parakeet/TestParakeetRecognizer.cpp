#include "ParakeetFixture.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Parakeet/ParakeetEncoder.h"
#include "Platform/Speech/Parakeet/ParakeetFrontEnd.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Parakeet/ParakeetRecognizer.h"
#include "Platform/Speech/Parakeet/ParakeetTdtDecoder.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "support/SpeechRecordings.h"

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// Normalized features span about ±5. Both sides round the log-mel to float32 (about 2e-6 at its
// −17…5), and the normalization divides that by each bin's standard deviation, which is as low as
// 0.01 in a band a voice leaves empty: a few e-3 there, 1e-5 elsewhere.
constexpr float kFeatureTolerance = 5e-3f;
// Float32 products and softmaxes whose sums run in another order, relative to the largest output:
// about 4e-7 through the reduced model's 2 layers.
constexpr float kEncoderTolerance = 1e-5f;
constexpr float kInt8EncoderTolerance = 0.05f;

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

float largestMagnitude(const std::vector<float>& values)
{
    float largest = 0.0f;
    for (const float value : values)
        largest = std::max(largest, std::abs(value));
    return largest;
}

} // namespace

class TestParakeetRecognizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_model = ParakeetModel::load(ParakeetFixture::archive(), WhisperPrecision::float32);
        m_int8Model = ParakeetModel::load(ParakeetFixture::archive(), WhisperPrecision::int8);
        m_reference = ParakeetFixture::reference();
        QVERIFY(!m_reference.value(QStringLiteral("recordings")).toArray().isEmpty());
    }

    void ourInferenceMatchesNeMo_data()
    {
        QTest::addColumn<QJsonObject>("recording");
        for (const QJsonValue& value : m_reference.value(QStringLiteral("recordings")).toArray()) {
            const QJsonObject recording = value.toObject();
            QTest::newRow(qPrintable(recording.value(QStringLiteral("recording")).toString())) << recording;
        }
    }

    // Each stage from NeMo's input to that stage, so that a fault shows where it is, then the whole
    // decode from the samples: the tokens, their frames and durations exactly.
    void ourInferenceMatchesNeMo()
    {
        QFETCH(QJsonObject, recording);
        const QString name = recording.value(QStringLiteral("recording")).toString();
        const std::vector<float> samples = SpeechRecordings::readSamples(ParakeetFixture::recordingPath(name));
        QCOMPARE(int(samples.size()), recording.value(QStringLiteral("samples")).toInt());
        const std::vector<float> nemoFeatures = ParakeetFixture::floats(name, QStringLiteral("features"));
        const std::vector<float> nemoEncoded = ParakeetFixture::floats(name, QStringLiteral("encoded"));
        const ParakeetConfig& config = m_model->config();

        ParakeetFeatures features;
        ParakeetEncoding fromNemoFeatures;
        std::vector<ParakeetToken> fromNemoEncoding;
        WhisperComputePool::run([&] {
            features = parakeetFeatures(*m_model, samples);
            ParakeetFeatures theirs {features.frames, features.melBins, nemoFeatures};
            fromNemoFeatures = parakeetEncode(*m_model, theirs);
            fromNemoEncoding = parakeetGreedyTdt(*m_model,
                ParakeetEncoding {recording.value(QStringLiteral("steps")).toInt(), config.width, nemoEncoded});
        });
        QCOMPARE(features.frames, recording.value(QStringLiteral("frames")).toInt());
        QCOMPARE(features.values.size(), nemoFeatures.size());
        const float featureError = largestDifference(features.values, nemoFeatures);
        QVERIFY2(featureError <= kFeatureTolerance, qPrintable(QString::number(featureError)));

        QCOMPARE(fromNemoFeatures.frames, recording.value(QStringLiteral("steps")).toInt());
        QCOMPARE(fromNemoFeatures.values.size(), nemoEncoded.size());
        const float encoderError
            = largestDifference(fromNemoFeatures.values, nemoEncoded) / largestMagnitude(nemoEncoded);
        QVERIFY2(encoderError <= kEncoderTolerance, qPrintable(QString::number(encoderError)));
        qInfo("%s: features within %g, encoder within %g of its largest output", qPrintable(name), featureError,
            encoderError);

        const std::vector<int> tokens = ParakeetFixture::integers(recording.value(QStringLiteral("tokens")));
        const std::vector<int> frames = ParakeetFixture::integers(recording.value(QStringLiteral("timestamps")));
        const std::vector<int> durations = ParakeetFixture::integers(recording.value(QStringLiteral("durations")));
        QVERIFY(!tokens.empty());
        ParakeetRecognizer recognizer(m_model);
        for (const auto& decoded : {fromNemoEncoding, recognizer.tokens(samples)}) {
            std::vector<int> ids, at, lasting;
            for (const ParakeetToken& token : decoded) {
                ids.push_back(token.id);
                at.push_back(token.frame);
                lasting.push_back(token.duration);
            }
            QCOMPARE(ids, tokens);
            QCOMPARE(at, frames);
            QCOMPARE(lasting, durations);
        }
    }

    void theInt8EncoderStaysNearNeMo_data() { ourInferenceMatchesNeMo_data(); }

    // int8 weights (per row) and 7-bit activations (per row, at run time) take about 1% off each
    // product; through the layers' norms and residual sums the encoder stays within a few percent of
    // its largest output. The tokens are not compared: random weights leave the joint's best two
    // classes so close that a difference this size changes some of them.
    void theInt8EncoderStaysNearNeMo()
    {
        QFETCH(QJsonObject, recording);
        const QString name = recording.value(QStringLiteral("recording")).toString();
        const std::vector<float> nemoFeatures = ParakeetFixture::floats(name, QStringLiteral("features"));
        const std::vector<float> nemoEncoded = ParakeetFixture::floats(name, QStringLiteral("encoded"));
        ParakeetEncoding encoding;
        WhisperComputePool::run([&] {
            encoding = parakeetEncode(*m_int8Model,
                ParakeetFeatures {
                    recording.value(QStringLiteral("frames")).toInt(), m_int8Model->config().melBins, nemoFeatures});
        });
        QCOMPARE(encoding.values.size(), nemoEncoded.size());
        const float error = largestDifference(encoding.values, nemoEncoded) / largestMagnitude(nemoEncoded);
        qInfo("%s: int8 encoder within %g of its largest output", qPrintable(name), error);
        QVERIFY2(error <= kInt8EncoderTolerance, qPrintable(QString::number(error)));
    }

    // The token timings as the transcriber reads them: the piece's text with its word-boundary mark
    // as a leading space, 80 ms encoder frames, at least one frame long, confidences in 0…1.
    void theRecognitionTimesEachToken()
    {
        ParakeetRecognizer recognizer(m_model);
        const auto& pieces = m_model->pieces();
        const int the = int(std::find(pieces.begin(), pieces.end(), QStringLiteral("\u2581the")) - pieces.begin());
        const int in = int(std::find(pieces.begin(), pieces.end(), QStringLiteral("in")) - pieces.begin());
        const int g = int(std::find(pieces.begin(), pieces.end(), QStringLiteral("g")) - pieces.begin());
        QVERIFY(the < int(pieces.size()) && in < int(pieces.size()) && g < int(pieces.size()));
        const std::vector<ParakeetToken> tokens {{the, 0, 2, 0.5f}, {in, 2, 0, 0.25f}, {g, 7, 4, 1.0f}};
        const Recognition recognition = recognizer.recognition(tokens);
        QVERIFY(recognition.tokenTimings);
        const std::vector<TokenTiming>& timings = *recognition.tokenTimings;
        QCOMPARE(timings.size(), std::size_t(3));
        QCOMPARE(timings[0].token, QStringLiteral(" the"));
        QCOMPARE(timings[0].tokenId, the);
        QCOMPARE(timings[1].token, QStringLiteral("in"));
        QCOMPARE(timings[0].startTime, 0.0);
        QCOMPARE(timings[0].endTime, 0.16);
        QCOMPARE(timings[1].startTime, 0.16);
        QCOMPARE(timings[1].endTime, 0.24);
        QCOMPARE(timings[2].startTime, 0.56);
        QCOMPARE(timings[2].endTime, 0.88);
        QCOMPARE(recognition.text, QStringLiteral("thein") + pieces[std::size_t(g)]);
        QCOMPARE(recognition.confidence, 1.75f / 3.0f);
    }

    // A period goes to the stream as a word of its own, timed where it was emitted, so that the
    // stream keeps it with the word before it whatever that time (rather than stretching that
    // word's time to it); a piece without the word-boundary mark goes on the word before it.
    void theTranscriptKeepsPunctuationApart()
    {
        ParakeetRecognizer recognizer(m_model);
        const auto& pieces = m_model->pieces();
        const auto id = [&](const QString& piece) {
            return int(std::find(pieces.begin(), pieces.end(), piece) - pieces.begin());
        };
        const int the = id(QStringLiteral("\u2581the")), in = id(QStringLiteral("in")), stop = id(QStringLiteral("."));
        QVERIFY(the < int(pieces.size()) && in < int(pieces.size()) && stop < int(pieces.size()));
        const UtteranceTranscript transcript
            = recognizer.transcript({{the, 0, 2, 0.5f}, {in, 2, 1, 0.25f}, {stop, 9, 1, 1.0f}});
        QCOMPARE(transcript.words.size(), std::size_t(2));
        QCOMPARE(transcript.words[0].text, QStringLiteral(" thein"));
        QCOMPARE(transcript.words[0].tokens, (std::vector<int> {the, in}));
        QCOMPARE(transcript.words[0].end, 0.24);
        QCOMPARE(transcript.words[0].probability, 0.25f);
        QCOMPARE(transcript.words[1].text, QStringLiteral("."));
        QCOMPARE(transcript.words[1].start, 0.72);
        QCOMPARE(transcript.textTokens, (std::vector<int> {the, in, stop}));
    }

    // A dictation cancelled after the release (Esc) stops its decode: the encoder runs on the
    // compute thread, which must see the caller's stop.
    void aCancelledDecodeStops()
    {
        ParakeetRecognizer recognizer(m_model);
        const std::vector<float> samples(16000, 0.1f);
        std::stop_source stop;
        stop.request_stop();
        const CurrentTask::Scope scope(stop.get_token());
        QVERIFY_THROWS_EXCEPTION(CancelledError, recognizer.tokens(samples));
    }

    void silenceAndNothingDecodeToNoText()
    {
        ParakeetRecognizer recognizer(m_model);
        QVERIFY(recognizer.decode({}, QStringLiteral("en")).text.isEmpty());
        const std::vector<float> short_(100, 0.0f);
        QVERIFY(recognizer.tokens(short_).empty());
    }

private:
    std::shared_ptr<const ParakeetModel> m_model, m_int8Model;
    QJsonObject m_reference;
};

QTEST_GUILESS_MAIN(TestParakeetRecognizer)
#include "TestParakeetRecognizer.moc"
