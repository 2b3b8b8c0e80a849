/*
 * Checks that a transcriber owning two engines passes calls to the one the settings or a later
 * choice name, and that a recording under way is not moved by a new choice. Two fakes with
 * different texts, warmth and call counters go in, so that an answer or a count shows which engine
 * was reached. The recording test depends on call order: begin, choose, hear, end, then
 * transcribe.
 */
#include "Engine/Transcription/MainTranscriptionModel.h"
#include "Engine/Transcription/SwitchableTranscriber.h"
#include "Fakes/FakeRecordingListener.h"
#include "Fakes/FakeTranscriber.h"
#include "Platform/Foundation/Error.h"

#include <QTest>

class TestSwitchableTranscriber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the exact text "whisper" picks Whisper: the match minds letter case and is not trimmed.
    // An absent, empty or unknown value falls back to Parakeet.
    void everyCallGoesToTheNamedEngine_data()
    {
        QTest::addColumn<std::optional<QString>>("variable");
        QTest::addColumn<bool>("whisper");
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("parakeet") << std::optional<QString>("parakeet") << false;
        QTest::newRow("capital W") << std::optional<QString>("Whisper") << false;
        QTest::newRow("padded") << std::optional<QString>(" whisper") << false;
        QTest::newRow("whisper") << std::optional<QString>("whisper") << true;
    }

    void everyCallGoesToTheNamedEngine()
    {
        QFETCH(std::optional<QString>, variable);
        QFETCH(bool, whisper);
        RuntimeSettings settings;
        settings.mainModel = variable;
        auto parakeet = std::make_unique<FakeTranscriber>();
        auto whisperEngine = std::make_unique<FakeTranscriber>();
        parakeet->result.text = QStringLiteral("from parakeet");
        whisperEngine->result.text = QStringLiteral("from whisper");
        // The two differ in warmth so that isWarm() tells whose state it reports; with equal
        // values the check below would pass for either engine.
        parakeet->warm = true;
        whisperEngine->warm = false;
        // These references are taken before the moves below empty the unique_ptrs. The engines
        // keep their addresses, so the references hold as long as `switchable` lives.
        FakeTranscriber& chosen = whisper ? *whisperEngine : *parakeet;
        FakeTranscriber& other = whisper ? *parakeet : *whisperEngine;
        SwitchableTranscriber switchable(std::move(parakeet), std::move(whisperEngine), settings);

        QCOMPARE(toString(mainTranscriptionModel(variable)),
            whisper ? QStringLiteral("whisper") : QStringLiteral("parakeet"));
        // Whisper is not warm just because the Parakeet model is.
        QCOMPARE(switchable.isWarm(), !whisper);
        QCOMPARE(switchable.transcribeHinted({0.1f}, 16000).text, chosen.result.text);
        switchable.prewarm();
        switchable.warmUpPrimary();
        QCOMPARE(chosen.transcribeCount(), 1);
        QCOMPARE(chosen.prewarmCount(), 1);
        QCOMPARE(chosen.warmUpCount(), 1);
        QCOMPARE(other.transcribeCount() + other.prewarmCount() + other.warmUpCount(), 0);
    }

    // The error must reach the caller, with no quiet fall back to the other engine: Whisper's
    // count of 1 shows it was tried, Parakeet's 0 that nothing else was.
    void theChosenEnginesFailureComesThrough()
    {
        auto parakeet = std::make_unique<FakeTranscriber>();
        auto whisper = std::make_unique<FakeTranscriber>();
        whisper->warmUpError = QStringLiteral("no whisper model");
        FakeTranscriber& parakeetEngine = *parakeet;
        FakeTranscriber& whisperEngine = *whisper;
        RuntimeSettings settings;
        settings.mainModel = QStringLiteral("whisper");
        SwitchableTranscriber switchable(std::move(parakeet), std::move(whisper), settings);
        QVERIFY_THROWS_EXCEPTION(MirvaneError, switchable.warmUpPrimary());
        QCOMPARE(whisperEngine.warmUpCount(), 1);
        QCOMPARE(parakeetEngine.warmUpCount(), 0);
    }

    // Another engine chosen while a recording runs: the recording, its live listener and its
    // transcription stay with the engine it began with; a discarded one leaves nothing behind.
    void aRecordingKeepsTheEngineItBeganWith_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("kept") << true;
        QTest::newRow("discarded") << false;
    }
    void aRecordingKeepsTheEngineItBeganWith()
    {
        QFETCH(bool, kept);
        auto parakeet = std::make_unique<FakeTranscriber>();
        auto whisper = std::make_unique<FakeTranscriber>();
        parakeet->result.text = QStringLiteral("from parakeet");
        whisper->result.text = QStringLiteral("from whisper");
        auto live = std::make_shared<FakeRecordingListener>();
        parakeet->listener = live;
        // Without settings it starts on Parakeet, the engine that holds `live`.
        SwitchableTranscriber switchable(std::move(parakeet), std::move(whisper));
        const std::shared_ptr<RecordingListener> listener = switchable.recordingListener().lock();
        QVERIFY(listener);

        listener->recordingBegan();
        // The choice falls between the beginning and the first samples, so the two later events
        // show whether the same listener still reaches Parakeet.
        switchable.choose(MainTranscriptionModel::whisper);
        const float samples[] = {0.1f, 0.2f};
        listener->recordingHeard(samples);
        listener->recordingEnded(kept);
        QCOMPARE(live->events(), QStringList({"began", "heard 2", kept ? "ended kept" : "ended discarded"}));
        // A kept recording ties exactly one transcription to Parakeet. After a discarded one there
        // is nothing to transcribe, so the first call already goes to Whisper.
        const QString first = switchable.transcribeHinted({0.1f}, 16000).text;
        QCOMPARE(first, kept ? "from parakeet" : "from whisper");
        // The next one runs on the engine chosen.
        QCOMPARE(switchable.transcribeHinted({0.1f}, 16000).text, "from whisper");
        // The same listener now passes the new recording to Whisper, so `live` stays at its three
        // events.
        listener->recordingBegan();
        QCOMPARE(live->events().size(), 3);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSwitchableTranscriber)
#include "TestSwitchableTranscriber.moc"
