/*
 * Drives the dictation coordinator from key press to delivery and checks three traces it leaves:
 * the ordered list of events, the captured log, and the counters and recorded calls of the fakes.
 * A test usually scripts the fakes, records some samples, stops and runs the main queue until the
 * coordinator is idle. Where a test has to step in halfway, a Gate holds the pipeline at a chosen
 * stage until it is opened. Taking the events also clears them, so a test with two dictations can
 * look at the second on its own. Every test function and data row gets a fresh fixture, and used
 * ones are kept until the end of the run.
 */
#include "Coordinator/CoordinatorFixture.h"
#include "Engine/Personalization/PersonalizationSettingsKeys.h"
#include "Engine/Vocabulary/TextShortcut.h"
#include "Platform/Foundation/Log.h"

#include <QTemporaryDir>
#include <QTest>

using Destination = DictationDestination;
// QFETCH and addColumn carry values in a QVariant, which needs these types declared as metatypes.
// The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(DictationDestination)
Q_DECLARE_METATYPE(std::optional<DictationDestination>)
Q_DECLARE_METATYPE(FormattingStyle::Capitalization)

namespace {

// Turns plain UTF-8 literals into the list type that takeEvents() and hooks() are compared with.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

// Sets only what decides the match and the tone; the rest of the style keeps its defaults, so a
// test can change single fields afterwards. The fresh UUID keeps two profiles from sharing an id,
// and the name is what the style line in the log shows.
FormattingProfile profileFor(const QString& bundleID, const QString& name, FormattingStyle::Tone tone)
{
    FormattingProfile profile;
    profile.id = QUuid::createUuid();
    profile.name = name;
    profile.match.bundleID = bundleID;
    profile.style.tone = tone;
    return profile;
}

} // namespace

class TestDictationCoordinator : public QObject
{
    Q_OBJECT

private:
    // Holds the defaults files of all fixtures. It is declared first and therefore destroyed last,
    // after m_f and m_finished.
    QTemporaryDir m_dir;
    // Numbers the defaults files: the first fixture gets defaults-1.json, the next
    // defaults-2.json, so no test reads settings that another one wrote.
    int m_fixtures = 0;
    std::unique_ptr<CoordinatorFixture> m_f;
    // Pipelines of dropped dictations may still be finishing when a test ends; their fixtures
    // stay alive until the whole run is over.
    std::vector<std::unique_ptr<CoordinatorFixture>> m_finished;
    // Renewed for each test, so a search for a line is not answered by what an earlier test
    // logged.
    std::unique_ptr<LogCapture> m_log;

    // For lines that may be logged later than the state change a test has just seen. It keeps the
    // main queue running while it looks and returns false if the wait gives up, so callers wrap it
    // in QVERIFY.
    bool waitForLog(const QString& fragment)
    {
        return m_f->main.runUntil([&] { return m_log->contains(fragment); });
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // share a fixture either.
    void init()
    {
        // The capture comes first, so that it is in place while the fixture is being built.
        m_log = std::make_unique<LogCapture>();
        m_f = std::make_unique<CoordinatorFixture>(
            m_dir.filePath(QStringLiteral("defaults-%1.json").arg(++m_fixtures)));
        // Eleven characters, and the text that the expected events below are written against. A
        // test that needs other words overwrites it before the transcription runs.
        m_f->transcriber.result.text = QStringLiteral("hello there");
    }

    void cleanup()
    {
        // Leaves m_f null until the next init(), so nothing may use the fixture from here on.
        m_finished.push_back(std::move(m_f));
        m_log.reset();
    }

    // The too-short stop closes the microphone, moves on at once and reports nothing.
    void shortestRecordingThatIsTranscribed_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("transcribed");
        // At 16000 Hz the limit is 0.3 seconds: 0.3 × 16000 = 4800. The two rows sit on either
        // side of it, so a change from "less than" to "at most" would fail the second one.
        QTest::newRow("4,799 samples") << 4799 << false;
        QTest::newRow("4,800 samples") << 4800 << true;
    }

    void shortestRecordingThatIsTranscribed()
    {
        QFETCH(int, samples);
        QFETCH(bool, transcribed);
        QVERIFY(m_f->record(Destination::insert(), std::size_t(samples)));
        QVERIFY(waitForLog(QStringLiteral("mirvane: ▶︎ recording… (→ paste)")));
        m_f->coordinator.stop();
        // The state is compared straight after stop(), with no queue run in between: a recording
        // that is too short is given up within the call itself. The event list proves the silence,
        // as it holds neither a failure nor a transcribing step, and the missing "ramp" hook shows
        // that the formatter was not told to get ready.
        if (!transcribed) {
            QCOMPARE(m_f->coordinator.state(), DictationState::idle);
            QVERIFY(waitForLog(QStringLiteral("mirvane: ⏹ too short (4799 samples) — ignoring.")));
            QVERIFY(!m_f->capture.isOpen());
            QCOMPARE(m_f->takeEvents(), list({"recording", "idle"}));
            QCOMPARE(m_f->transcriber.transcribeCount(), 0);
            QVERIFY(!m_f->formatter.hooks().contains(QStringLiteral("ramp")));
            return;
        }
        // Also checked before the queue runs: stop() changes the state at once, while the tail and
        // the transcription follow later.
        QCOMPARE(m_f->coordinator.state(), DictationState::transcribing);
        QVERIFY(m_f->runUntilIdle());
        // Exactly the 4800 samples fed in arrive, so the tail adds no samples of its own when the
        // microphone delivers none.
        QCOMPARE(m_f->transcriber.lastSamples().size(), std::size_t(4800));
        QCOMPARE(m_f->transcriber.lastSampleRate(), 16000.0);
        QVERIFY(m_log->contains(QStringLiteral(
            "mirvane: ⏹ stopped — captured 4800 samples @ 16000 Hz (incl. 250ms tail); transcribing…")));
        // The order matters: the formatter is warmed for the recording, told to ramp up once the
        // dictation is worth transcribing, and only then given text. The argument of warm follows
        // the transcriber's warm flag; warmingUpWhileTheModelLoads sees warm(false).
        QCOMPARE(m_f->formatter.hooks(), list({"warm(true)", "ramp", "format"}));
    }

