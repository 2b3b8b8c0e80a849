/*
 * Checks decoding that runs while a recording is still being made. Blocks passed to recordingHeard
 * are queued for two consumers, a recognizer stream and a booster listening, both starting with a
 * short silent lead-in. After recordingEnded, take hands over the result if the samples match;
 * otherwise it returns nothing and the caller has to decode the whole recording itself. Since the
 * work runs behind the caller, the tests use settle to wait for the queues and gates to hold a
 * stream in place before reading the fakes' counters.
 */
#include "Engine/Transcription/LiveTranscription.h"
#include "Fakes/FakeSpeechEngine.h"
#include "Fakes/FakeTranscriptBooster.h"
#include "Platform/Foundation/Log.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// Counted in samples and kept tiny, so totals are easy to follow: lead-in 4 + first block 3 +
// second block 2 = 9.
constexpr size_t kLeadIn = 4;

// The blocks differ in length and values, so a missing, repeated or swapped block shows up in the
// decoded samples.
const AudioSamples kFirst {0.1f, 0.2f, 0.3f};
const AudioSamples kSecond {0.4f, 0.5f};

AudioSamples joined(const AudioSamples& a, const AudioSamples& b)
{
    AudioSamples all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

} // namespace

class TestLiveTranscription : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<FakeRecognizer> m_recognizer;
    std::shared_ptr<FakeTranscriptBooster> m_booster;
    std::unique_ptr<LiveTranscription> m_live;
    // Counts calls of the callback given to LiveTranscription. It is atomic because the callback
    // may run off the test's thread.
    std::atomic<int> m_decodePreparations = 0;

    // Streams wait at `gate` until the guard goes, so that a failed check leaves no queue held.
    auto holding(Gate& gate)
    {
        // The caller must keep the returned guard and declare the gate before it, so that the
        // guard runs while the gate still exists. The guard's order matters too: it opens the
        // gate, waits for the queue to drain, and only then takes the pointer away from the
        // recognizer.
        m_recognizer->feedGate = &gate;
        return qScopeGuard([this, &gate] {
            gate.open();
            m_live->settle();
            m_recognizer->feedGate = nullptr;
        });
    }

    // Does not settle between the steps, so blocks may still be queued when the recording ends.
    void record(const AudioSamples& first, const AudioSamples& second, bool kept)
    {
        m_live->recordingBegan();
        m_live->recordingHeard(first);
        m_live->recordingHeard(second);
        m_live->recordingEnded(kept);
    }

