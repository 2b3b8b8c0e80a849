#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "support/SpeechRecordings.h"

#include <QTemporaryDir>
#include <QTest>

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
        const AudioSamples samples = SpeechRecordings::readSamples(
            qEnvironmentVariable("MIRVANE_TEST_FIXTURES") + QStringLiteral("/speech/mirvane-is-ready.wav"));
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

private:
    std::unique_ptr<VocabularyBooster> makeBooster()
    {
        auto booster
            = std::make_unique<VocabularyBooster>(*m_store, m_tasks, VocabularyBooster::engineLoader(m_engine));
        booster->warmUpFully();
        return booster;
    }

    PocketSphinxEngine m_engine;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<CustomVocabularyStore> m_store;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;
};

QTEST_GUILESS_MAIN(TestBoosterOnRecordings)
#include "TestBoosterOnRecordings.moc"
