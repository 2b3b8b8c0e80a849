/*
 * Runs the base model over recordings, synthetic sounds and silence, and checks the text, word
 * timings, confidences and exceptions that come back. One recognizer is loaded on the CPU before
 * the tests and shared by those that decode, so a vocabulary prompt set in one of them has to be
 * cleared before the next decodes. The tests of model folders leave that recognizer alone: they
 * build engines and routers of their own over a temporary directory, filled with a link to the
 * base model or with dummy files. The vocabulary test reads only the tokenizer from the model
 * folder.
 */
#include "Eval/EvalWER.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Speech/SpeechEngineRouter.h"
#include "Platform/Speech/SpeechModelNotInstalledError.h"
#include "Platform/Speech/Whisper/WhisperEngine.h"
#include "Platform/Speech/Whisper/WhisperTokenizer.h"
#include "support/NonSpeechSounds.h"
#include "support/SpeechRecordings.h"
#include "support/TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <random>

namespace {

// Serves both as the folder name under Models and as the model name given to the engine, so the
// folder tests must link the model under exactly this name.
const QString kBase = QStringLiteral("openai_whisper-base");

// The shipped base model, staged into the build tree's resources by the build.
QString baseFolder()
{
    return Paths::resources() + QStringLiteral("/Models/") + kBase;
}

// Pools errors and reference words over several recordings, so a long one weighs more than a short
// one: 0 errors in 10 words and 5 in 40 make 5/50 = 10%, not the 6.25% that averaging the two
// rates would give.
struct Scored
{
    qint64 errors = 0;
    qint64 words = 0;
};

} // namespace

// Lets the sample buffers travel through the columns of a QTest data table. The macro specializes
// a Qt template, so it has to stand at global scope.
Q_DECLARE_METATYPE(std::vector<float>)

class TestWhisperEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs no test function when this one fails, which is why the tests can use
    // m_recognizer without checking it for null.
    void initTestCase()
    {
        QVERIFY2(
            WhisperEngine::holdsModel(baseFolder()), "the Whisper base model is not staged (scripts/setup fetches it)");
        QVERIFY2(!SpeechRecordings::librivox().empty(), "pocketsphinx-testdata is not installed");
        WhisperDecodingOptions greedy;
        greedy.beamSize = 1;
        // Sounds that the model can't make text of run to the limit; a short one keeps the test short.
        greedy.timeLimitBase = 5.0;
        // The engine is a temporary that is gone after this statement; the recognizer lives on
        // through the shared pointer.
        m_recognizer = WhisperEngine(WhisperPrecision::float32, greedy)
                           .loadRecognizer(baseFolder(), kBase, ComputeUnits::cpuOnly);
    }

    // The ids must agree with each other too: timestamps step by 0.02 s, so 30.00 s lies 1500 ids
    // after timestampBegin, and 50364 + 1500 = 51864 is the last id of the 51865.
    void theVocabularyHoldsThePublishedTokenIds()
    {
        const WhisperTokenizer tokenizer = WhisperTokenizer::load(baseFolder());
        const WhisperVocabulary& vocabulary = tokenizer.vocabulary();
        QCOMPARE(vocabulary.size(), 51865);
        QVERIFY(vocabulary.isMultilingual());
        const WhisperSpecialTokens& specials = vocabulary.specials();
        QCOMPARE(specials.endOfText, 50257);
        QCOMPARE(specials.startOfTranscript, 50258);
        QCOMPARE(specials.english, 50259);
        QCOMPARE(specials.transcribe, 50359);
        QCOMPARE(specials.startOfPrevious, 50361);
        QCOMPARE(specials.noSpeech, 50362);
        QCOMPARE(specials.noTimestamps, 50363);
        QCOMPARE(specials.timestampBegin, 50364);
        QCOMPARE(vocabulary.token(51864), QStringLiteral("<|30.00|>"));
        // The leading space belongs to the first token, as it does for a word in running text.
        const std::vector<int> prompt = tokenizer.encode(QStringLiteral(" Hello world."));
        QCOMPARE(QList<int>(prompt.begin(), prompt.end()), (QList<int> {2425, 1002, 13}));
    }

    void recordingsDecodeCloseToTheirTranscripts()
    {
        Scored total;
        Scored readings;
        std::vector<SpeechRecordings::Recording> recordings = SpeechRecordings::librivox();
        // Taken before the cards are appended: indices below this count are readings, the rest are
        // cards.
        const size_t readingCount = recordings.size();
        for (const SpeechRecordings::Recording& card : SpeechRecordings::cards())
            recordings.push_back(card);
        for (const SpeechRecordings::Recording& recording : recordings) {
            const std::vector<float> samples = SpeechRecordings::readSamples(recording.path);
            QVERIFY(!samples.empty());
            const Recognition recognition = m_recognizer->decode(samples, QStringLiteral("en"));
            const EvalWER::Score score = EvalWER::score(recording.reference, recognition.text);
            qInfo("%s: %s", qPrintable(QFileInfo(recording.path).fileName()), qPrintable(recognition.text));
            total.errors += score.errors();
            total.words += score.refWords;
            // The loop variable refers into the vector, so the distance of its address from data()
            // is its index. With 5 readings, index 4 still counts here and index 5, the first
            // card, does not. Iterating by value would break this.
            if (&recording - recordings.data() < std::ptrdiff_t(readingCount)) {
                readings.errors += score.errors();
                readings.words += score.refWords;
            }

            QVERIFY(recognition.confidence > 0.0f && recognition.confidence <= 1.0f);
            QVERIFY(recognition.tokenTimings && !recognition.tokenTimings->empty());
            // Samples are 16 kHz mono, so 16000 of them last one second.
            const double duration = double(samples.size()) / 16000.0;
            double lastStart = 0.0;
            QString joined;
            // The first word starts one; a piece without a leading space ("-disposed") goes on the
            // word before it.
            QVERIFY(recognition.tokenTimings->front().token.startsWith(QLatin1Char(' ')));
            for (const TokenTiming& word : *recognition.tokenTimings) {
                // Starts may repeat but not go back. A word's end is not compared with the next
                // word's start, so overlapping words would pass.
                QVERIFY(word.startTime >= lastStart && word.startTime <= word.endTime);
                QVERIFY(word.endTime <= duration + 0.05);
                QVERIFY(word.confidence >= 0.0f && word.confidence <= 1.0f);
                lastStart = word.startTime;
                joined += word.token;
            }
            // The pieces carry their own spaces, so joining them without a separator must rebuild
            // the text; only the space before the first word is trimmed.
            QCOMPARE(joined.trimmed(), recognition.text);
        }
        const double rate = double(total.errors) / double(total.words);
        const double readingRate = double(readings.errors) / double(readings.words);
        qInfo("word error rate %.1f%% over %lld words, %.1f%% of the readings", rate * 100.0, total.words,
            readingRate * 100.0);
        // Base reaches about 5% on read speech, where PocketSphinx gets a third of the words wrong.
        // The cards count their numbers as words ("five"), which Whisper writes as digits.
        QVERIFY2(readingRate < 0.08, qPrintable(QString::number(readingRate)));
        QVERIFY2(rate < 0.2, qPrintable(QString::number(rate)));
    }

    // The transcriber's lead-in: Whisper hears a recording behind digital silence as it hears it
    // alone, the words later by the silence.
    void digitalSilenceBeforeTheSoundIsNotDecoded()
    {
        const std::vector<float> samples = SpeechRecordings::readSamples(SpeechRecordings::librivox().front().path);
        QVERIFY(!samples.empty());
        // 6400 samples at 16 kHz are 0.4 s, the shift taken off each start and end below.
        std::vector<float> behindSilence(6400, 0.0f);
        behindSilence.insert(behindSilence.end(), samples.begin(), samples.end());
        const Recognition alone = m_recognizer->decode(samples, QStringLiteral("en"));
        const Recognition later = m_recognizer->decode(behindSilence, QStringLiteral("en"));
        QCOMPARE(later.text, alone.text);
        QVERIFY(alone.tokenTimings && later.tokenTimings);
        // Equal sizes are settled first, so that the loop can index both lists with the same i.
        QCOMPARE(later.tokenTimings->size(), alone.tokenTimings->size());
        for (size_t i = 0; i < alone.tokenTimings->size(); ++i) {
            QCOMPARE(later.tokenTimings->at(i).token, alone.tokenTimings->at(i).token);
            // The tolerance covers no more than rounding in doubles: the skipped silence must be
            // added back exactly, not to the nearest timestamp step.
            QVERIFY(std::abs(later.tokenTimings->at(i).startTime - alone.tokenTimings->at(i).startTime - 0.4) < 1e-9);
            QVERIFY(std::abs(later.tokenTimings->at(i).endTime - alone.tokenTimings->at(i).endTime - 0.4) < 1e-9);
        }
    }

    // The fixture's synthetic voice says "Mirvane is ready", which the model alone spells otherwise.
    void aCustomWordInThePromptIsWrittenAsSpelled()
    {
        const std::vector<float> samples
            = SpeechRecordings::readSamples(TestFixtures::path(QStringLiteral("speech/mirvane-is-ready.wav")));
        QVERIFY(!samples.empty());
        // Decoding without the prompt first shows that the spelling comes from the prompt; if the
        // model wrote it unaided, the second check would prove nothing.
        const QString unprimed = m_recognizer->decode(samples, QStringLiteral("en")).text;
        QVERIFY2(!unprimed.contains(QStringLiteral("Mirvane")), qPrintable(unprimed));
        m_recognizer->setVocabularyPrompt({QStringLiteral("Kubernetes"), QStringLiteral("Mirvane")});
        const QString primed = m_recognizer->decode(samples, QStringLiteral("en")).text;
        // Cleared before the check, because a failing QVERIFY2 returns from the test at once and
        // would leave the shared recognizer primed for the tests after it.
        m_recognizer->setVocabularyPrompt({});
        QVERIFY2(primed.contains(QStringLiteral("Mirvane is ready")), qPrintable(primed));
    }

    void noAudioDecodesToNothing()
    {
        const Recognition recognition = m_recognizer->decode({}, QStringLiteral("en"));
        QVERIFY(recognition.text.isEmpty());
        // The timings must be present but empty, so callers can tell "no words" from "no timings".
        QVERIFY(recognition.tokenTimings && recognition.tokenTimings->empty());
        QCOMPARE(recognition.confidence, 0.0f);
    }

    // Whisper hears "you" in silence, and a prompt's words in noise; a dictation of nothing must
    // paste nothing.
    void silenceAndQuietNoiseDecodeToNothing_data()
    {
        QTest::addColumn<std::vector<float>>("samples");
        QTest::addColumn<bool>("primed");
        // Tells whether text is expected; the rows of speech are there because a filter that
        // dropped everything would pass all the others.
        QTest::addColumn<bool>("speech");
        QTest::newRow("digital silence") << std::vector<float>(16000, 0.0f) << false << false;
        std::vector<float> noise(32000);
        // The fixed seed gives the same noise on each run.
        std::mt19937 random(3);
        // A deviation of 0.003 is 20 · log10(0.003) ≈ -50 dB relative to full scale.
        std::normal_distribution<float> normal(0.0f, 0.003f);
        for (float& sample : noise)
            sample = normal(random);
        QTest::newRow("noise at -50 dB") << noise << false << false;
        QTest::newRow("noise at -50 dB, custom words in the prompt") << noise << true << false;
        // Loud sounds without speech, decoded to the glossary or to captions, all within the time limit.
        QTest::newRow("white noise at -20 dB, custom words in the prompt")
            << NonSpeechSounds::whiteNoise(-20.0, 3.0) << true << false;
        QTest::newRow("hum") << NonSpeechSounds::hum(3.0) << true << false;
        QTest::newRow("melody") << NonSpeechSounds::melody(3.0) << true << false;
        QTest::newRow("silence with clicks") << NonSpeechSounds::clicks(3.0) << true << false;
        QTest::newRow("square wave") << NonSpeechSounds::squareWave(1.0) << false << false;
        std::vector<float> quiet = SpeechRecordings::readSamples(SpeechRecordings::librivox().front().path);
        // 10^(-30/20) ≈ 0.0316, which lowers the speech by 30 dB.
        for (float& sample : quiet)
            sample *= 0.0316f;
        QTest::newRow("speech 30 dB quieter") << quiet << false << true;
        QTest::newRow("speech 30 dB quieter, custom words in the prompt") << quiet << true << true;
    }

    void silenceAndQuietNoiseDecodeToNothing()
    {
        QFETCH(std::vector<float>, samples);
        QFETCH(bool, primed);
        QFETCH(bool, speech);
        if (primed)
            m_recognizer->setVocabularyPrompt(
                {QStringLiteral("Mirvane"), QStringLiteral("Kubernetes"), QStringLiteral("Siobhan")});
        const Recognition recognition = m_recognizer->decode(samples, QStringLiteral("en"));
        // Reset before the checks for the same reason as in the custom word test; for unprimed
        // rows it changes nothing.
        m_recognizer->setVocabularyPrompt({});
        // With speech true the text must not be empty; with speech false it must be.
        QVERIFY2(recognition.text.isEmpty() != speech, qPrintable(recognition.text));
        QCOMPARE(!recognition.tokenTimings->empty(), speech);
    }

    void anUnknownLanguageIsRefused()
    {
        // The samples are a tenth of a second of silence, so the language must be refused even
        // where there is nothing to decode.
        QVERIFY_THROWS_EXCEPTION(
            SpeechEngineError, m_recognizer->decode(std::vector<float>(1600, 0.0f), QStringLiteral("xx")));
    }

    void aMissingModelIsNotInstalled()
    {
        QTemporaryDir base;
        WhisperEngine engine;
        QVERIFY_THROWS_EXCEPTION(
            SpeechModelNotInstalledError, engine.downloadModel(QStringLiteral("openai_whisper-tiny"), base.path()));
        // A name must stay a folder name.
        QVERIFY_THROWS_EXCEPTION(
            SpeechEngineError, engine.downloadModel(QStringLiteral("openai_whisper-../x"), base.path()));
        // A link makes the model count as installed without copying it. The path returned is the
        // one inside the given base folder, not the link's target.
        QVERIFY(QFile::link(baseFolder(), base.filePath(kBase)));
        QCOMPARE(engine.downloadModel(kBase, base.path()), base.filePath(kBase));

        // Without a fallback the router reports the missing model just as the engine does; the
        // default router puts PocketSphinx in its place.
        SpeechEngineRouter strict(SpeechEngineRouter::Fallback::none);
        QVERIFY_THROWS_EXCEPTION(
            SpeechModelNotInstalledError, strict.downloadModel(QStringLiteral("openai_whisper-tiny"), base.path()));
    }

    void theInstalledModelsAreTheDecodableFoldersLargestFirst()
    {
        QTemporaryDir base;
        QVERIFY(QFile::link(baseFolder(), base.filePath(kBase)));
        const auto writeFile = [&](const QString& path, qint64 bytes) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Sets the size without writing any content; the listing has to work from file names
            // and sizes.
            QVERIFY(file.resize(bytes));
        };
        writeFile(base.filePath(QStringLiteral("openai_whisper-tiny/model.bin")), 1000);
        writeFile(base.filePath(QStringLiteral("openai_whisper-tiny/vocabulary.txt")), 10);
        // A truncated download without its vocabulary cannot be decoded, however large.
        writeFile(base.filePath(QStringLiteral("openai_whisper-small/model.bin")), 200'000'000);
        // Not named like a Whisper model.
        writeFile(base.filePath(QStringLiteral("other/model.bin")), 300'000'000);
        writeFile(base.filePath(QStringLiteral("other/vocabulary.json")), 10);

        // The comparison is exact, so it covers the order as well as the two folders that must be
        // left out.
        const QStringList expected {kBase, QStringLiteral("openai_whisper-tiny")};
        QCOMPARE(WhisperEngine().installedModels(base.path()), expected);
        QCOMPARE(SpeechEngineRouter().installedModels(base.path()), expected);
    }

    void pocketSphinxStandsInForAMissingWhisperModel()
    {
        QTemporaryDir base;
        LogCapture log;
        SpeechEngineRouter router;
        const QString folder = router.downloadModel(QStringLiteral("openai_whisper-tiny"), base.path());
        QCOMPARE(folder, base.filePath(QStringLiteral("pocketsphinx-en-us")));
        QVERIFY(log.contains(QStringLiteral("PocketSphinx runs 'openai_whisper-tiny'")));
        // The folder is PocketSphinx's while the name is still the Whisper model asked for; the
        // router must load a recognizer from that pair.
        QVERIFY(router.loadRecognizer(folder, QStringLiteral("openai_whisper-tiny"), ComputeUnits::cpuOnly));
    }

private:
    // Set once in initTestCase. Its vocabulary prompt is the state that carries over from one test
    // to the next.
    std::shared_ptr<SpeechRecognizer> m_recognizer;
};

// Runs on a QCoreApplication, so the tests need no display. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestWhisperEngine)
#include "TestWhisperEngine.moc"
