#include "Engine/Transcription/AlignmentMemo.h"
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Transcription/VocabularyRescorer.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "Platform/Speech/PocketSphinxTermAcoustics.h"
#include "support/SpeechRecordings.h"
#include "support/TestFixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

struct AlignmentsAtOnce
{
    const char* name;
    int count;
};

// How many alignments the rescoring after the recording makes at once.
constexpr AlignmentsAtOnce kAlignmentsAtOnce[] = {
    {"one alignment at a time", 1},
    // The spotting's decoder and the second one, after the recording.
    {"two at once", 2},
};

} // namespace

// The Parakeet pass with the booster over the real engine.
class TestBoosterOnRecordings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->path() + QStringLiteral("/defaults.json"));
        // The store seeds Mirvane on its first start.
        m_store = std::make_unique<CustomVocabularyStore>(*m_defaults);
    }

    void aMisheardCustomWordComesBack_data()
    {
        QTest::addColumn<bool>("heardLive");
        QTest::newRow("spotted after the recording") << false;
        QTest::newRow("spotted while it was made") << true;
    }

    void aMisheardCustomWordComesBack()
    {
        QFETCH(bool, heardLive);
        // The synthetic voice's "Mirvane" reaches the recognizer as "arlene". The user has
        // noted that spelling as an alias; without it the acoustic evidence (the term fits the
        // span better) is not enough, because the two spellings sound too unlike.
        CustomWord word = m_store->snapshot().front();
        word.aliases = {QStringLiteral("arlene")};
        m_store->update(word);
        ParakeetTranscriber transcriber(m_engine, *m_store, m_tasks, makeBooster(), nullptr);
        transcriber.warmUpPrimary();
        const AudioSamples samples
            = SpeechRecordings::readSamples(TestFixtures::path(QStringLiteral("speech/mirvane-is-ready.wav")));
        if (heardLive) {
            const std::shared_ptr<RecordingListener> listener = transcriber.recordingListener().lock();
            listener->recordingBegan();
            for (size_t offset = 0; offset < samples.size(); offset += 1600)
                listener->recordingHeard(
                    std::span(samples).subspan(offset, std::min<size_t>(1600, samples.size() - offset)));
            listener->recordingEnded(true);
        }
        LogCapture log;
        const ParakeetTranscriber::Stages stages = transcriber.transcribeStages(samples, 16000);
        QCOMPARE(log.contains(QStringLiteral("spotting failed")), false);
        // The alias is a custom word's spelling, so the engine's styling leaves it lower case.
        QCOMPARE(stages.raw, QStringLiteral("arlene is ready."));
        QCOMPARE(stages.boosted, QStringLiteral("Mirvane is ready."));
        QVERIFY(log.contains(QStringLiteral("mirvane: custom-words alias match (6 chars) → (7 chars).")));
    }

    void recordingsWithoutCustomWordsStayUnchanged()
    {
        QVERIFY2(!SpeechRecordings::librivox().empty(), "pocketsphinx-testdata is not installed");
        // A name the speaker says but the recognizer turns into other words, and a spelling
        // close to a confidently heard word.
        m_store->add(CustomWord::make(QStringLiteral("Dashwood")));
        m_store->add(CustomWord::make(QStringLiteral("Jon")));
        ParakeetTranscriber transcriber(m_engine, *m_store, m_tasks, makeBooster(), nullptr);
        for (const auto& recording : SpeechRecordings::librivox()) {
            const ParakeetTranscriber::Stages stages
                = transcriber.transcribeStages(SpeechRecordings::readSamples(recording.path), 16000);
            QVERIFY(!stages.raw.isEmpty());
            QCOMPARE(stages.boosted, stages.raw);
        }
    }

    void alignmentsMadeWhileRecordingScoreAsAfterIt_data()
    {
        QTest::addColumn<int>("alignmentsAtOnce");
        for (const AlignmentsAtOnce& row : kAlignmentsAtOnce)
            QTest::newRow(row.name) << row.count;
    }

    void alignmentsMadeWhileRecordingScoreAsAfterIt()
    {
        QFETCH(int, alignmentsAtOnce);
        QVERIFY2(!SpeechRecordings::librivox().empty(), "pocketsphinx-testdata is not installed");
        const HeardWhileRecording& heard = heardWhileRecordingOnce();
        int answeredAhead = 0;
        for (const RecordingHeard& recording : heard.recordings) {
            AheadMemos& memos = *recording.memos.at(alignmentsAtOnce);
            const RescoringOutput ahead
                = heard.rescorer->rescore(recording.recognition.text, recording.tokens, recording.samples,
                    recording.spots, 4.5f, 0.1, 0.4, &memos.alignments, &memos.similarities, alignmentsAtOnce);
            const RescoringOutput& after = recording.after;
            QCOMPARE(ahead.text, after.text);
            QCOMPARE(ahead.results.size(), after.results.size());
            for (size_t i = 0; i < after.results.size(); ++i) {
                const RescoringResult& a = ahead.results[i];
                const RescoringResult& b = after.results[i];
                QCOMPARE(a.proposal.originalSpan, b.proposal.originalSpan);
                QCOMPARE(a.proposal.originalScore, b.proposal.originalScore);
                QCOMPARE(a.proposal.replacement, b.proposal.replacement);
                QCOMPARE(a.proposal.replacementScore, b.proposal.replacementScore);
                QCOMPARE(a.shouldReplace, b.shouldReplace);
                QCOMPARE(a.reason, b.reason);
            }
            answeredAhead += memos.alignments.hits();
        }
        // The recordings' pauses closed utterances, so that the memo had something to answer.
        QVERIFY(answeredAhead > 0);
    }

