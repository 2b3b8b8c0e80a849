#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/Parakeet/ParakeetEngine.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Parakeet/ParakeetRecognizer.h"
#include "Platform/Speech/SpeechEngineRouter.h"
#include "support/SpeechRecordings.h"
#include "support/TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kArchive = QStringLiteral("parakeet/parakeet-tdt-small/parakeet-tdt-small.nemo");

} // namespace

// A dictation with a Parakeet model folder in the engine's cache (here the reduced model NeMo
// built, under the v2 name) runs our Parakeet inference, not the Whisper stand-in.
class TestParakeetModelInCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theTranscriberRunsTheCachedParakeetModel()
    {
        // A cache of its own: a model left in the shared test home would reach every later test.
        QTemporaryDir dataHome;
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        const QString folder = ParakeetEngine::folderFor(
            SpeechEngine::cacheRoot(), ParakeetTranscriber::parakeetModelName(ParakeetTranscriber::Version::v2));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(TestFixtures::path(kArchive), folder + QStringLiteral("/parakeet-tdt-0.6b-v2.nemo")));

        QTemporaryDir store;
        UserDefaults defaults(store.filePath(QStringLiteral("defaults.json")));
        CustomVocabularyStore words(defaults);
        TaskScope tasks;
        SpeechEngineRouter engine(SpeechEngineRouter::Fallback::none);
        ParakeetTranscriber transcriber(engine, words, tasks);
        LogCapture log;
        transcriber.warmUpPrimary();
        QVERIFY(transcriber.isWarm());
        QVERIFY2(!log.lines().filter(QStringLiteral("speech engine: Parakeet runs 'parakeet-tdt-0.6b-v2'")).isEmpty(),
            qPrintable(log.lines().join(QLatin1Char('\n'))));
        QVERIFY(log.lines().filter(QStringLiteral("runs on Whisper")).isEmpty());

        const std::vector<float> samples
            = SpeechRecordings::readSamples(TestFixtures::path(QStringLiteral("parakeet/speech/spoken-0.wav")));
        QVERIFY(!samples.empty());
        const ParakeetTranscriber::Stages stages
            = transcriber.transcribeStages(AudioSamples(samples.begin(), samples.end()), 16000);
        // The same decode as the recognizer's own, of the recording behind the 0.4 s lead-in.
        std::vector<float> padded(6400, 0.0f);
        padded.insert(padded.end(), samples.begin(), samples.end());
        ParakeetRecognizer recognizer(ParakeetModel::load(TestFixtures::path(kArchive), WhisperPrecision::float32));
        const Recognition expected = recognizer.decode(padded, QStringLiteral("en"));
        QVERIFY(!expected.text.isEmpty());
        QCOMPARE(stages.raw, expected.text);
        QVERIFY(!stages.words.empty());
        QCOMPARE(stages.sentenceConfidence, std::optional<float>(expected.confidence));
        QCOMPARE(log.lines().filter(QStringLiteral("stage times — parakeet ")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestParakeetModelInCache)
#include "TestParakeetModelInCache.moc"
