/*
 * Checks how RescueTranscriber chooses between a local engine and a cloud one, using fakes for
 * both. In on-device mode the cloud stays unasked; in fast mode it is asked when the local result
 * is shaky, when the local engine fails, or when that engine is still busy at the deadline. Each
 * behavioural test builds a Fixture, sets the fakes' answers through its raw pointers, calls the
 * transcriber, then checks the result, the cloud call count or the log. The race tests hold the
 * local engine at a gate, so its finish is decided by the test and not by timing.
 */
#include "Engine/Transcription/CloudRescueClient.h"
#include "Engine/Transcription/RescueTranscriber.h"
#include "Fakes/FakeCloudTranscription.h"
#include "Fakes/FakeTranscriber.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "support/Gate.h"

#include <QTest>

namespace {

const AudioSamples kAudio(16000, 0.1f);

// Owns one transcriber wired to two fakes. The raw pointers refer to objects handed over to the
// transcriber, so they are valid only as long as it keeps them.
struct Fixture
{
    explicit Fixture(DictationMode mode)
    {
        auto ownedPrimary = std::make_unique<FakeTranscriber>();
        auto ownedCloud = std::make_unique<FakeCloudTranscription>();
        // The pointers must be taken here: after the moves below, both unique_ptrs are null.
        primary = ownedPrimary.get();
        cloud = ownedCloud.get();
        RuntimeSettings settings;
        settings.rescueDeadline = QStringLiteral("1.5");
        rescue = std::make_unique<RescueTranscriber>(
            std::move(ownedPrimary), std::move(ownedCloud), tasks, mode, settings);
    }
    // Runs before any member is destroyed. Members go in reverse order, so without this the
    // transcriber would go first, while a task might still be using it.
    ~Fixture() { tasks.shutdown(); }

    // First, so that the tasks end before it goes.
    Gate gate;
    TaskScope tasks;
    FakeTranscriber* primary;
    FakeCloudTranscription* cloud;
    std::unique_ptr<RescueTranscriber> rescue;
};

// A confidence of 0.59 lies just under the 0.6 threshold, so in fast mode this result would
// normally send the audio to the cloud. Tests that get it back unchanged without a cloud call
// therefore prove that the check was skipped.
const TranscriptionResult kLocal {QStringLiteral("local text"), {QStringLiteral("Paris")}, 0.59f};

} // namespace