private:
    struct AheadMemos
    {
        AlignmentMemo alignments;
        SpanSimilarityMemo similarities;
    };

    // A recording decoded as while it was made, with the alignments made ahead for each row.
    struct RecordingHeard
    {
        AudioSamples samples;
        Recognition recognition;
        std::vector<TokenTiming> tokens;
        std::vector<KeyphraseSpot> spots;
        // The rescoring after the recording, without the memo.
        RescoringOutput after;
        std::map<int, std::unique_ptr<AheadMemos>> memos;
    };

    struct HeardWhileRecording
    {
        std::unique_ptr<VocabularyRescorer> rescorer;
        std::vector<RecordingHeard> recordings;
    };

    // The stream's decode and the spotting are most of the work and the same for every row; only
    // the rescoring from the memo depends on how many alignments it makes at once.
    const HeardWhileRecording& heardWhileRecordingOnce()
    {
        if (m_heard)
            return *m_heard;
        auto fixture = std::make_unique<HeardWhileRecording>();
        const QString modelName = QStringLiteral("parakeet-tdt-0.6b-v2");
        const std::shared_ptr<SpeechRecognizer> recognizer
            = m_engine.loadRecognizer(m_engine.downloadModel(modelName), modelName, ComputeUnits::cpuOnly);
        const auto acoustics
            = PocketSphinxTermAcoustics::load(m_engine.downloadModel(QStringLiteral("parakeet-ctc-110m")));
        // Names of the book the recordings read from, and spellings close to words they say.
        QList<CustomWord> custom;
        for (const char* name : {"Dashwood", "Marianne", "Elinor", "Norland", "Willoughby", "Jon", "Barton", "Consider",
                 "Leisure", "Mirvane"})
            custom.append(CustomWord::make(QString::fromLatin1(name)));
        fixture->rescorer = std::make_unique<VocabularyRescorer>(
            acoustics, VocabularyContext {VocabularyBooster::terms(custom, BoosterAcoustics(acoustics))});
        const VocabularyRescorer& rescorer = *fixture->rescorer;
        QStringList termTexts;
        for (const VocabularyTerm& term : rescorer.context().terms)
            termTexts.append(term.text);
        for (const auto& recording : SpeechRecordings::librivox()) {
            RecordingHeard& recorded = fixture->recordings.emplace_back();
            AudioSamples& samples = recorded.samples;
            samples.assign(6400, 0.0f);
            const AudioSamples spoken = SpeechRecordings::readSamples(recording.path);
            samples.insert(samples.end(), spoken.begin(), spoken.end());
            for (const AlignmentsAtOnce& row : kAlignmentsAtOnce)
                recorded.memos.emplace(row.count, std::make_unique<AheadMemos>());
            // As while recording: the spotting holds the first decoder, the stream settles words.
            const std::unique_ptr<KeyphraseSpotting> spotting = acoustics->startSpotting(termTexts, -20);
            const std::unique_ptr<RecognitionStream> stream = recognizer->startStream(QStringLiteral("en"));
            size_t wordsHandedOn = 0;
            int wordsAligned = 0;
            for (size_t offset = 0, block = 1; offset < samples.size(); offset += 1600, ++block) {
                const std::span<const float> heard = std::span(samples).first(std::min(offset + 1600, samples.size()));
                stream->feed(heard.subspan(offset));
                spotting->feed(heard.subspan(offset));
                // The settled words when there are more, and every half second those still
                // tentative, which may change.
                const std::span<const TokenTiming> settled = stream->heardSoFar();
                if (settled.size() == wordsHandedOn && block % 5 != 0)
                    continue;
                wordsHandedOn = settled.size();
                const std::vector<TokenTiming> words = stream->heardWithTentative();
                QStringList texts;
                for (const TokenTiming& token : words)
                    texts.append(token.token.trimmed());
                for (auto& [count, memos] : recorded.memos)
                    rescorer.alignAhead(texts.join(QLatin1Char(' ')), words, heard, spotting->spotsSoFar(),
                        wordsAligned, 0.1, 0.4, memos->alignments, memos->similarities);
                wordsAligned = int(settled.size());
            }
            recorded.recognition = stream->finish();
            recorded.spots = spotting->finish();
            recorded.tokens = recorded.recognition.tokenTimings.value_or(std::vector<TokenTiming> {});
            recorded.after
                = rescorer.rescore(recorded.recognition.text, recorded.tokens, samples, recorded.spots, 4.5f, 0.1, 0.4);
        }
        m_heard = std::move(fixture);
        return *m_heard;
    }

    std::unique_ptr<VocabularyBooster> makeBooster()
    {
        auto booster
            = std::make_unique<VocabularyBooster>(*m_store, m_tasks, VocabularyBooster::engineLoader(m_engine));
        booster->warmUpFully();
        return booster;
    }

    PocketSphinxEngine m_engine;
    std::unique_ptr<HeardWhileRecording> m_heard;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<CustomVocabularyStore> m_store;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;
};

QTEST_GUILESS_MAIN(TestBoosterOnRecordings)
#include "TestBoosterOnRecordings.moc"
