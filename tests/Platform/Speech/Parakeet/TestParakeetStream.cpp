/*
 * Compares streamed recognition with two kinds of expectation: reference tokens read from a JSON
 * fixture, and the recognizer's own decode of the same samples at once. initTestCase loads the
 * model and the fixture a single time, and the tests share both, each putting its own recognizer
 * over the model. Audio enters a stream in blocks, and what finish() returns is then compared in
 * text and token timings.
 */
#include "ParakeetFixture.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Parakeet/ParakeetRecognizer.h"
#include "Platform/Speech/Parakeet/ParakeetStream.h"
#include "support/SpeechRecordings.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// 100 ms of audio at the 16000 samples per second used below.
constexpr std::size_t kBlock = 1600;

// The last block is cut to what remains: 4000 samples go in as 1600, 1600 and 800. Empty audio
// feeds nothing. Ending the stream with finish() is left to the caller.
void feedInBlocks(RecognitionStream& stream, const std::vector<float>& samples)
{
    for (std::size_t at = 0; at < samples.size(); at += kBlock)
        stream.feed(std::span(samples).subspan(at, std::min(kBlock, samples.size() - at)));
}

// The three arrays run in parallel and ids sets the length, so frames and durations must be at
// least as long. Confidence is not read from the fixture and is set to 0.
std::vector<ParakeetToken> tokensOf(const QJsonObject& decoded)
{
    const std::vector<int> ids = ParakeetFixture::integers(decoded.value(QStringLiteral("tokens")));
    const std::vector<int> frames = ParakeetFixture::integers(decoded.value(QStringLiteral("timestamps")));
    const std::vector<int> durations = ParakeetFixture::integers(decoded.value(QStringLiteral("durations")));
    std::vector<ParakeetToken> tokens;
    for (std::size_t i = 0; i < ids.size(); ++i)
        tokens.push_back({ids[i], frames[i], durations[i], 0.0f});
    return tokens;
}

// A recognition without timings gives an empty list, so a comparison of ids fails plainly instead
// of reading an empty optional.
std::vector<int> idsOf(const Recognition& recognition)
{
    std::vector<int> ids;
    for (const TokenTiming& timing : recognition.tokenTimings.value_or(std::vector<TokenTiming> {}))
        ids.push_back(timing.tokenId);
    return ids;
}

} // namespace

class TestParakeetStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_model = ParakeetModel::load(ParakeetFixture::archive(), WhisperPrecision::float32);
        QFile file(ParakeetFixture::folder() + QStringLiteral("/reference/stream.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_reference = QJsonDocument::fromJson(file.readAll()).object();
    }

    // The recordings joined with gaps, fed as a dictation feeds them: the stream cuts them where
    // the fixture script cut them, each utterance's own tokens are NeMo's for that utterance's
    // audio alone (ids, frames and durations), and the stream's text and timings are those
    // utterances' joined about their cuts. (Without guesses: a guess is an utterance's decode made
    // sooner, whose audio depends on when the machine got to it.)
    void eachUtteranceDecodesToNeMosTokens()
    {
        std::vector<float> audio(std::size_t(m_reference.value(QStringLiteral("lead_in")).toInt()), 0.0f);
        const QJsonArray recordings = m_reference.value(QStringLiteral("recordings")).toArray();
        for (qsizetype i = 0; i < recordings.size(); ++i) {
            // Silence goes between recordings only, not before the first (the lead-in does that)
            // or after the last.
            if (i > 0)
                audio.insert(audio.end(), std::size_t(m_reference.value(QStringLiteral("gap")).toInt()), 0.0f);
            const std::vector<float> samples
                = SpeechRecordings::readSamples(ParakeetFixture::recordingPath(recordings.at(i).toString()));
            QVERIFY(!samples.empty());
            audio.insert(audio.end(), samples.begin(), samples.end());
        }
        // The fixture's utterance bounds are sample positions in this joined audio, so a different
        // length would make them point at other sound.
        QCOMPARE(int(audio.size()), m_reference.value(QStringLiteral("samples")).toInt());

        ParakeetRecognizer recognizer(m_model);
        UtteranceTranscript expected;
        int decoded = 0;
        for (const QJsonValue& value : m_reference.value(QStringLiteral("utterances")).toArray()) {
            const QJsonObject utterance = value.toObject();
            // A quiet utterance adds nothing to the expected transcript, so any token the stream
            // gave for it would break the comparison of ids.
            if (utterance.value(QStringLiteral("quiet")).toBool())
                continue;
            const auto start = std::size_t(utterance.value(QStringLiteral("start")).toInt());
            const auto end = std::size_t(utterance.value(QStringLiteral("end")).toInt());
            const std::vector<ParakeetToken> nemo = tokensOf(utterance);
            std::vector<ParakeetToken> ours = recognizer.tokens(std::span(audio).subspan(start, end - start));
            // Zeroed to match tokensOf, which leaves ids, frames and durations to be compared.
            for (ParakeetToken& token : ours)
                token.confidence = 0.0f;
            QCOMPARE(ours, nemo);
            ++decoded;
            // The start goes from samples to seconds (48000 becomes 3.0). A missing "until" means
            // no upper bound, and the last argument is the end of the last word kept so far, or 0
            // before there is one.
            const UtteranceTranscript own = UtteranceStream::ownPart(recognizer.transcript(nemo),
                double(start) / 16000.0, utterance.value(QStringLiteral("words_from")).toDouble(),
                utterance.value(QStringLiteral("until")).toDouble(std::numeric_limits<double>::infinity()),
                expected.words.empty() ? 0.0 : expected.words.back().end);
            expected.textTokens.insert(expected.textTokens.end(), own.textTokens.begin(), own.textTokens.end());
            expected.words.insert(expected.words.end(), own.words.begin(), own.words.end());
        }
        // A fixture that parsed to nothing would pass the length check with 0 samples and skip the
        // loop; this count makes it fail.
        QVERIFY(decoded >= 3);

        UtteranceStream::Rules rules = ParakeetStream::rules();
        // Longer than any pause here, and half the maximum still lets a sample count be added
        // without wrapping round.
        rules.guessPauseSamples = std::numeric_limits<std::size_t>::max() / 2;
        UtteranceStream stream(recognizer, rules);
        feedInBlocks(stream, audio);
        const Recognition streamed = stream.finish();
        const Recognition joined = recognizer.recognition(expected);
        QCOMPARE(streamed.text, joined.text);
        QCOMPARE(idsOf(streamed), expected.textTokens);
        // A failed QCOMPARE leaves the test, so the loop below does not index past the shorter
        // list.
        QCOMPARE(streamed.tokenTimings->size(), joined.tokenTimings->size());
        for (std::size_t i = 0; i < joined.tokenTimings->size(); ++i) {
            QCOMPARE((*streamed.tokenTimings)[i].startTime, (*joined.tokenTimings)[i].startTime);
            QCOMPARE((*streamed.tokenTimings)[i].endTime, (*joined.tokenTimings)[i].endTime);
        }
    }

    // Audio that never pauses and is shorter than an utterance can grow is one utterance: the
    // recognizer's stream gives what its whole decode gives.
    void aStreamWithoutCutsIsTheWholeDecode()
    {
        std::vector<float> tone(3 * 16000);
        // The phase grows with the square of i, so the pitch rises twice as fast as the bracket
        // suggests: from 180 Hz to about 420 Hz after 3 s, at a steady amplitude of 0.2.
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.2f * float(std::sin(double(i) * 2.0 * M_PI * (180.0 + double(i) / 400.0) / 16000.0));
        ParakeetRecognizer recognizer(m_model);
        // Goes through the recognizer's own startStream, where the test above builds an
        // UtteranceStream with a changed rule.
        const std::unique_ptr<RecognitionStream> stream = recognizer.startStream(QStringLiteral("en"));
        feedInBlocks(*stream, tone);
        const Recognition streamed = stream->finish();
        const Recognition whole = recognizer.decode(tone, QStringLiteral("en"));
        QCOMPARE(streamed.text, whole.text);
        QCOMPARE(streamed.confidence, whole.confidence);
        QCOMPARE(streamed.tokenTimings, whole.tokenTimings);
    }

private:
    std::shared_ptr<const ParakeetModel> m_model;
    QJsonObject m_reference;
};

QTEST_GUILESS_MAIN(TestParakeetStream)
#include "TestParakeetStream.moc"