private Q_SLOTS:
    void init()
    {
        m_recognizer = std::make_shared<FakeRecognizer>();
        m_recognizer->result.text = QStringLiteral("heard live");
        m_booster = std::make_shared<FakeTranscriptBooster>();
        m_booster->listens = true;
        m_decodePreparations = 0;
        // The short lead-in replaces the default length, and the callback touches this fixture,
        // which therefore has to outlive the object.
        m_live = std::make_unique<LiveTranscription>(
            m_booster, [this] { ++m_decodePreparations; }, kLeadIn);
        m_live->useRecognizer(m_recognizer);
    }

    // Ends the live object and its work after each test, before the next init replaces the fakes
    // and resets the counter.
    void cleanup() { m_live.reset(); }

    void aKeptRecordingIsDecodedAsItArrives()
    {
        m_recognizer->heardSoFar = {TokenTiming {QStringLiteral(" heard"), 3, 0.1, 0.2, 0.9f}};
        m_live->recordingBegan();
        m_live->recordingHeard(kFirst);
        // Without this wait the counters below would race with the queued work.
        m_live->settle();
        // The lead-in and the first block reached the decoder before the recording ended.
        QCOMPARE(m_recognizer->streamedSampleCount.load(), qsizetype(kLeadIn + kFirst.size()));
        QCOMPARE(m_booster->heardSampleCount.load(), qsizetype(kLeadIn + kFirst.size()));
        QCOMPARE(m_recognizer->finishedStreams.load(), 0);
        QCOMPARE(m_decodePreparations.load(), 1);
        // The words the stream settled went on to the booster; a block that settles no more
        // hands on nothing.
        QCOMPARE(m_booster->heardWordCount.load(), qsizetype(1));
        m_live->recordingHeard(kSecond);
        m_live->settle();
        // The second block adds samples but no word beyond the one already handed on, so the count
        // of calls stays at 1.
        QCOMPARE(m_booster->heardWordsCalls.load(), 1);
        m_live->recordingEnded(true);

        // The samples must be the whole recording without the lead-in, which the live side adds by
        // itself.
        const std::optional<LiveTranscription::Heard> heard = m_live->take(joined(kFirst, kSecond));
        QVERIFY(heard);
        QCOMPARE(heard->recognition.text, QStringLiteral("heard live"));
        // The stream got everything once and in order: four zeros, then the five recorded samples.
        QCOMPARE(m_recognizer->decodedSamples, joined(AudioSamples(kLeadIn, 0.0f), joined(kFirst, kSecond)));
        QCOMPARE(m_recognizer->languages, QStringList {QStringLiteral("en")});
        // One preparation was counted while recording and one more by the time the result was
        // taken.
        QCOMPARE(m_decodePreparations.load(), 2);
        QVERIFY(heard->listening);
        QCOMPARE(m_booster->finishedListenings.load(), 1);
        QCOMPARE(m_booster->heardSampleCount.load(), qsizetype(kLeadIn + kFirst.size() + kSecond.size()));
        QCOMPARE(m_recognizer->openStreams.load(), 0);
        // The text came from the stream alone; no separate decode of the whole recording was made.
        QCOMPARE(m_recognizer->decodeCalls.load(), 0);
        // Handed out once.
        QVERIFY(!m_live->take(joined(kFirst, kSecond)));

        // The next recording's words count from none again.
        m_recognizer->heardSoFar = {TokenTiming {QStringLiteral(" again"), 5, 0.1, 0.2, 0.8f}};
        record(kFirst, kSecond, true);
        QVERIFY(m_live->take(joined(kFirst, kSecond)));
        QCOMPARE(m_booster->heardWordsCalls.load(), 2);
    }

    void theWordsStillTentativeGoOnEveryHalfSecond()
    {
        m_recognizer->heardSoFar = {TokenTiming {QStringLiteral(" heard"), 3, 0.1, 0.2, 0.9f}};
        // Tentative words may still change, so the booster is given them along with the number
        // that are settled: here two words, of which one is settled.
        m_recognizer->tentative = {TokenTiming {QStringLiteral(" maybe"), 4, 0.2, 0.3, 0.0f}};
        m_live->recordingBegan();
        m_live->recordingHeard(kFirst);
        m_live->settle();
        QCOMPARE(m_booster->heardWordsCalls.load(), 1);
        QCOMPARE(m_booster->heardWordCount.load(), qsizetype(2));
        QCOMPARE(m_booster->settledWordCount.load(), qsizetype(1));
        // 4000 samples at 16000 Hz. The first quarter second brings no new call, the second
        // completes half a second and brings the next one, although no further word has settled.
        const AudioSamples quarterSecond(4000, 0.0f);
        m_live->recordingHeard(quarterSecond);
        m_live->settle();
        QCOMPARE(m_booster->heardWordsCalls.load(), 1);
        m_live->recordingHeard(quarterSecond);
        m_live->settle();
        QCOMPARE(m_booster->heardWordsCalls.load(), 2);
        QCOMPARE(m_booster->settledWordCount.load(), qsizetype(1));
        m_live->recordingEnded(true);
        QVERIFY(m_live->take(joined(kFirst, joined(quarterSecond, quarterSecond))));
    }

    void theListeningDoesNotWaitForTheStream()
    {
        Gate decoding;
        const auto release = holding(decoding);
        m_live->recordingBegan();
        m_live->recordingHeard(kFirst);
        // The stream is held on its lead-in while the booster hears the block.
        QTRY_COMPARE(decoding.waiting(), 1);
        // All 7 samples, 4 of lead-in and 3 of the block, reach the booster while the stream's
        // count is still 0, so the two do not share one queue.
        QTRY_COMPARE(m_booster->heardSampleCount.load(), qsizetype(kLeadIn + kFirst.size()));
        QCOMPARE(m_recognizer->streamedSampleCount.load(), qsizetype(0));
        m_live->recordingEnded(true);
        // Must come before take, which needs the stream's result and would otherwise wait on a
        // held gate.
        decoding.open();
        const std::optional<LiveTranscription::Heard> heard = m_live->take(kFirst);
        QVERIFY(heard && heard->listening);
        QCOMPARE(m_booster->finishedListenings.load(), 1);
    }

    void aDiscardedRecordingSkipsWhatIsStillQueued()
    {
        Gate decoding;
        const auto release = holding(decoding);
        record(kFirst, kSecond, false);
        // By now record has returned, so the discard is known while the stream still stands at its
        // lead-in. Opening the gate lets those 4 samples through, and the other 5 are dropped.
        QTRY_COMPARE(decoding.waiting(), 1);
        decoding.open();
        m_live->settle();
        // Only the lead-in, already under way, reached the decoder.
        QCOMPARE(m_recognizer->streamedSampleCount.load(), qsizetype(kLeadIn));
        QCOMPARE(m_recognizer->openStreams.load(), 0);
        QCOMPARE(m_booster->openListenings.load(), 0);
    }

    // In every row take gives nothing, but a line is logged only for a failure of the stream. A
    // discarded recording, a mismatch or a model not loaded yet is ordinary and stays silent.
    void withoutALiveDecodeTheCallerDecodesWhole_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("logged");
        QTest::newRow("recording discarded") << "discarded" << false;
        QTest::newRow("other samples than the recording") << "other samples" << false;
        QTest::newRow("model not loaded when the recording began") << "no recognizer" << false;
        QTest::newRow("stream refused") << "start fails" << true;
        QTest::newRow("stream failed on a block") << "feed fails" << true;
        QTest::newRow("decode failed at the finish") << "finish fails" << true;
    }

    void withoutALiveDecodeTheCallerDecodesWhole()
    {
        QFETCH(QString, condition);
        QFETCH(bool, logged);
        LogCapture log;
        if (condition == QLatin1String("no recognizer"))
            m_live->useRecognizer(nullptr);
        if (condition == QLatin1String("start fails"))
            m_recognizer->streamStartError = QStringLiteral("refused");
        if (condition == QLatin1String("feed fails"))
            m_recognizer->feedError = QStringLiteral("bad audio");
        if (condition == QLatin1String("finish fails"))
            m_recognizer->error = QStringLiteral("no result");
        record(kFirst, kSecond, condition != QLatin1String("discarded"));
        // Asks with the first 3 of the 5 recorded samples; a result for a different recording must
        // not be handed out.
        const AudioSamples asked = condition == QLatin1String("other samples") ? kFirst : joined(kFirst, kSecond);
        QVERIFY(!m_live->take(asked));
        // Closing streams may still be queued after take has returned, so the open counts are read
        // only once the queue is empty.
        m_live->settle();
        // No decoder is left busy: every stream and listening is closed, and a discarded stream
        // was not finished.
        QCOMPARE(m_recognizer->openStreams.load(), 0);
        QCOMPARE(m_booster->openListenings.load(), 0);
        if (condition == QLatin1String("discarded"))
            QCOMPARE(m_recognizer->finishedStreams.load(), 0);
        QCOMPARE(log.contains(QStringLiteral("decoding after the recording")), logged);
        // The next recording is decoded live again.
        m_recognizer->streamStartError.clear();
        m_recognizer->feedError.clear();
        m_recognizer->error.clear();
        // Restores the recognizer for the row that took it away. Together with the cleared errors
        // this shows that a failure is not remembered beyond its recording.
        m_live->useRecognizer(m_recognizer);
        record(kSecond, kFirst, true);
        QVERIFY(m_live->take(joined(kSecond, kFirst)));
    }

    void anUntakenDecodeGoesWhenTheNextRecordingBegins()
    {
        record(kFirst, kSecond, true);
        m_live->recordingBegan();
        m_live->settle();
        // One open stream, the new recording's: the finished but untaken decode no longer holds
        // its own.
        QCOMPARE(m_recognizer->openStreams.load(), 1);
        // Asking for the old recording now fails and leaves the one in progress untouched, as the
        // take of kSecond below shows.
        QVERIFY(!m_live->take(joined(kFirst, kSecond)));
        m_live->recordingHeard(kSecond);
        m_live->recordingEnded(true);
        QVERIFY(m_live->take(kSecond));
        QCOMPARE(m_recognizer->openStreams.load(), 0);
        // A take before the recording ends leaves it alone.
        m_live->recordingBegan();
        m_live->recordingHeard(kFirst);
        QVERIFY(!m_live->take(kFirst));
        m_live->recordingEnded(true);
        QVERIFY(m_live->take(kFirst));
    }

    // Esc while the remainder decodes: the waiting caller is cancelled, and that stops the
    // decode already running rather than waiting for its end.
    void aCancelledCallerStopsTheRunningDecode()
    {
        const auto cancelled = std::make_shared<std::stop_source>();
        // The stop is requested from inside the decode, so it is certain to arrive while the
        // decode runs and not before.
        m_recognizer->onDecode = [cancelled] { cancelled->request_stop(); };
        // The fake does not finish by itself, so take can return only if the caller's stop reaches
        // the decoder.
        m_recognizer->holdUntilCancelled = true;
        const LogCapture log;
        record(kFirst, kSecond, true);
        {
            // Makes the token the current task's for this block; take receives no token as an
            // argument and has to find it there.
            const CurrentTask::Scope scope(cancelled->get_token());
            QVERIFY(!m_live->take(joined(kFirst, kSecond)));
        }
        QCOMPARE(m_recognizer->finishedStreams.load(), 1);
        QCOMPARE(m_recognizer->openStreams.load(), 0);
        QVERIFY(log.contains(QStringLiteral("live decode stopped")));
    }

    void aBoosterWithNothingToListenForIsLeftOut()
    {
        m_booster->listens = false;
        record(kFirst, kSecond, true);
        const std::optional<LiveTranscription::Heard> heard = m_live->take(joined(kFirst, kSecond));
        QVERIFY(heard);
        // The transcript is still delivered, just without a listening, so callers must check that
        // pointer before using it.
        QVERIFY(!heard->listening);
    }
};

QTEST_GUILESS_MAIN(TestLiveTranscription)
#include "TestLiveTranscription.moc"
