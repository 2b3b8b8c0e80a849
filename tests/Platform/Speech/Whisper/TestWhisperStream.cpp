#include "Eval/EvalWER.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Whisper/WhisperEngine.h"
#include "Platform/Speech/Whisper/WhisperRecognizer.h"
#include "Platform/Speech/Whisper/WhisperStream.h"
#include "support/SpeechRecordings.h"

#include <QDir>
#include <QTest>

#include <algorithm>

namespace {

const QString kBase = QStringLiteral("openai_whisper-base");
constexpr size_t kBlock = 1600;
constexpr size_t kPause = 16000;

QString baseFolder()
{
    return Paths::resources() + QStringLiteral("/Models/") + kBase;
}

// The readings one after another, each behind a second of silence, with where each ends.
struct Dictation
{
    std::vector<float> samples;
    QString reference;
    std::vector<double> readingEnds;
};

Dictation readingsWithPauses()
{
    Dictation dictation;
    for (const SpeechRecordings::Recording& reading : SpeechRecordings::librivox()) {
        dictation.samples.insert(dictation.samples.end(), kPause, 0.0f);
        const std::vector<float> samples = SpeechRecordings::readSamples(reading.path);
        dictation.samples.insert(dictation.samples.end(), samples.begin(), samples.end());
        dictation.readingEnds.push_back(double(dictation.samples.size()) / 16000.0);
        dictation.reference += (dictation.reference.isEmpty() ? QString() : QStringLiteral(" ")) + reading.reference;
    }
    return dictation;
}

void feedBlocks(RecognitionStream& stream, std::span<const float> samples)
{
    for (size_t offset = 0; offset < samples.size(); offset += kBlock)
        stream.feed(samples.subspan(offset, std::min(kBlock, samples.size() - offset)));
}

// The two shortest readings, each shorter than an utterance that a pause may end.
std::vector<SpeechRecordings::Recording> shortReadings()
{
    std::vector<SpeechRecordings::Recording> readings = SpeechRecordings::librivox();
    const auto length
        = [](const SpeechRecordings::Recording& reading) { return SpeechRecordings::readSamples(reading.path).size(); };
    std::sort(readings.begin(), readings.end(),
        [&](const SpeechRecordings::Recording& a, const SpeechRecordings::Recording& b) {
            return length(a) < length(b);
        });
    readings.resize(2);
    return readings;
}

// Threads of this process.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestWhisperStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(
            WhisperEngine::holdsModel(baseFolder()), "the Whisper base model is not staged (scripts/setup fetches it)");
        QVERIFY2(!SpeechRecordings::librivox().empty(), "pocketsphinx-testdata is not installed");
        WhisperDecodingOptions greedy;
        greedy.beamSize = 1;
        m_recognizer = WhisperEngine(WhisperPrecision::int8, greedy).loadRecognizer(baseFolder(), kBase, {});
        m_dictation = readingsWithPauses();
        // The compute pool's threads start with the first decode.
        m_recognizer->decode(std::span(m_dictation.samples).first(32000), QStringLiteral("en"));
    }

    void utterancesSettleWhileTheAudioArrives()
    {
        const std::unique_ptr<RecognitionStream> stream = m_recognizer->startStream(QStringLiteral("en"));
        const std::span<const float> samples(m_dictation.samples);
        // The first reading, its pause and the piece that ends in it: that utterance is cut off.
        const size_t firstEnd = size_t(m_dictation.readingEnds.front() * 16000.0);
        feedBlocks(*stream, samples.first(firstEnd + kPause));
        const auto settled = [&] {
            stream->feed({});
            return !stream->heardSoFar().empty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 120000);
        const std::vector<TokenTiming> heard(stream->heardSoFar().begin(), stream->heardSoFar().end());
        for (const TokenTiming& word : heard)
            QVERIFY(word.endTime <= m_dictation.readingEnds.front() + 0.1);

        feedBlocks(*stream, samples.subspan(firstEnd + kPause));
        const Recognition recognition = stream->finish();
        QVERIFY(recognition.tokenTimings);
        const std::vector<TokenTiming>& words = *recognition.tokenTimings;
        QVERIFY(words.size() > heard.size());
        QVERIFY(std::equal(heard.begin(), heard.end(), words.begin()));
        QString joined;
        double lastEnd = 0.0;
        for (const TokenTiming& word : words) {
            QVERIFY(word.startTime >= lastEnd && word.endTime >= word.startTime);
            lastEnd = word.endTime;
            joined += word.token;
        }
        QCOMPARE(joined.trimmed(), recognition.text);
        // The later utterances' words are timed from the stream's start.
        QVERIFY(lastEnd > m_dictation.readingEnds[m_dictation.readingEnds.size() - 2]);
        QVERIFY(lastEnd <= m_dictation.readingEnds.back() + 0.1);
        QVERIFY(recognition.confidence > 0.5f && recognition.confidence <= 1.0f);

        const auto rateOf = [&](const QString& text) {
            const EvalWER::Score score = EvalWER::score(m_dictation.reference, text);
            return double(score.errors()) / double(score.refWords);
        };
        const double rate = rateOf(recognition.text);
        const double wholeRate = rateOf(m_recognizer->decode(samples, QStringLiteral("en")).text);
        qInfo("word error rate %.1f%% through the stream, %.1f%% decoded whole", rate * 100.0, wholeRate * 100.0);
        QVERIFY2(rate < 0.08, qPrintable(recognition.text));
    }

    void aPauseBeforeTheFinishIsDecodedWhileWaiting()
    {
        const std::vector<SpeechRecordings::Recording> readings = shortReadings();
        std::vector<float> spoken = SpeechRecordings::readSamples(readings[0].path);
        QVERIFY(spoken.size() < WhisperStream::kShortestSamples);
        spoken.insert(spoken.end(), 8000, 0.0f);
        const std::unique_ptr<RecognitionStream> stream = m_recognizer->startStream(QStringLiteral("en"));
        feedBlocks(*stream, spoken);
        QTRY_VERIFY_WITH_TIMEOUT(!stream->heardTentatively().empty(), 120000);
        const std::vector<TokenTiming> guessed = stream->heardTentatively();
        // Quiet after the guess: the finish gives the guess itself, with nothing left to decode.
        feedBlocks(*stream, std::vector<float>(4000, 0.0f));
        const Recognition recognition = stream->finish();
        QVERIFY(recognition.tokenTimings);
        QCOMPARE(*recognition.tokenTimings, guessed);
        const EvalWER::Score score = EvalWER::score(readings[0].reference, recognition.text);
        QVERIFY2(score.errors() * 5 <= score.refWords, qPrintable(recognition.text));
    }

    void speechAfterAGuessIsDecodedWithIt()
    {
        const std::vector<SpeechRecordings::Recording> readings = shortReadings();
        std::vector<float> first = SpeechRecordings::readSamples(readings[0].path);
        first.insert(first.end(), 8000, 0.0f);
        const std::unique_ptr<RecognitionStream> stream = m_recognizer->startStream(QStringLiteral("en"));
        feedBlocks(*stream, first);
        QTRY_VERIFY_WITH_TIMEOUT(!stream->heardTentatively().empty(), 120000);
        const std::vector<TokenTiming> guessed = stream->heardTentatively();
        feedBlocks(*stream, SpeechRecordings::readSamples(readings[1].path));
        // The guess is no longer what the stream hears.
        QVERIFY(stream->heardTentatively() != guessed);
        const Recognition recognition = stream->finish();
        QVERIFY(recognition.tokenTimings && recognition.tokenTimings->size() > guessed.size());
        const EvalWER::Score score
            = EvalWER::score(readings[0].reference + QStringLiteral(" ") + readings[1].reference, recognition.text);
        QVERIFY2(score.errors() * 5 <= score.refWords, qPrintable(recognition.text));
    }

    // A reading whose decode closes its last segment before the audio ends: the quiet after its
    // last word is no window of its own (one, primed with the text before, made up a sentence and
    // took seconds of temperature fallbacks). Each utterance and guess of a stream ends so.
    void theQuietAfterTheLastWordIsNotDecodedAgain_data()
    {
        QTest::addColumn<double>("quietSeconds");
        QTest::newRow("the release's tail") << 0.25;
        QTest::newRow("a pause and the tail") << 0.6;
    }

    void theQuietAfterTheLastWordIsNotDecodedAgain()
    {
        QFETCH(double, quietSeconds);
        const std::vector<SpeechRecordings::Recording> readings = SpeechRecordings::librivox();
        const auto reading
            = std::find_if(readings.begin(), readings.end(), [](const SpeechRecordings::Recording& recording) {
                  return recording.path.endsWith(QLatin1String("0880.wav"));
              });
        QVERIFY(reading != readings.end());
        std::vector<float> samples = SpeechRecordings::readSamples(reading->path);
        samples.insert(samples.end(), size_t(quietSeconds * 16000.0), 0.0f);
        // The application's beam and seeded custom word: the greedy decode ends on a lone timestamp.
        const std::shared_ptr<SpeechRecognizer> recognizer
            = WhisperEngine(WhisperPrecision::int8).loadRecognizer(baseFolder(), kBase, {});
        recognizer->setVocabularyPrompt({QStringLiteral("Mirvane")});
        auto& whisper = dynamic_cast<WhisperRecognizer&>(*recognizer);
        const WhisperTranscript transcript = whisper.transcribe(samples, QStringLiteral("en"));
        QCOMPARE(transcript.windows.size(), size_t(1));
        const Recognition recognition = whisper.recognition(transcript);
        const EvalWER::Score score = EvalWER::score(reading->reference, recognition.text);
        QVERIFY2(score.errors() * 5 <= score.refWords, qPrintable(recognition.text));
    }

    void droppingAnUnfinishedStreamLeavesNothingRunning()
    {
        const int before = threadCount();
        {
            const std::unique_ptr<RecognitionStream> stream = m_recognizer->startStream(QStringLiteral("en"));
            // Enough for an utterance to be decoding when the stream goes.
            feedBlocks(*stream,
                std::span(m_dictation.samples).first(size_t(m_dictation.readingEnds.front() * 16000.0) + kPause));
        }
        // Threads of earlier work may end meanwhile; none may be left over from this stream.
        QVERIFY2(threadCount() <= before,
            qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(before)));
        // The recognizer is free for the next decode.
        QVERIFY(
            !m_recognizer->decode(std::span(m_dictation.samples).first(48000), QStringLiteral("en")).text.isEmpty());
    }

    // Esc or quitting while the rest decodes: the decode stops at its next step, and the
    // recognizer is free for the next one.
    void aCancelledFinishStopsTheDecode()
    {
        {
            const std::unique_ptr<RecognitionStream> stream = m_recognizer->startStream(QStringLiteral("en"));
            feedBlocks(*stream, m_dictation.samples);
            std::stop_source cancelled;
            cancelled.request_stop();
            const CurrentTask::Scope scope(cancelled.get_token());
            QVERIFY_THROWS_EXCEPTION(CancelledError, stream->finish());
        }
        QVERIFY(
            !m_recognizer->decode(std::span(m_dictation.samples).first(48000), QStringLiteral("en")).text.isEmpty());
    }

    void anUnknownLanguageFailsAtTheStart()
    {
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, m_recognizer->startStream(QStringLiteral("xx")));
    }

private:
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    Dictation m_dictation;
};

QTEST_GUILESS_MAIN(TestWhisperStream)
#include "TestWhisperStream.moc"
