/*
 * Measures the transcriber with a real PocketSphinx engine against recordings whose reference
 * texts are known, then checks that feeding the same audio live gives the same result. One warmed
 * transcriber is built before the tests and shared by both. Whole transcriptions are made on first
 * request and kept by recording index, so the live test compares against the results the accuracy
 * test judged. Each live recording must be begun, heard and ended before its samples are
 * transcribed, because that call is what collects the live result.
 */
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "support/SpeechRecordings.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// The transcriber over the real engine with no custom words, its model loaded.
struct Warm
{
    // The body runs after the members below are built, so the engine, the store and the task scope
    // are ready when the model loads.
    Warm() { transcriber.warmUpPrimary(); }

    // The order of these members matters: each is built from those above it, and destruction runs
    // backwards, so the transcriber goes before the tasks, engine and store it was given.
    QTemporaryDir folder;
    UserDefaults defaults {folder.path() + QStringLiteral("/defaults.json")};
    CustomVocabularyStore store {defaults};
    PocketSphinxEngine engine;
    TaskScope tasks;
    ParakeetTranscriber transcriber {engine, store, tasks};
};

} // namespace

// The transcriber over the real engine, on the LibriVox recordings of pocketsphinx-testdata.
class TestParakeetOnRecordings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the tests and skips them if it fails, so they can use m_warm
    // without checking it.
    void initTestCase()
    {
        QVERIFY2(!SpeechRecordings::librivox().empty(), "pocketsphinx-testdata is not installed");
        m_warm = std::make_unique<Warm>();
        QVERIFY(m_warm->transcriber.isWarm());
    }

    // The rate is weighted by reference length, so a short recording can't dominate. With 10 words
    // at 0.3 and 30 words at 0.1 the errors are 3 + 3, and the rate is 6 / 40 = 0.15, not the
    // plain mean of 0.2.
    void transcribesCloseToTheReferences()
    {
        int referenceWords = 0;
        double errors = 0;
        for (size_t index = 0; index < SpeechRecordings::librivox().size(); ++index) {
            const SpeechRecordings::Recording recording = SpeechRecordings::librivox().at(index);
            const Transcribed& transcribed = transcribedWholeOnce(index);
            const ParakeetTranscriber::Stages& stages = transcribed.stages;
            const int words = int(recording.reference.split(QLatin1Char(' ')).size());
            errors += SpeechRecordings::wordErrorRate(recording.reference, stages.finalText) * words;
            referenceWords += words;

            QVERIFY(!stages.words.empty());
            QVERIFY(stages.sentenceConfidence && *stages.sentenceConfidence > 0 && *stages.sentenceConfidence <= 1);
            // Times count from the start of the added silence, so speech starts after 0.4 s.
            for (const ConfidenceWord& word : stages.words) {
                QVERIFY2(word.start >= 0.4, qPrintable(QString::number(word.start)));
                // No word may end after the lead-in plus the recording: 32000 samples last 2 s, so
                // the limit is 2.4 s. The 1e-9 absorbs floating-point rounding.
                QVERIFY(word.end <= 0.4 + double(transcribed.samples.size()) / 16000.0 + 1e-9);
            }
            // The pattern demands exactly 0ms for the boost and the second ear, since Warm gives
            // the transcriber neither.
            static const QRegularExpression stageTimes(
                QStringLiteral("^mirvane: ⏱ stage times — pocketsphinx \\d+ms · boost 0ms · second-ear 0ms$"));
            QCOMPARE(transcribed.log.filter(stageTimes).size(), 1);
            QVERIFY(!transcribed.log.filter(QStringLiteral("mirvane: 🎚️ sentence confidence ")).isEmpty());
        }
        // The decoder's error rate on these recordings is about 30%.
        const double rate = errors / referenceWords;
        QVERIFY2(rate < 0.45, qPrintable(QStringLiteral("word error rate %1").arg(rate)));
    }

    void aRecordingHeardLiveGivesTheWholeDecodesStages()
    {
        ParakeetTranscriber& transcriber = m_warm->transcriber;
        const std::shared_ptr<RecordingListener> listener = transcriber.recordingListener().lock();
        QVERIFY(listener);
        for (size_t index = 0; index < SpeechRecordings::librivox().size(); ++index) {
            const Transcribed& whole = transcribedWholeOnce(index);
            const AudioSamples& samples = whole.samples;
            // 100 ms blocks, as a microphone gives them.
            listener->recordingBegan();
            // The last block is cut to what remains: 16500 samples make ten blocks of 1600 and one
            // of 500.
            for (size_t offset = 0; offset < samples.size(); offset += 1600)
                listener->recordingHeard(
                    std::span(samples).subspan(offset, std::min<size_t>(1600, samples.size() - offset)));
            listener->recordingEnded(true);
            // Compares every stage with the whole decode, so cutting the audio into blocks may
            // change neither the text nor the confidences.
            const ParakeetTranscriber::Stages live = transcriber.transcribeStages(samples, 16000);
            QCOMPARE(live, whole.stages);
        }
        // A whole decode after the live ones hears nothing of them.
        const Transcribed& whole = transcribedWholeOnce(1);
        QCOMPARE(transcriber.transcribeStages(whole.samples, 16000), whole.stages);
    }

private:
    struct Transcribed
    {
        AudioSamples samples;
        ParakeetTranscriber::Stages stages;
        // What the transcription logged.
        QStringList log;
    };

    // A whole transcription takes seconds and both tests look at the same ones.
    const Transcribed& transcribedWholeOnce(size_t index)
    {
        // The log is captured only on the first request, around the decode itself. The returned
        // reference stays good while other recordings are added, because a std::map does not move
        // its elements on insertion.
        auto found = m_transcribed.find(index);
        if (found == m_transcribed.end()) {
            Transcribed transcribed;
            transcribed.samples = SpeechRecordings::readSamples(SpeechRecordings::librivox().at(index).path);
            LogCapture log;
            transcribed.stages = m_warm->transcriber.transcribeStages(transcribed.samples, 16000);
            transcribed.log = log.lines();
            found = m_transcribed.emplace(index, std::move(transcribed)).first;
        }
        return found->second;
    }

    std::unique_ptr<Warm> m_warm;
    std::map<size_t, Transcribed> m_transcribed;
};

QTEST_GUILESS_MAIN(TestParakeetOnRecordings)
#include "TestParakeetOnRecordings.moc"
