/*
 * Drives the Whisper transcriber against a fake speech engine that records downloads, loads and
 * decodes. The tests cover when a model is loaded, which one is picked and what a failure leaves
 * behind. Each test builds the engine, then the task scope, then the transcriber, so destruction
 * runs in reverse and the transcriber goes before the objects it was built from.
 */
#include "Engine/Transcription/WhisperModelStore.h"
#include "Engine/Transcription/WhisperTranscriber.h"
#include "Fakes/FakeSpeechEngine.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"
#include "support/Gate.h"

#include <QTest>

class TestWhisperTranscriber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyInputLoadsNothing()
    {
        FakeSpeechEngine engine;
        TaskScope tasks;
        WhisperTranscriber whisper(engine, tasks);
        // Empty samples give a default result before any model is asked for.
        QCOMPARE(whisper.transcribeHinted({}, 16000), TranscriptionResult {});
        QCOMPARE(engine.downloadCalls.load(), 0);
    }

    void loadsOnceIntoTheWhisperFolderAndWarmsUp()
    {
        FakeSpeechEngine engine;
        // The surrounding blanks and newline must be trimmed from the result. The confidence of
        // 0.4 must not reach it either: the last field is expected to be empty.
        engine.recognizer->result.text = QStringLiteral(" Hello world. \n");
        engine.recognizer->result.confidence = 0.4f;
        TaskScope tasks;
        WhisperTranscriber whisper(engine, tasks);
        QVERIFY(!whisper.isWarm());
        // Capturing has to start before the first transcription, because that call triggers the
        // load and so writes both log lines.
        LogCapture log;
        QCOMPARE(whisper.transcribeHinted(AudioSamples(800, 0.1f), 16000),
            (TranscriptionResult {QStringLiteral("Hello world."), {}, std::nullopt}));
        QVERIFY(whisper.isWarm());
        const QString name = WhisperTranscriber::modelName(std::nullopt);
        QCOMPARE(engine.downloads, QStringList({name}));
        QCOMPARE(engine.downloadBases, QStringList({WhisperModelStore::downloadBase()}));
        // The fake joins path, model name and "cpuAndGPU" with bars. One arg call fills both %1
        // places.
        QCOMPARE(engine.loads, QStringList({QStringLiteral("/models/%1|%1|cpuAndGPU").arg(name)}));
        QCOMPARE(log.lines(),
            QStringList({QStringLiteral("mirvane: loading Whisper model '%1'…").arg(name),
                QStringLiteral("mirvane: Whisper model ready.")}));
        // The warm-up decoded one second of silence; the pass got the samples as they were.
        QCOMPARE(engine.recognizer->languages.size(), 2);
        QCOMPARE(engine.recognizer->decodedSamples, std::vector<float>(800, 0.1f));

        // With the model already in memory a further pass must not download again.
        whisper.transcribe(AudioSamples(800, 0.1f), 16000);
        QCOMPARE(engine.downloadCalls.load(), 1);
    }

    // Another model chosen while the first still loads: that load is not kept, and the next
    // dictation runs on the model chosen.
    void aModelChosenDuringALoadIsTheOneKept()
    {
        // The recognizer answers with the name of its model, so the transcribed text tells which
        // model did the decoding.
        FakeSpeechEngine engine([](const QString& model, std::span<const float>) { return Recognition {model}; });
        Gate loading;
        engine.downloadGate = &loading;
        TaskScope tasks;
        WhisperTranscriber whisper(engine, tasks, RuntimeSettings {}, nullptr);
        whisper.prewarm();
        // Once one caller waits at the gate, the download has started. Without this wait setModel
        // could run before the load and the test would miss the overlap.
        QVERIFY(QTest::qWaitFor([&] { return loading.waiting() == 1; }));
        whisper.setModel(QStringLiteral("openai_whisper-small"));
        loading.open();
        QCOMPARE(whisper.transcribe(AudioSamples(800, 0.1f), 16000), QStringLiteral("openai_whisper-small"));
        // The second pass shows that the chosen model stays in use after the outdated load has
        // ended.
        QCOMPARE(whisper.transcribe(AudioSamples(800, 0.1f), 16000), QStringLiteral("openai_whisper-small"));
        QCOMPARE(engine.downloads.last(), QStringLiteral("openai_whisper-small"));
    }

    // A failed download must leave the transcriber cold and able to try again, while a failed
    // warm-up decode must not throw the loaded model away.
    void aFailedLoadIsTriedAgainAndAFailedWarmUpIsNot()
    {
        FakeSpeechEngine engine;
        engine.downloadError = QStringLiteral("offline");
        TaskScope tasks;
        WhisperTranscriber whisper(engine, tasks);
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, whisper.warmUpPrimary());
        QVERIFY(!whisper.isWarm());
        engine.downloadError.clear();
        // A warm-up decode that fails still leaves a loaded model.
        engine.recognizer->error = QStringLiteral("decoder broke");
        whisper.warmUpPrimary();
        QVERIFY(whisper.isWarm());
        // One download failed and one succeeded; the broken warm-up caused no third.
        QCOMPARE(engine.downloadCalls.load(), 2);
        // The decoder error that the warm-up swallowed does reach a caller who asks for text.
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, whisper.transcribe({0.1f}, 16000));
    }

    void theModelNameComesFromTheSettings_data()
    {
        QTest::addColumn<std::optional<QString>>("variable");
        QTest::addColumn<QString>("name");
        QTest::newRow("unset") << std::optional<QString>() << QStringLiteral("distil-whisper_distil-large-v3_turbo");
        QTest::newRow("named") << std::optional<QString>("openai_whisper-base")
                               << QStringLiteral("openai_whisper-base");
        // Any text names the model, an empty one too.
        QTest::newRow("empty") << std::optional<QString>(QString()) << QString();
    }

    void theModelNameComesFromTheSettings()
    {
        QFETCH(std::optional<QString>, variable);
        QFETCH(QString, name);
        FakeSpeechEngine engine;
        RuntimeSettings settings;
        settings.whisperModel = variable;
        TaskScope tasks;
        WhisperTranscriber whisper(engine, tasks, settings);
        // Warming up is enough to start a download, and its recorded name shows which setting won.
        whisper.warmUpPrimary();
        QCOMPARE(engine.downloads, QStringList({name}));
    }

    void aModelWhoseWeightsAreMissingGivesWayToTheLargestInstalled_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("loaded");
        const QString turbo = QStringLiteral("distil-whisper_distil-large-v3_turbo");
        // The smaller model is listed first, so taking simply the first installed one would fail
        // this row.
        QTest::newRow("installed") << QStringList {QStringLiteral("openai_whisper-base"), turbo} << turbo;
        // The default is absent here, and small is preferred to base.
        QTest::newRow("missing") << QStringList {QStringLiteral("openai_whisper-small"),
            QStringLiteral("openai_whisper-base")}
                                 << QStringLiteral("openai_whisper-small");
        // Without an installed model there is no substitute, so the requested name is loaded
        // unchanged.
        QTest::newRow("nothing installed") << QStringList() << turbo;
    }

    void aModelWhoseWeightsAreMissingGivesWayToTheLargestInstalled()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, loaded);
        FakeSpeechEngine engine;
        engine.installed = installed;
        TaskScope tasks;
        WhisperTranscriber whisper(engine, tasks);
        LogCapture log;
        whisper.warmUpPrimary();
        QCOMPARE(engine.loads, QStringList({QStringLiteral("/models/%1|%1|cpuAndGPU").arg(loaded)}));
        const QString requested = WhisperTranscriber::modelName(std::nullopt);
        // This checks both directions: the notice must appear when a substitute was loaded and
        // must be absent when the requested model was.
        QCOMPARE(log.contains(QStringLiteral("mirvane: Whisper model '%1' is not installed; loading '%2', the "
                                             "largest installed, instead")
                                  .arg(requested, loaded)),
            loaded != requested);
    }
};

QTEST_GUILESS_MAIN(TestWhisperTranscriber)
#include "TestWhisperTranscriber.moc"