    // The sound server dies mid-hold: what was said before is transcribed, the loss is told,
    // and the next dictation records again.
    void microphoneThatGoesAwayMidRecording_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("logLine");
        // 16000 samples are above the 4800 limit, so after the loss is reported the dictation
        // takes the same path as after an ordinary stop.
        QTest::newRow("after a second of speech")
            << 16000
            << list({"recording", "microphone lost", "transcribing", "formatting", "finished: hello there", "inserting",
                   "insert: hello there", "idle"})
            << QStringLiteral(
                   "mirvane: ⏹ stopped — captured 16000 samples @ 16000 Hz (incl. 250ms tail); transcribing…");
        // 2000 samples are below the limit. A user's own short press ends silently, but here the
        // user is still holding the key, so the dictation ends with a failure.
        QTest::newRow("before anything could be transcribed")
            << 2000 << list({"recording", "microphone lost", "idle", "failure 0"})
            << QStringLiteral("mirvane: ⏹ the microphone went away before anything could be transcribed.");
    }

    void microphoneThatGoesAwayMidRecording()
    {
        QFETCH(int, samples);
        QFETCH(QStringList, events);
        QFETCH(QString, logLine);
        // Puts the callback into the same list as the other events, which lets the expected lists
        // fix its place: after recording and before whatever becomes of the samples.
        m_f->coordinator.onMicrophoneLost = [this] { m_f->note(QStringLiteral("microphone lost")); };
        QVERIFY(m_f->record(Destination::insert(), std::size_t(samples)));
        // stop() is not called before this; losing the stream is itself what ends the recording.
        QVERIFY(m_f->capture.vanish(QStringLiteral("no sound server (Connection terminated)")));
        QVERIFY(m_log->contains(QStringLiteral("mirvane: 🎙 the microphone went away (no sound server (Connection "
                                               "terminated)) — keeping the %1 samples captured")
                                    .arg(samples)));
        QVERIFY(m_f->runUntilIdle());
        QCOMPARE(m_f->takeEvents(), events);
        QVERIFY(m_log->contains(logLine));
        // The same limit as for an ordinary stop: the 16000 row is transcribed once, the 2000 row
        // not at all.
        QCOMPARE(m_f->transcriber.transcribeCount(), samples >= 4800 ? 1 : 0);
        // The key's release that follows changes nothing.
        m_f->coordinator.stop();
        QCOMPARE(m_f->coordinator.state(), DictationState::idle);

        m_f->coordinator.onMicrophoneLost = nullptr;
        QVERIFY(m_f->dictate());
        // The second dictation feeds 8000 samples. Finding exactly that many shows that nothing of
        // the lost recording, 16000 or 2000 samples, was carried over.
        QCOMPARE(m_f->transcriber.lastSamples().size(), std::size_t(8000));
    }

    void stopOnlyForItsOwner_data()
    {
        QTest::addColumn<DictationDestination>("destination");
        QTest::addColumn<std::optional<DictationDestination>>("owner");
        QTest::addColumn<bool>("stops");
        // Qt Test insists that a value has exactly the type of its column, so a plain destination
        // has to be wrapped in an optional before it goes into the owner column.
        const auto some = [](Destination d) { return std::optional<Destination>(d); };
        QTest::newRow("bubble key during a paste dictation")
            << Destination::insert() << some(Destination::bubble()) << false;
        QTest::newRow("talk key during a bubble dictation")
            << Destination::bubble() << some(Destination::insert()) << false;
        // For day dictations only the kind counts and not the target: a stop from the plan's owner
        // ends a journal recording.
        QTest::newRow("any day owner stops any day dictation")
            << Destination::day(DayVoiceTarget::journal) << some(Destination::day(DayVoiceTarget::plan)) << true;
        QTest::newRow("same kind") << Destination::bubble() << some(Destination::bubble()) << true;
        // An empty optional stands for a stop without an owner, which is not compared with the
        // destination at all.
        QTest::newRow("no owner stops anything")
            << Destination::day(DayVoiceTarget::plan) << std::optional<Destination>() << true;
    }

    void stopOnlyForItsOwner()
    {
        QFETCH(DictationDestination, destination);
        QFETCH(std::optional<DictationDestination>, owner);
        QFETCH(bool, stops);
        QVERIFY(m_f->record(destination, 8000));
        // A second start while recording changes nothing.
        m_f->coordinator.start(Destination::insert());
        // Telling in the bubble and day rows: had the second start been accepted, the destination
        // would now be insert.
        QCOMPARE(m_f->coordinator.destination(), destination);
        m_f->coordinator.stop(owner);
        // A refused stop leaves the recording running as if it had not been called, and an
        // accepted one shows at once.
        QCOMPARE(m_f->coordinator.state(), stops ? DictationState::transcribing : DictationState::recording);
        if (!stops)
            m_f->coordinator.stop();
        // In the refused rows this only works because of the ownerless stop just before; otherwise
        // the recording would go on and idle would not be reached.
        QVERIFY(m_f->runUntilIdle());
    }

    // The finish hook (history, usage, heartbeat) runs before every delivery, so that a quit
    // during the paste cannot lose the dictation; a paste that did not land is offered for
    // copying; the formatter's spaces are delivered as they are.
    void deliveryByDestination_data()
    {
        QTest::addColumn<DictationDestination>("destination");
        // The outcome travels as an int because InsertionOutcome is not declared as a metatype
        // here; the test casts it back. The bubble and day rows pass 0, which plays no part
        // because their expected events contain no insertion.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("insertThrows");
        QTest::addColumn<QStringList>("delivery");
        QTest::addColumn<QString>("logLine");
        // One space, the twelve characters of "Hello there." and one more space make the 14
        // characters in the log lines. Trimming anywhere on the way would show both in the events
        // and in the count.
        const QString t = QStringLiteral(" Hello there. ");
        QTest::newRow("pasted") << Destination::insert() << int(InsertionOutcome::pasted) << false
                                << QStringList {QStringLiteral("inserting"), QStringLiteral("insert: ") + t}
                                << QStringLiteral("mirvane: 📋 pasted 14 characters");
        // This row and the ones up to the throwing paste share one pattern: the insertion is tried
        // once, then the same text is offered for copying. Only the reason in the log differs.
        QTest::newRow("no editable field")
            << Destination::insert() << int(InsertionOutcome::noEditableField) << false
            << QStringList {QStringLiteral("inserting"), QStringLiteral("insert: ") + t,
                   QStringLiteral("paste failed: ") + t}
            << QStringLiteral("mirvane: 📋 no editable field focused — offering to copy 14 characters");
        QTest::newRow("target unchanged")
            << Destination::insert() << int(InsertionOutcome::targetUnchanged) << false
            << QStringList {QStringLiteral("inserting"), QStringLiteral("insert: ") + t,
                   QStringLiteral("paste failed: ") + t}
            << QStringLiteral("mirvane: 📋 target did not change after paste — offering to copy 14 characters");
        QTest::newRow("password field") << Destination::insert() << int(InsertionOutcome::secureField) << false
                                        << QStringList {QStringLiteral("inserting"), QStringLiteral("insert: ") + t,
                                               QStringLiteral("paste failed: ") + t}
                                        << QStringLiteral(
                                               "mirvane: 📋 password field focused — offering to copy 14 characters");
        QTest::newRow("password field not ruled out")
            << Destination::insert() << int(InsertionOutcome::secureFieldUnanswered) << false
            << QStringList {QStringLiteral("inserting"), QStringLiteral("insert: ") + t,
                   QStringLiteral("paste failed: ") + t}
            << QStringLiteral("mirvane: 📋 password field not ruled out — offering to copy 14 characters");
        QTest::newRow("paste not confirmed")
            << Destination::insert() << int(InsertionOutcome::unconfirmed) << false
            << QStringList {QStringLiteral("inserting"), QStringLiteral("insert: ") + t,
                   QStringLiteral("paste failed: ") + t}
            << QStringLiteral("mirvane: 📋 paste not confirmed — offering to copy 14 characters");
        // The outcome says pasted, but the inserter throws before it can count. The exception is
        // treated as a paste that did not land and not as a pipeline failure, so no failure event
        // appears.
        QTest::newRow("paste event failed")
            << Destination::insert() << int(InsertionOutcome::pasted) << true
            << QStringList {QStringLiteral("inserting"), QStringLiteral("insert: ") + t,
                   QStringLiteral("paste failed: ") + t}
            << QStringLiteral("mirvane: 📋 paste event failed — offering to copy 14 characters: no key event");
        // No "inserting" step here: text for the bubble or the day plan is handed over directly,
        // without the inserter.
        QTest::newRow("bubble") << Destination::bubble() << 0 << false << QStringList {QStringLiteral("bubble: ") + t}
                                << QStringLiteral("mirvane: 🫧 captured 14 characters → floating bubble");
        QTest::newRow("day plan") << Destination::day(DayVoiceTarget::plan) << 0 << false
                                  << QStringList {QStringLiteral("day 2: ") + t}
                                  << QStringLiteral("mirvane: 🗓 captured 14 characters → day plan");
    }

    void deliveryByDestination()
    {
        QFETCH(DictationDestination, destination);
        QFETCH(int, outcome);
        QFETCH(bool, insertThrows);
        QFETCH(QStringList, delivery);
        QFETCH(QString, logLine);
        m_f->formatter.transform = [](const QString&) { return QStringLiteral(" Hello there. "); };
        m_f->inserter.outcome = InsertionOutcome(outcome);
        if (insertThrows)
            m_f->inserter.error = QStringLiteral("no key event");

        QVERIFY(m_f->dictate(destination));
        // The two spaces after "finished:" are the label's own and the first character of the
        // text. The finish entry stands before the delivery in every row, including those whose
        // paste fails.
        const QStringList expected = list({"recording", "transcribing", "formatting"})
            + QStringList {QStringLiteral("finished:  Hello there. ")} + delivery + list({"idle"});
        QCOMPARE(m_f->takeEvents(), expected);
        // On failure this prints the whole captured log, which tells a changed wording from a line
        // that was not written.
        QVERIFY2(m_log->contains(logLine), qPrintable(m_log->lines().join(QLatin1Char('\n'))));
        QVERIFY(m_log->contains(QStringLiteral("mirvane: ✨ cleaned → (14 chars)")));
        // Lengths only: the words themselves never reach the log.
        QVERIFY(!m_log->contains(QStringLiteral("hello")) && !m_log->contains(QStringLiteral("Hello")));
    }

    void finishHookDurationIsLogged()
    {
        // The duration is that of the audio: 8000 samples / 16000 Hz = 0.5 seconds. A failing
        // QCOMPARE returns from the lambda only, but Qt Test still marks the test as failed.
        m_f->coordinator.onFinished = [this](const QString&, const std::optional<TargetContext>&, double seconds) {
            QCOMPARE(seconds, 0.5);
            // The hook takes time only on the manual clock, so the measurement is exact and the
            // test does not wait. 0.0805 seconds are 80.5 ms, logged as whole milliseconds: 80ms.
            m_f->clock.advance(0.0805);
        };
        QVERIFY(m_f->dictate(Destination::insert(), 8000));
        QVERIFY(m_log->contains(QStringLiteral("mirvane: ⏱ finish hook (history/usage) took 80ms before the paste")));
    }

    void failureMappingByState_data()
    {
        QTest::addColumn<bool>("microphoneFails");
        QTest::addColumn<bool>("warm");
        QTest::addColumn<bool>("formatterFails");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("microphone does not start") << true << true << false << list({"recording", "idle", "failure 0"});
        // This row and the next raise the same transcriber error; the warm flag alone decides
        // between warmingUp with failure 1 and transcribing with failure 2.
        QTest::newRow("transcription fails while warming up")
            << false << false << false << list({"recording", "warmingUp", "idle", "failure 1"});
        QTest::newRow("transcription fails")
            << false << true << false << list({"recording", "transcribing", "idle", "failure 2"});
        QTest::newRow("formatting fails")
            << false << true << true << list({"recording", "transcribing", "formatting", "idle", "failure 3"});
    }

    void failureMappingByState()
    {
        QFETCH(bool, microphoneFails);
        QFETCH(bool, warm);
        QFETCH(bool, formatterFails);
        QFETCH(QStringList, events);
        m_f->transcriber.warm = warm;
        // Handled apart because no stream opens that samples could be fed to: the test calls
        // start() itself and waits for the coordinator to fall back to idle. The "recording" event
        // still comes first, since the state changes before the microphone has answered.
        if (microphoneFails) {
            m_f->capture.nextStart = {AudioCaptureError::deviceNotFound, QStringLiteral("unplugged"), 0, 0};
            m_f->coordinator.start(Destination::insert());
            QVERIFY(m_f->runUntilIdle());
            QVERIFY(m_f->main.runUntil([&] { return m_f->takeEvents() == events; }));
            QVERIFY(
                m_log->contains(QStringLiteral("mirvane: ✗ failed to start recording: no input device (unplugged)")));
            return;
        }
        if (formatterFails)
            m_f->formatter.error = QStringLiteral("boom");
        else
            m_f->transcriber.error = QStringLiteral("boom");
        // dictate() succeeds although the pipeline fails, because it waits for idle and not for a
        // delivery; the events tell the two apart.
        QVERIFY(m_f->dictate());
        QCOMPARE(m_f->takeEvents(), events);
        QVERIFY(m_log->contains(QStringLiteral("mirvane: ✗ pipeline error: boom")));
        // Only a transcription that worked makes the model ready.
        const SpeechModelState model = formatterFails ? SpeechModelState::ready
            : warm                                    ? SpeechModelState::notStarted
                                                      : SpeechModelState::failed;
        // Traced by row: when the formatter fails, the transcription has worked, so the model is
        // ready. A warm model whose transcription fails keeps its earlier state, notStarted, as
        // one bad decode says nothing about loading. A cold model that fails on its first use
        // counts as failed.
        QCOMPARE(m_f->coordinator.speechModelState(), model);
        QVERIFY(m_f->inserter.inserted().isEmpty());
    }

    // A fault the pipeline does not expect (a failing target read, a formatter throwing
    // something that is no std::exception) still ends the dictation as a failure and returns
    // to idle, and the next dictation works.
    void unexpectedFaultEndsTheDictation_data()
    {
        QTest::addColumn<bool>("targetReadFails");
        QTest::addColumn<QString>("logged");
        // The text of the exception ends up in the log, while a thrown int has no message and is
        // logged as an unknown error.
        QTest::newRow("target read throws") << true << QStringLiteral("mirvane: ✗ pipeline error: no display");
        QTest::newRow("formatter throws a non-exception")
            << false << QStringLiteral("mirvane: ✗ pipeline error: unknown error");
    }

    void unexpectedFaultEndsTheDictation()
    {
        QFETCH(bool, targetReadFails);
        QFETCH(QString, logged);
        // Makes reading the frontmost application fail for this dictation. The expected events are
        // the same as for the formatter row, so the fault surfaces in the formatting stage and not
        // at the key press.
        if (targetReadFails)
            m_f->workspace.setFrontmostError(QStringLiteral("no display"));
        else
            m_f->formatter.transform = [](const QString&) -> QString { throw 42; };
        QVERIFY(m_f->dictate());
        QCOMPARE(m_f->takeEvents(), list({"recording", "transcribing", "formatting", "idle", "failure 3"}));
        QVERIFY(m_log->contains(logged));
        QVERIFY(m_f->inserter.inserted().isEmpty());

        // Both faults are cleared whichever was set, so this tail of the test serves both rows.
        // The identity transform brings back "hello there" unchanged.
        m_f->workspace.setFrontmostError(std::nullopt);
        m_f->formatter.transform = [](const QString& text) { return text; };
        QVERIFY(m_f->dictate());
        QCOMPARE(m_f->inserter.inserted(), QStringList {QStringLiteral("hello there")});
        QVERIFY(m_f->takeEvents().contains(QStringLiteral("finished: hello there")));
    }

    // A cancelled dictation's pipeline runs on but its result is dropped, and the next
    // dictation is not disturbed by it.
    void staleResultIsDropped_data()
    {
        QTest::addColumn<bool>("holdFormatter");
        QTest::addColumn<bool>("transcriptionFails");
        QTest::addColumn<QString>("logLine");
        // The counts show how far the result got: "hello there" has 11 characters when it is
        // dropped before formatting, and 12 once the formatter below has added its full stop.
        QTest::newRow("cancel while transcribing")
            << false << false << QStringLiteral("mirvane: ✕ cancelled — discarding transcript (11 chars).");
        QTest::newRow("cancel while formatting")
            << true << false << QStringLiteral("mirvane: ✕ cancelled — discarding transcript (12 chars).");
        // The error is still logged after the cancel, but it belongs to a dictation that nobody is
        // waiting for any more.
        QTest::newRow("transcription fails after cancel")
            << false << true << QStringLiteral("mirvane: ✗ pipeline error: decoder crashed");
    }

    void staleResultIsDropped()
    {
        QFETCH(bool, holdFormatter);
        QFETCH(bool, transcriptionFails);
        QFETCH(QString, logLine);
        // Exactly one stage gets the gate, which fixes where the pipeline stands when it is
        // cancelled.
        Gate gate;
        if (holdFormatter)
            m_f->formatter.gate = &gate;
        else
            m_f->transcriber.transcribeGate = &gate;
        if (transcriptionFails)
            m_f->transcriber.error = QStringLiteral("decoder crashed");
        m_f->formatter.transform = [](const QString& text) { return text + QLatin1Char('.'); };

        QVERIFY(m_f->record(Destination::insert(), 8000));
        m_f->coordinator.stop();
        // Waits until the pipeline is held at the gate. Cancelling earlier could hit the
        // recording's tail instead, which is a different path.
        QVERIFY(m_f->main.runUntil([&] { return gate.waiting() == 1; }));
        m_f->coordinator.cancel();
        // The coordinator is idle at once, although the old pipeline is still held at the gate.
        QCOMPARE(m_f->coordinator.state(), DictationState::idle);
        const QString was = holdFormatter ? QStringLiteral("Formatting…") : QStringLiteral("Transcribing…");
        QVERIFY(
            m_log->contains(QStringLiteral("mirvane: ✕ dictation cancelled (was %1) — result discarded.").arg(was)));
        // Lets the cancelled pipeline run on. Its log line is the sign that it has got as far as
        // dropping its result, so the next dictation starts only after that.
        gate.open();
        QVERIFY(waitForLog(logLine));

        // Whatever the old pipeline still posts runs before the next dictation's steps.
        m_f->formatter.gate = nullptr;
        // The gate is a local of this test, while the fixture lives on in m_finished, so neither
        // fake may keep a pointer to it.
        m_f->transcriber.transcribeGate = nullptr;
        m_f->transcriber.error.reset();
        // Throws away the first dictation's events. Anything the old pipeline still posts after
        // this would turn up in the exact list below and fail it.
        m_f->takeEvents();
        QVERIFY(m_f->dictate());
        QCOMPARE(m_f->takeEvents(),
            list({"recording", "transcribing", "formatting", "finished: hello there.", "inserting",
                "insert: hello there.", "idle"}));
    }

    // Esc stops a running decode at its next step instead of leaving it to run to its end.
    void cancelStopsTheRunningDecode()
    {
        // The test releases nothing in this case, so only the cancel can end the decode.
        m_f->transcriber.decodesUntilStopped = true;
        QVERIFY(m_f->record(Destination::insert(), 8000));
        m_f->coordinator.stop();
        // The decode has to be under way first; a cancel before that would leave nothing to stop.
        QVERIFY(m_f->main.runUntil([&] { return m_f->transcriber.transcribeCount() == 1; }));
        m_f->coordinator.cancel();
        QVERIFY(waitForLog(QStringLiteral("mirvane: ✕ cancelled — transcription stopped.")));

        m_f->transcriber.decodesUntilStopped = false;
        m_f->takeEvents();
        QVERIFY(m_f->dictate());
        QCOMPARE(m_f->takeEvents().last(), QStringLiteral("idle"));
        // A decode stopped on request ends with its own log line and must not be taken for an
        // error, neither in the cancelled dictation nor in the one after it.
        QVERIFY(!m_log->contains(QStringLiteral("pipeline error")));
    }

    void cancelDuringTheTailThenStartAgain()
    {
        m_f->record(Destination::insert(), 8000);
        m_f->coordinator.stop();
        // Still within the quarter-second tail of the first recording.
        m_f->coordinator.cancel();
        QVERIFY(m_f->record(Destination::insert(), 6000));
        // One stream for each start, so the second dictation does not take over the stream left
        // open for the first one's tail.
        QCOMPARE(m_f->capture.startedDevices().size(), 2);
        // The new start closed the first stream before it opened its own.
        QCOMPARE(m_f->capture.stopCount(), 1);

        // Set before the second stop, so the inserted text shows which dictation was delivered.
        m_f->transcriber.result.text = QStringLiteral("second");
        m_f->coordinator.stop();
        QVERIFY(m_f->runUntilIdle());
        // One transcription of 6000 samples: the cancelled recording was not transcribed, and its
        // 8000 samples were not put in front of the new ones, which would have given 14000.
        QCOMPARE(m_f->transcriber.transcribeCount(), 1);
        QCOMPARE(m_f->transcriber.lastSamples().size(), std::size_t(6000));
        QVERIFY(m_f->inserter.inserted() == QStringList {QStringLiteral("second")});
        QVERIFY(!m_f->capture.isOpen());
    }

    void emptyResultDeliversNothing_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("empty transcript") << QString() << QString();
        // The transcript has words but the cleanup leaves only blanks, so the check for emptiness
        // has to look at the formatted text and ignore white space.
        QTest::newRow("only white space after cleanup") << QStringLiteral("um") << QStringLiteral(" \n\t ");
    }

    void emptyResultDeliversNothing()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, formatted);
        m_f->transcriber.result.text = transcript;
        // Captured by value, because the fixture keeps this function beyond the end of the test.
        m_f->formatter.transform = [formatted](const QString&) { return formatted; };
        QVERIFY(m_f->dictate());
        // The formatting step is passed even with an empty transcript. No "finished" entry
        // appears, so nothing goes into the history, and "empty" is reported only once the state
        // is idle again.
        QCOMPARE(m_f->takeEvents(), list({"recording", "transcribing", "formatting", "idle", "empty"}));
        QVERIFY(m_log->contains(QStringLiteral("mirvane: 📝 empty transcript — nothing to deliver")));
        QVERIFY(m_f->inserter.inserted().isEmpty());
    }

    void warmingUpWhileTheModelLoads()
    {
        QList<SpeechModelState> published;
        m_f->coordinator.onSpeechModelStateChange = [&](SpeechModelState state) { published << state; };
        m_f->transcriber.warm = false;
        m_f->transcriber.result.lowConfidenceWords = {QStringLiteral("there")};
        QVERIFY(m_f->dictate());
        // A cold model shows as warmingUp in place of transcribing; the rest of the sequence does
        // not change, so only the first three entries are compared.
        QCOMPARE(m_f->takeEvents().mid(0, 3), list({"recording", "warmingUp", "formatting"}));
        QVERIFY(m_log->contains(QStringLiteral("; model still loading — warming up…")));
        QVERIFY(m_log->contains(QStringLiteral("mirvane: 💡 cleanup hints: 1 word(s)")));
        // The transcriber's low-confidence words reach the formatter as hints, while the log gives
        // only their number.
        QCOMPARE(m_f->formatter.calls().first().hints, QStringList {QStringLiteral("there")});
        QCOMPARE(m_f->formatter.hooks().first(), QStringLiteral("warm(false)"));
        // No preparing entry, as nobody called prewarm(): the first transcription that works takes
        // the model straight to ready.
        QCOMPARE(published, QList<SpeechModelState> {SpeechModelState::ready});
    }

    void prewarmWaitsForThePrimaryModelOnce()
    {
        QList<SpeechModelState> published;
        m_f->coordinator.onSpeechModelStateChange = [&](SpeechModelState state) { published << state; };
        Gate gate;
        m_f->transcriber.warm = false;
        m_f->transcriber.warmUpGate = &gate;
        m_f->coordinator.prewarm();
        // The first warm-up is now under way and held, so the second prewarm() meets a model that
        // is still loading.
        QVERIFY(m_f->main.runUntil([&] { return gate.waiting() == 1; }));
        m_f->coordinator.prewarm();
        // Both calls are passed on to the transcriber, but the second joins the wait already going
        // on: one warm-up, and preparing published once.
        QCOMPARE(m_f->transcriber.prewarmCount(), 2);
        QCOMPARE(m_f->transcriber.warmUpCount(), 1);
        QCOMPARE(published, QList<SpeechModelState> {SpeechModelState::preparing});
        // The formatter waits its turn: its prewarm comes only after the speech model has finished
        // loading.
        QVERIFY(m_f->formatter.hooks().isEmpty());

        gate.open();
        QVERIFY(m_f->main.runUntil([&] { return m_f->formatter.hooks().contains(QStringLiteral("prewarm")); }));
        QCOMPARE(published, (QList<SpeechModelState> {SpeechModelState::preparing, SpeechModelState::ready}));

        // Once warm, prewarming publishes nothing more.
        m_f->coordinator.prewarm();
        // Still the two entries from before: preparing and ready.
        QCOMPARE(published.size(), 2);
    }

    void warmUpFailureIsReportedOnlyWhenIdle_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("idle") << false;
        QTest::newRow("while recording") << true;
    }

    void warmUpFailureIsReportedOnlyWhenIdle()
    {
        QFETCH(bool, recording);
        Gate gate;
        m_f->transcriber.warm = false;
        m_f->transcriber.warmUpGate = &gate;
        // The warm-up fails once the gate opens, which gives the second row time to start
        // recording first.
        m_f->transcriber.warmUpError = QStringLiteral("model missing");
        m_f->coordinator.prewarm();
        if (recording)
            QVERIFY(m_f->record(Destination::insert(), 100));
        gate.open();
        QVERIFY(m_f->main.runUntil([&] { return m_f->coordinator.speechModelState() == SpeechModelState::failed; }));
        QVERIFY(m_log->contains(QStringLiteral("mirvane: ✗ speech model warm-up failed: model missing")));
        // The failure is logged in both rows, but the event comes only when idle, so that a
        // recording in progress is not interrupted by a message about the model.
        QCOMPARE(m_f->takeEvents().contains(QStringLiteral("failure 1")), !recording);
        // The formatter is prewarmed even though the speech model failed; the failure does not end
        // the chain.
        QVERIFY(m_f->main.runUntil([&] { return m_f->formatter.hooks().contains(QStringLiteral("prewarm")); }));
        // Ends the recording in the second row, whose 100 samples are not meant to be transcribed.
        m_f->coordinator.cancel();
    }

    // Switching applications mid-dictation: the style and the callbacks follow the new one.
    void targetChangeMidDictation()
    {
        // Only the application switched to has a profile, so a professional tone can come from
        // nowhere but the second look at the target.
        m_f->personalization.add(
            profileFor(QStringLiteral("code"), QStringLiteral("Code"), FormattingStyle::Tone::professional));
        QVERIFY(m_f->record(Destination::insert(), 8000));
        // The target of the press has to be read before the switch. Without this wait both reads
        // could see the second application, and no change would be logged.
        QVERIFY(m_f->main.runUntil([&] { return m_f->workspace.frontmostReads() >= 1; }));
        m_f->workspace.setFrontmost(ApplicationInfo {QStringLiteral("code"), QStringLiteral("Visual Studio Code"), 43});
        m_f->coordinator.stop();
        QVERIFY(m_f->runUntilIdle());

        QVERIFY(m_log->contains(
            QStringLiteral("mirvane: 🎯 target changed mid-dictation (Text Editor → Visual Studio Code)")));
        // The style actually handed to the formatter, not merely the one named in the log.
        const FormattingStyle used = m_f->formatter.calls().first().style;
        QVERIFY(used.tone == FormattingStyle::Tone::professional);
        QVERIFY(
            m_log->contains(QStringLiteral("mirvane: 🎯 style “Code” (%1) for Visual Studio Code").arg(used.summary())));
        QVERIFY(
            m_log->contains(QStringLiteral("mirvane: ✨ cleanup left text unchanged — style did NOT visibly apply")));
        // The finish hook is given the application in front at the stop and not the one at the
        // press.
        QCOMPARE(m_f->finishedTarget->bundleID, QStringLiteral("code"));
    }

    // The field is looked at while the key is held, and the paste is handed that look; the
    // first letter may follow the caret only where the style writes sentence capitals.
    void pasteIsHandedTheLookFromThePress_data()
    {
        using Capitalization = FormattingStyle::Capitalization;
        // The test expects the first letter to follow the caret in one combination only: sentence
        // capitals without code mode. Code mode overrules the capitals in the last row.
        QTest::addColumn<Capitalization>("capitalization");
        QTest::addColumn<bool>("codeMode");
        QTest::addColumn<bool>("followsCaret");
        QTest::newRow("sentence capitals") << Capitalization::sentence << false << true;
        QTest::newRow("lower case") << Capitalization::lowercase << false << false;
        QTest::newRow("as spoken") << Capitalization::asSpoken << false << false;
        QTest::newRow("code mode") << Capitalization::sentence << true << false;
    }

    void pasteIsHandedTheLookFromThePress()
    {
        QFETCH(FormattingStyle::Capitalization, capitalization);
        QFETCH(bool, codeMode);
        QFETCH(bool, followsCaret);
        // Matches the text editor that is in front by default, so the style of the row applies to
        // this dictation.
        FormattingProfile profile = profileFor(
            QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Editor"), FormattingStyle::Tone::verbatim);
        profile.style.capitalization = capitalization;
        profile.style.codeMode = codeMode;
        m_f->personalization.add(profile);
        TaskScope& tasks = m_f->tasks;
        // Replaces the look at the field with a task that has a known answer. 42 is also the
        // number CoordinatorServices gives its frontmost text editor.
        m_f->inserter.readingAhead = [&tasks] {
            return Task<CaretReading>::start(tasks, [] {
                return CaretReading {42, std::nullopt, QStringLiteral("Dear Sam,")};
            });
        };
        QVERIFY(m_f->dictate(Destination::insert()));
        // One look for the whole dictation; the paste gets that reading and does not start
        // another.
        QCOMPARE(m_f->inserter.readsAhead(), 1);
        const std::vector<TextInserter::Hints> hints = m_f->inserter.hints();
        QCOMPARE(hints.size(), std::size_t(1));
        QCOMPARE(hints.front().firstLetterFollowsCaret, followsCaret);
        // Checked before it is dereferenced in the next line. wait() then yields the reading of
        // that very task, recognisable by the text before the caret.
        QVERIFY(hints.front().earlierReading);
        QCOMPARE(hints.front().earlierReading->wait().before, std::optional<QString>(QStringLiteral("Dear Sam,")));
    }

    void bubbleAndDayIgnoreStylesAndSites_data()
    {
        QTest::addColumn<DictationDestination>("destination");
        QTest::newRow("bubble") << Destination::bubble();
        QTest::newRow("day journal") << Destination::day(DayVoiceTarget::journal);
    }

    void bubbleAndDayIgnoreStylesAndSites()
    {
        QFETCH(DictationDestination, destination);
        // Everything that could apply a style or a site is set up: site matching is on, the
        // browser shows a page and a profile matches it. The checks below therefore show that
        // these destinations skip it all, not that there was nothing to find.
        m_f->defaults.setBoolean(PersonalizationSettingsKeys::siteMatching, true);
        m_f->workspace.setFrontmost(ApplicationInfo {QStringLiteral("firefox"), QStringLiteral("Firefox"), 44});
        // 44 is the number given to the browser just above, so the address belongs to the
        // application in front.
        m_f->accessibility.setDocumentUrl(44, AccessibilityText {QStringLiteral("https://mail.example.com/inbox"), {}});
        m_f->personalization.add(
            profileFor(QStringLiteral("firefox"), QStringLiteral("Web"), FormattingStyle::Tone::casual));

        QVERIFY(m_f->dictate(destination));
        QCOMPARE(m_f->inserter.readsAhead(), 0);
        QCOMPARE(m_f->formatter.calls().first().style, m_f->personalization.defaultStyle());
        QVERIFY(!m_log->contains(QStringLiteral("🎯 style")));
        // The page address is not even asked for, so the finished target names the application but
        // has no host.
        QVERIFY(m_f->accessibility.asked().empty());
        QCOMPARE(m_f->finishedTarget->bundleID, QStringLiteral("firefox"));
        QVERIFY(!m_f->finishedTarget->host);
    }

    // Shortcuts are expanded before formatting; custom words are masked from the formatter and
    // come back in their own spelling.
    void shortcutsAndCustomWords()
    {
        // Traced: "send Mirvane to my address" becomes "send Mirvane to 12 Quay Street", the 30
        // characters of the log line.
        m_f->shortcuts.add(TextShortcut::make(QStringLiteral("my address"), QStringLiteral("12 Quay Street")));
        m_f->transcriber.result.text = QStringLiteral("send Mirvane to my address");
        // Upper case changes whatever the formatter gets to see, so the one word that comes back
        // in its own spelling must have been hidden from it. The mask also has to survive the
        // change of case, or the word could not be put back.
        m_f->formatter.transform = [](const QString& text) { return text.toUpper(); };
        QVERIFY(m_f->dictate());

        // What the formatter was given: the shortcut is already expanded, the custom word already
        // masked.
        const QString masked = m_f->formatter.calls().first().text;
        QVERIFY(!masked.contains(QStringLiteral("Mirvane")));
        QVERIFY(masked.contains(QStringLiteral("12 Quay Street")));
        QCOMPARE(m_f->inserter.inserted(), QStringList {QStringLiteral("SEND Mirvane TO 12 QUAY STREET")});
        QVERIFY(m_log->contains(QStringLiteral("mirvane: 🔤 snippet expanded → (30 chars)")));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDictationCoordinator)
#include "TestDictationCoordinator.moc"
