#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "Platform/Speech/SpeechProfile.h"
#include "Platform/Speech/UtteranceBreaks.h"
#include "support/SpeechRecordings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

constexpr const char* kParakeetV2 = "parakeet-tdt-0.6b-v2";
constexpr int kAllRecordings = -1;

std::vector<float> withLeadIn(const std::vector<float>& samples)
{
    std::vector<float> padded(6400, 0.0f);
    padded.insert(padded.end(), samples.begin(), samples.end());
    return padded;
}

} // namespace

class TestPocketSphinxEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!SpeechRecordings::librivox().empty(), "pocketsphinx-testdata is not installed");
        PocketSphinxEngine engine;
        m_folder = engine.downloadModel(QString::fromLatin1(kParakeetV2));
        m_recognizer = engine.loadRecognizer(m_folder, QString::fromLatin1(kParakeetV2), ComputeUnits::cpuAndGpu);
    }

    void fetchesAModelOnlyWhenTheCacheLacksIt()
    {
        QCOMPARE(m_folder, SpeechEngine::cacheRoot() + QStringLiteral("/pocketsphinx-en-us"));
        QVERIFY(QFileInfo(m_folder + QStringLiteral("/en-us/mdef")).isFile());

        // A marker proves that the second call used the cached folder instead of copying again.
        QFile marker(m_folder + QStringLiteral("/marker"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        LogCapture log;
        PocketSphinxEngine engine;
        QCOMPARE(engine.downloadModel(QStringLiteral("parakeet-tdt-0.6b-v3")), m_folder);
        QVERIFY(marker.exists());
        QVERIFY(log.lines().isEmpty());
        QVERIFY(marker.remove());
    }

    void aFailedFetchLeavesNothingBehind()
    {
        QTemporaryDir source;
        QTemporaryDir base;
        QVERIFY(QDir(source.path()).mkdir(QStringLiteral("en-us")));
        // A link to nothing cannot be copied: the fetch fails half-way.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/mirvane"), source.path() + QStringLiteral("/en-us.lm.bin")));
        PocketSphinxEngine engine(source.path());
        QVERIFY_THROWS_EXCEPTION(
            SpeechEngineError, engine.downloadModel(QString::fromLatin1(kParakeetV2), base.path()));
        // The lock file that copies into the cache take is all that stays.
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral(".lock")});

        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, engine.downloadModel(QStringLiteral("whisper-huge"), base.path()));
        QVERIFY_THROWS_EXCEPTION(
            SpeechEngineError, engine.loadRecognizer(base.path(), QString::fromLatin1(kParakeetV2), ComputeUnits::all));
    }

    void modelNamesSelectProfiles_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("profile");
        QTest::newRow("parakeet v2") << QString::fromLatin1(kParakeetV2) << QStringLiteral("standard");
        QTest::newRow("parakeet v3") << QStringLiteral("parakeet-tdt-0.6b-v3") << QStringLiteral("wide");
        QTest::newRow("whisper default") << QStringLiteral("distil-whisper_distil-large-v3_turbo")
                                         << QStringLiteral("wide");
        QTest::newRow("whisper tiny") << QStringLiteral("openai_whisper-tiny") << QStringLiteral("quick");
        QTest::newRow("whisper small") << QStringLiteral("openai_whisper-small.en") << QStringLiteral("standard");
        QTest::newRow("unknown") << QStringLiteral("Parakeet-tdt-0.6b-v2") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void modelNamesSelectProfiles()
    {
        QFETCH(QString, model);
        QFETCH(QString, profile);
        const auto selected = SpeechProfile::forModel(model);
        QCOMPARE(selected ? selected->name : QString(), profile);
    }

    // The recordings are read speech from LibriVox; the decoder's error rate on them is about
    // 30%, so the bound catches a broken decode without demanding more than the model gives.
    void transcribesTheRecordingsCloseToTheirReferences()
    {
        int referenceWords = 0;
        double errors = 0;
        for (int index = 0; index < int(SpeechRecordings::librivox().size()); ++index) {
            const SpeechRecordings::Recording recording = SpeechRecordings::librivox().at(size_t(index));
            const std::vector<float> samples = recordingWithLeadIn(index);
            QVERIFY(samples.size() > 6400);
            const Recognition& result = decodedOnce(index);
            const int words = int(recording.reference.split(QLatin1Char(' ')).size());
            errors += SpeechRecordings::wordErrorRate(recording.reference, result.text) * words;
            referenceWords += words;

            QVERIFY(result.tokenTimings.has_value());
            const auto& tokens = *result.tokenTimings;
            QStringList tokenWords;
            double previousEnd = 0.0;
            double posteriorSum = 0.0;
            for (const TokenTiming& token : tokens) {
                QVERIFY2(token.token.startsWith(QLatin1Char(' ')), qPrintable(token.token));
                QVERIFY2(!token.token.contains(QLatin1Char('(')) && !token.token.contains(QLatin1Char('<')),
                    qPrintable(token.token));
                QVERIFY(token.tokenId >= 0);
                // Nothing is heard in the 0.4 s of silence put before the speech.
                QVERIFY2(token.startTime >= 0.4, qPrintable(QString::number(token.startTime)));
                QVERIFY(token.startTime >= previousEnd - 1e-9);
                QVERIFY(token.endTime > token.startTime);
                QVERIFY(token.confidence >= 0.0f && token.confidence <= 1.0f);
                previousEnd = token.endTime;
                posteriorSum += token.confidence;
                tokenWords.append(token.token.mid(1));
            }
            QCOMPARE(tokenWords.join(QLatin1Char(' ')), result.text);
            QVERIFY(previousEnd <= double(samples.size()) / 16000.0 + 1e-9);
            QVERIFY(!tokens.empty());
            QCOMPARE(result.confidence, float(posteriorSum / double(tokens.size())));
        }
        const double rate = errors / referenceWords;
        QVERIFY2(rate < 0.45, qPrintable(QStringLiteral("word error rate %1").arg(rate)));
    }

    void decodesStartAfresh()
    {
        const Recognition& first = decodedOnce(1);
        const Recognition second = m_recognizer->decode(recordingWithLeadIn(1), QStringLiteral("en"));
        QCOMPARE(second.text, first.text);
        QCOMPARE(*second.tokenTimings, *first.tokenTimings);
    }

    void aStreamDecodesAsTheWholeRecordingDoes_data()
    {
        QTest::addColumn<int>("recording");
        QTest::addColumn<int>("blockSamples");
        // Blocks much smaller than the decoder's pieces, as large (the recorder's), larger, and
        // across their borders.
        QTest::newRow("short, 10 ms blocks") << 1 << 160;
        QTest::newRow("short, 100 ms blocks") << 1 << 1600;
        QTest::newRow("short, half-second blocks") << 1 << 8000;
        QTest::newRow("short, uneven blocks") << 4 << 12345;
        QTest::newRow("all five recordings in one, 64 ms blocks") << kAllRecordings << 1024;
    }

    void aStreamDecodesAsTheWholeRecordingDoes()
    {
        QFETCH(int, recording);
        QFETCH(int, blockSamples);
        const std::vector<float> samples = recordingWithLeadIn(recording);
        const Recognition& whole = decodedOnce(recording);
        std::unique_ptr<RecognitionStream> stream = m_recognizer->startStream(QStringLiteral("en"));
        bool heardTentatively = false;
        for (size_t offset = 0; offset < samples.size(); offset += size_t(blockSamples)) {
            stream->feed(std::span(samples).subspan(offset, std::min(size_t(blockSamples), samples.size() - offset)));
            // Looking at the open utterance leaves the decode as it is; its words follow the
            // settled ones.
            const std::vector<TokenTiming> tentative = stream->heardTentatively();
            const std::span<const TokenTiming> settled = stream->heardSoFar();
            heardTentatively = heardTentatively || !tentative.empty();
            if (!tentative.empty() && !settled.empty())
                QVERIFY(tentative.front().startTime >= settled.back().endTime - 1e-9);
        }
        QVERIFY(heardTentatively);
        const Recognition streamed = stream->finish();
        QVERIFY(!whole.text.isEmpty());
        QCOMPARE(streamed.text, whole.text);
        QCOMPARE(streamed.confidence, whole.confidence);
        QCOMPARE(*streamed.tokenTimings, *whole.tokenTimings);
    }

    void aPauseEndsAnUtteranceAndTheTimesStayTrue()
    {
        const std::vector<float> first = SpeechRecordings::readSamples(SpeechRecordings::librivox().at(1).path);
        const std::vector<float> second = SpeechRecordings::readSamples(SpeechRecordings::librivox().at(4).path);
        std::vector<float> joined = withLeadIn(first);
        joined.resize(joined.size() + 16000, 0.0f);
        const double secondStarts = double(joined.size()) / 16000.0;
        joined.insert(joined.end(), second.begin(), second.end());
        const std::vector<TokenTiming> both = *m_recognizer->decode(joined, QStringLiteral("en")).tokenTimings;
        const std::vector<TokenTiming>& alone = *decodedOnce(4).tokenTimings;
        // The words after the pause where they are heard when the second recording is decoded
        // alone, moved by where it starts (the two decodes part where the running mean differs).
        const auto resumed = std::find_if(
            both.begin(), both.end(), [&](const TokenTiming& token) { return token.startTime >= secondStarts - 0.1; });
        QVERIFY(resumed != both.begin() && resumed != both.end());
        size_t matched = 0;
        for (auto token = resumed;
             token != both.end() && matched < alone.size() && token->token == alone[matched].token;
             ++token, ++matched) {
            const double expected = alone[matched].startTime - 0.4 + secondStarts;
            QVERIFY2(std::abs(token->startTime - expected) < 0.05,
                qPrintable(
                    QStringLiteral("%1 at %2, alone at %3").arg(token->token).arg(token->startTime).arg(expected)));
        }
        QVERIFY2(matched >= 3, qPrintable(QString::number(matched)));
        for (size_t i = 1; i < both.size(); ++i)
            QVERIFY(both[i].startTime >= both[i - 1].endTime - 1e-9);
        QVERIFY(both.back().endTime <= double(joined.size()) / 16000.0 + 1e-9);
    }

    // The five recordings end to end are 25 s of reading with no pause long enough to end an
    // utterance, so they are cut every six seconds inside the speech, and the utterance after
    // each cut hears a second of the speech before it again. The words about each cut are
    // neither lost nor doubled: the joined decode makes no more errors than the recordings
    // decoded one by one (which no cut reaches), give or take a word per cut, and no two words
    // overlap in time.
    void cutsInsideSpeechLoseAndDoubleNoWords()
    {
        QString reference;
        int errorsOneByOne = 0;
        for (int index = 0; index < int(SpeechRecordings::librivox().size()); ++index) {
            const QString said = SpeechRecordings::librivox().at(size_t(index)).reference;
            reference += QLatin1Char(' ') + said;
            errorsOneByOne += SpeechRecordings::wordErrors(said, decodedOnce(index).text);
        }
        const std::vector<float> joined = recordingWithLeadIn(kAllRecordings);
        const Recognition& result = decodedOnce(kAllRecordings);
        const int cuts = int(double(joined.size()) / double(UtteranceBreaks::kLongestSamples));
        const int errorsJoined = SpeechRecordings::wordErrors(reference, result.text);
        QVERIFY2(errorsJoined <= errorsOneByOne + cuts,
            qPrintable(QStringLiteral("%1 errors joined, %2 one by one").arg(errorsJoined).arg(errorsOneByOne)));
        const std::vector<TokenTiming>& tokens = *result.tokenTimings;
        for (size_t i = 1; i < tokens.size(); ++i)
            QVERIFY(tokens[i].startTime >= tokens[i - 1].endTime - 1e-9);
    }

    void aDroppedStreamFreesTheDecoder()
    {
        const std::vector<float> samples = recordingWithLeadIn(1);
        const Recognition& first = decodedOnce(1);
        {
            std::unique_ptr<RecognitionStream> dropped = m_recognizer->startStream(QStringLiteral("en"));
            dropped->feed(std::span(samples).first(samples.size() / 2));
        }
        // A stream holds the decoder: a decode waits for it, and then hears nothing of it.
        std::unique_ptr<RecognitionStream> holding = m_recognizer->startStream(QStringLiteral("en"));
        TaskScope tasks;
        Task<Recognition> waiting
            = Task<Recognition>::start(tasks, [&] { return m_recognizer->decode(samples, QStringLiteral("en")); });
        holding->feed(samples);
        const Recognition held = holding->finish();
        holding.reset();
        const Recognition after = waiting.wait();
        QCOMPARE(held.text, first.text);
        QCOMPARE(after.text, first.text);
        QCOMPARE(*after.tokenTimings, *first.tokenTimings);
    }

    void silenceAndLoudnessAreHandled()
    {
        const Recognition silence = m_recognizer->decode(std::vector<float>(16000, 0.0f), QStringLiteral("en"));
        QCOMPARE(silence.text, QString());
        QCOMPARE(silence.confidence, 0.0f);
        QVERIFY(silence.tokenTimings && silence.tokenTimings->empty());

        // Samples beyond ±1 are clamped, not wrapped around.
        std::vector<float> loud = withLeadIn(SpeechRecordings::readSamples(SpeechRecordings::librivox().at(1).path));
        for (float& sample : loud)
            sample *= 40.0f;
        const Recognition clipped = m_recognizer->decode(loud, QStringLiteral("en"));
        QVERIFY(clipped.tokenTimings
            && std::all_of(clipped.tokenTimings->begin(), clipped.tokenTimings->end(),
                [](const TokenTiming& t) { return t.confidence <= 1.0f; }));
    }

    void refusesOtherLanguagesAndStopsWhenCancelled()
    {
        const std::vector<float> samples = SpeechRecordings::readSamples(SpeechRecordings::librivox().at(0).path);
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, m_recognizer->decode(samples, QStringLiteral("de")));
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, m_recognizer->startStream(QStringLiteral("de")));

        std::stop_source stop;
        stop.request_stop();
        {
            CurrentTask::Scope scope(stop.get_token());
            QVERIFY_THROWS_EXCEPTION(CancelledError, m_recognizer->decode(samples, QStringLiteral("en")));
        }
        // The decoder is usable again after a cancelled decode.
        QVERIFY(!m_recognizer->decode(samples, QStringLiteral("en")).text.isEmpty());
    }

private:
    // The recording of that index, or all five end to end, after the lead-in.
    static std::vector<float> recordingWithLeadIn(int index)
    {
        std::vector<float> samples;
        for (size_t each = 0; each < SpeechRecordings::librivox().size(); ++each) {
            if (index == kAllRecordings || size_t(index) == each) {
                const std::vector<float> read = SpeechRecordings::readSamples(SpeechRecordings::librivox()[each].path);
                samples.insert(samples.end(), read.begin(), read.end());
            }
        }
        return withLeadIn(samples);
    }

    // A whole decode takes seconds, and several tests compare against the same one; that a
    // decode does not depend on those before it is a test of its own.
    const Recognition& decodedOnce(int index)
    {
        auto found = m_decodes.find(index);
        if (found == m_decodes.end())
            found = m_decodes.emplace(index, m_recognizer->decode(recordingWithLeadIn(index), QStringLiteral("en")))
                        .first;
        return found->second;
    }

    QString m_folder;
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    std::map<int, Recognition> m_decodes;
};

QTEST_GUILESS_MAIN(TestPocketSphinxEngine)
#include "TestPocketSphinxEngine.moc"