class TestRescueTranscriber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onDeviceForwardsEverything()
    {
        Fixture f(DictationMode::onDevice);
        f.primary->result = kLocal;
        f.cloud->text = QStringLiteral("cloud text");
        QCOMPARE(f.rescue->transcribeHinted(kAudio, 16000), kLocal);
        QCOMPARE(f.rescue->transcribe(kAudio, 16000), kLocal.text);

        f.primary->error = QStringLiteral("decoder broke");
        try {
            f.rescue->transcribeHinted(kAudio, 16000);
            QFAIL("the error was swallowed");
        } catch (const MirvaneError& error) {
            QCOMPARE(error.description(), QStringLiteral("decoder broke"));
        }
        // Counted after two shaky results and one failure, each of which would have led to a cloud
        // call in fast mode.
        QCOMPARE(f.cloud->calls.load(), 0);

        f.primary->warm = false;
        QVERIFY(!f.rescue->isWarm());
        f.primary->warm = true;
        QVERIFY(f.rescue->isWarm());
        f.rescue->prewarm();
        QCOMPARE(f.primary->prewarmCount(), 1);
        f.primary->warmUpError = QStringLiteral("no model");
        // The warm-up error must reach the caller. The count of 1 below also shows that the failed
        // warm-up was not repeated, and that prewarm() above did not add to it.
        QVERIFY_THROWS_EXCEPTION(MirvaneError, f.rescue->warmUpPrimary());
        QCOMPARE(f.primary->warmUpCount(), 1);
    }

    void fastModeAsksTheCloudAboutShakyResults_data()
    {
        QTest::addColumn<std::optional<float>>("confidence");
        QTest::addColumn<QString>("localText");
        QTest::addColumn<QString>("cloudText");
        QTest::addColumn<QString>("cloudError");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("cloudCalls");
        const QString local = kLocal.text;
        const QString cloud = QStringLiteral("cloud text");
        // The one row where the cloud's text wins: 0.59 is below 0.6, the local text is not empty
        // and the cloud gives an answer.
        QTest::newRow("low, cloud answers") << std::optional(0.59f) << local << cloud << QString() << cloud << 1;
        // An empty cloud answer must not wipe out usable local text, so the shaky result stays.
        QTest::newRow("low, cloud empty") << std::optional(0.59f) << local << QString() << QString() << local << 1;
        QTest::newRow("low, cloud fails")
            << std::optional(0.59f) << local << cloud << QStringLiteral("x") << local << 1;
        // The comparison is strict: 0.6 is not below 0.6, so no call is made.
        QTest::newRow("at the threshold") << std::optional(0.6f) << local << cloud << QString() << local << 0;
        // A missing confidence counts as good enough, not as zero.
        QTest::newRow("no confidence") << std::optional<float>() << local << cloud << QString() << local << 0;
        // Empty local text is returned as it is, even at 0.1, so silence does not turn into cloud
        // text.
        QTest::newRow("empty local text") << std::optional(0.1f) << QString() << cloud << QString() << QString() << 0;
    }

    void fastModeAsksTheCloudAboutShakyResults()
    {
        QFETCH(std::optional<float>, confidence);
        QFETCH(QString, localText);
        QFETCH(QString, cloudText);
        QFETCH(QString, cloudError);
        QFETCH(QString, expected);
        QFETCH(int, cloudCalls);
        Fixture f(DictationMode::fast);
        // The word list is filled in for each row, so the checks below can tell whether it was
        // kept or dropped.
        f.primary->result = TranscriptionResult {localText, kLocal.lowConfidenceWords, confidence};
        f.cloud->text = cloudText;
        f.cloud->error = cloudError;
        LogCapture log;
        const TranscriptionResult result = f.rescue->transcribeHinted(kAudio, 16000);
        QCOMPARE(result.text, expected);
        QCOMPARE(f.cloud->calls.load(), cloudCalls);
        // Taken only by the row where the cloud answers. The local word list and confidence
        // describe text that is no longer used, so the result must carry neither; in the other
        // rows both must survive.
        if (expected == cloudText && cloudCalls) {
            QCOMPARE(result, (TranscriptionResult {cloudText, {}, std::nullopt}));
        } else {
            QCOMPARE(result.sentenceConfidence, confidence);
            QCOMPARE(result.lowConfidenceWords, kLocal.lowConfidenceWords);
        }
        // The message comes before the cloud's outcome is known, so it is also expected in the
        // rows where the cloud then fails or answers with nothing.
        QCOMPARE(log.contains(QStringLiteral(
                     "mirvane: 🛟 sentence confidence 59% below 60% — asking cloud for a second opinion")),
            cloudCalls == 1);
    }

    void fastModeRescuesALocalFailure()
    {
        Fixture f(DictationMode::fast);
        f.primary->error = QStringLiteral("decoder broke");
        f.cloud->text = QStringLiteral("cloud text");
        LogCapture log;
        QCOMPARE(f.rescue->transcribeHinted(kAudio, 16000), (TranscriptionResult {f.cloud->text, {}, std::nullopt}));
        QVERIFY(log.contains(
            QStringLiteral("mirvane: 🛟 local transcriber failed (decoder broke) — trying cloud rescue")));

        // First round: the cloud answers with empty text and no error. Second round: it fails with
        // "offline". Both must end in the local error, since that one explains why there is no
        // text.
        for (const QString& cloudError : {QString(), QStringLiteral("offline")}) {
            f.cloud->text.clear();
            f.cloud->error = cloudError;
            try {
                f.rescue->transcribeHinted(kAudio, 16000);
                QFAIL("a failure became a result");
            } catch (const MirvaneError& error) {
                QCOMPARE(error.description(), QStringLiteral("decoder broke"));
            }
        }
    }

    // The local engine is held past the deadline (1.5 s, from the fixture's settings).
    void fastModeRacesASlowLocalEngine()
    {
        Fixture f(DictationMode::fast);
        f.primary->transcribeGate = &f.gate;
        f.primary->result = kLocal;
        f.cloud->text = QStringLiteral("cloud text");
        LogCapture log;
        // The gate is still shut here, so this call can return only if it does not wait for the
        // local engine once the cloud has answered.
        QCOMPARE(f.rescue->transcribeHinted(kAudio, 16000), (TranscriptionResult {f.cloud->text, {}, std::nullopt}));
        QVERIFY(log.contains(QStringLiteral("mirvane: 🛟 local transcriber past 1.5s — racing cloud rescue")));
        QVERIFY(log.contains(QStringLiteral("mirvane: 🛟 cloud rescue finished first")));
        // The local transcription is still held at the gate. It has to be let go before the
        // fixture shuts its tasks down.
        f.gate.open();
    }

    void fastModeRaceFallsBackToTheLocalEngine()
    {
        Fixture f(DictationMode::fast);
        f.primary->transcribeGate = &f.gate;
        f.primary->result = kLocal;
        f.cloud->error = QStringLiteral("offline");
        // Runs as a task because the call blocks until one side finishes, while this thread has to
        // open the gate in the meantime.
        Task<TranscriptionResult> pass
            = Task<TranscriptionResult>::start(f.tasks, [&] { return f.rescue->transcribeHinted(kAudio, 16000); });
        // Waits until the race has really begun. If the gate opened before the deadline, the 0.59
        // result would go through the confidence check, the cloud would fail, and the same text
        // would come back by another route.
        QTRY_COMPARE_WITH_TIMEOUT(f.cloud->calls.load(), 1, 60000);
        f.gate.open();
        // The local result comes back whole: no confidence check after the race.
        QCOMPARE(pass.wait(), kLocal);
    }

    void fastModeRaceWithTwoFailuresThrowsTheLocalError()
    {
        Fixture f(DictationMode::fast);
        f.primary->transcribeGate = &f.gate;
        f.primary->error = QStringLiteral("decoder broke");
        f.cloud->error = QStringLiteral("offline");
        Task<TranscriptionResult> pass
            = Task<TranscriptionResult>::start(f.tasks, [&] { return f.rescue->transcribeHinted(kAudio, 16000); });
        // As above, the race must be on first. An earlier local failure would take the path for
        // failed engines instead and leave the race untested.
        QTRY_COMPARE_WITH_TIMEOUT(f.cloud->calls.load(), 1, 60000);
        f.gate.open();
        try {
            pass.wait();
            QFAIL("a failure became a result");
        } catch (const MirvaneError& error) {
            QCOMPARE(error.description(), QStringLiteral("decoder broke"));
        }
    }

    // A cancelled dictation (Esc) gives no text and sends its audio nowhere.
    void aCancelledRaceProducesNoText()
    {
        Fixture f(DictationMode::fast);
        f.primary->transcribeGate = &f.gate;
        std::stop_source stop;
        // The stop is requested before the call, so the transcriber meets a token that is already
        // cancelled. With the gate shut, no local result can arrive to end the call.
        stop.request_stop();
        {
            // Makes the token the current one for this block only; the transcriber takes no token
            // as an argument.
            CurrentTask::Scope scope(stop.get_token());
            QVERIFY_THROWS_EXCEPTION(CancelledError, f.rescue->transcribeHinted(kAudio, 16000));
        }
        QCOMPARE(f.cloud->calls.load(), 0);
        f.gate.open();
    }

    // The same text goes to both parsers, which fall back to 2.5 and 0.6 when it is missing or
    // malformed. They differ on "-1": a deadline cannot be negative, but a threshold can. Nor is
    // the threshold capped at 1, as 1.5 shows. Padding is not trimmed, and "inf" is refused by
    // both.
    void settingsComeFromTheEnvironment_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<double>("deadline");
        QTest::addColumn<float>("threshold");
        QTest::newRow("unset") << std::optional<QString>() << 2.5 << 0.6f;
        QTest::newRow("number") << std::optional<QString>("1.5") << 1.5 << 1.5f;
        QTest::newRow("padded") << std::optional<QString>(" 1.5") << 2.5 << 0.6f;
        QTest::newRow("a word") << std::optional<QString>("high") << 2.5 << 0.6f;
        QTest::newRow("negative") << std::optional<QString>("-1") << 2.5 << -1.0f;
        QTest::newRow("endless") << std::optional<QString>("inf") << 2.5 << 0.6f;
    }

    void settingsComeFromTheEnvironment()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(double, deadline);
        QFETCH(float, threshold);
        QCOMPARE(RescueTranscriber::hedgeDeadline(text), deadline);
        QCOMPARE(RescueTranscriber::confidenceThreshold(text), threshold);
    }
};

QTEST_GUILESS_MAIN(TestRescueTranscriber)
#include "TestRescueTranscriber.moc"
