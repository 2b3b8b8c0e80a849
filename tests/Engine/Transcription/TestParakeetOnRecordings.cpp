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

namespace {

// The transcriber over the real engine with no custom words, its model loaded.
struct Warm
{
    Warm() { transcriber.warmUpPrimary(); }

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
    void transcribesCloseToTheReferences()
    {
        QVERIFY2(!SpeechRecordings::librivox().empty(), "pocketsphinx-testdata is not installed");
        Warm warm;
        ParakeetTranscriber& transcriber = warm.transcriber;
        QVERIFY(transcriber.isWarm());

        int referenceWords = 0;
        double errors = 0;
        for (const auto& recording : SpeechRecordings::librivox()) {
            const AudioSamples samples = SpeechRecordings::readSamples(recording.path);
            LogCapture log;
            const ParakeetTranscriber::Stages stages = transcriber.transcribeStages(samples, 16000);
            const int words = int(recording.reference.split(QLatin1Char(' ')).size());
            errors += SpeechRecordings::wordErrorRate(recording.reference, stages.finalText) * words;
            referenceWords += words;

            QVERIFY(!stages.words.empty());
            QVERIFY(stages.sentenceConfidence && *stages.sentenceConfidence > 0 && *stages.sentenceConfidence <= 1);
            // Times count from the start of the added silence, so speech starts after 0.4 s.
            for (const ConfidenceWord& word : stages.words) {
                QVERIFY2(word.start >= 0.4, qPrintable(QString::number(word.start)));
                QVERIFY(word.end <= 0.4 + double(samples.size()) / 16000.0 + 1e-9);
            }
            static const QRegularExpression stageTimes(
                QStringLiteral("^mirvane: ⏱ stage times — pocketsphinx \\d+ms · boost 0ms · second-ear 0ms$"));
            QCOMPARE(log.lines().filter(stageTimes).size(), 1);
            QVERIFY(log.contains(QStringLiteral("mirvane: 🎚️ sentence confidence ")));
        }
        // The decoder's error rate on these recordings is about 30%.
        const double rate = errors / referenceWords;
        QVERIFY2(rate < 0.45, qPrintable(QStringLiteral("word error rate %1").arg(rate)));
    }

    void aRecordingHeardLiveGivesTheWholeDecodesStages()
    {
        Warm warm;
        ParakeetTranscriber& transcriber = warm.transcriber;
        const std::shared_ptr<RecordingListener> listener = transcriber.recordingListener().lock();
        QVERIFY(listener);
        for (const auto& recording : SpeechRecordings::librivox()) {
            const AudioSamples samples = SpeechRecordings::readSamples(recording.path);
            const ParakeetTranscriber::Stages whole = transcriber.transcribeStages(samples, 16000);
            // 100 ms blocks, as a microphone gives them.
            listener->recordingBegan();
            for (size_t offset = 0; offset < samples.size(); offset += 1600)
                listener->recordingHeard(
                    std::span(samples).subspan(offset, std::min<size_t>(1600, samples.size() - offset)));
            listener->recordingEnded(true);
            const ParakeetTranscriber::Stages live = transcriber.transcribeStages(samples, 16000);
            QCOMPARE(live, whole);
        }
    }
};

QTEST_GUILESS_MAIN(TestParakeetOnRecordings)
#include "TestParakeetOnRecordings.moc"
