#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Whisper/WhisperStream.h"
#include "Platform/Speech/Whisper/WhisperUtteranceDecoder.h"

#include <QStringList>
#include <QTest>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

constexpr size_t kBlock = 1600;

// A decoder whose decodes wait until the test lets them end, or until their task stops. Each
// decode's text is its number, so the final text says which decode gave each utterance.
class GatedDecoder final : public WhisperUtteranceDecoder
{
public:
    WhisperTranscript transcribe(std::span<const float>, const QString&, std::span<const int>) override
    {
        std::unique_lock lock(m_mutex);
        const int call = ++m_calls;
        m_changed.notify_all();
        if (!m_changed.wait(lock, CurrentTask::stopToken(), [this] { return m_open; })) {
            ++m_cancelled;
            m_changed.notify_all();
            throw CancelledError();
        }
        WhisperTranscript transcript;
        transcript.textTokens = {call};
        transcript.probabilities = {1.0f};
        return transcript;
    }
    void releaseMemory() override { }
    Recognition recognition(const WhisperTranscript& transcript) const override
    {
        QStringList calls;
        for (const int token : transcript.textTokens)
            calls.append(QString::number(token));
        return Recognition {calls.join(QLatin1Char(' ')), 1.0f, std::nullopt};
    }
    std::vector<int> startSequence(const QString&) const override { return {}; }

    // False when it did not come to pass within a minute.
    bool waitFor(int calls, int cancelled)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::minutes(1), [&] { return m_calls >= calls && m_cancelled >= cancelled; });
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int calls()
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int cancelled()
    {
        const std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    int m_calls = 0;
    int m_cancelled = 0;
    bool m_open = false;
};

void feed(WhisperStream& stream, double seconds, bool loud)
{
    const size_t count = size_t(std::lround(seconds * 16000.0));
    std::vector<float> samples(count, 0.0f);
    if (loud) {
        for (size_t i = 0; i < count; ++i)
            samples[i] = 0.3f * float(std::sin(double(i) * 2.0 * M_PI * 220.0 / 16000.0));
    }
    for (size_t offset = 0; offset < count; offset += kBlock)
        stream.feed(std::span(samples).subspan(offset, std::min(kBlock, count - offset)));
}

} // namespace

class TestWhisperStreamGuesses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Speech after a guess at the open utterance stops that guess's decode.
    void speechStopsTheGuessAtTheOpenUtterance()
    {
        GatedDecoder decoder;
        WhisperStream stream(decoder, QStringLiteral("en"));
        feed(stream, 1.0, true);
        feed(stream, 0.2, false);
        QVERIFY(decoder.waitFor(1, 0));
        feed(stream, 0.5, true);
        QVERIFY(decoder.waitFor(1, 1));
        decoder.open();
        QCOMPARE(stream.finish().text, QStringLiteral("2"));
        QCOMPARE(decoder.calls(), 2);
    }

    // On a busy machine a guess can still be under way when its utterance is cut and the next one
    // pauses and goes on: the guess is the first utterance's decode and runs to its end.
    void aGuessAtAnUtteranceCutBeforeIsItsDecode()
    {
        GatedDecoder decoder;
        WhisperStream stream(decoder, QStringLiteral("en"));
        feed(stream, 4.5, true);
        feed(stream, 0.2, false);
        QVERIFY(decoder.waitFor(1, 0));
        // The rest of the pause ends the utterance; the next one pauses too, then goes on.
        feed(stream, 0.3, false);
        feed(stream, 1.5, true);
        feed(stream, 0.2, false);
        feed(stream, 0.3, true);
        decoder.open();
        QCOMPARE(stream.finish().text, QStringLiteral("1 2"));
        QCOMPARE(decoder.calls(), 2);
        QCOMPARE(decoder.cancelled(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWhisperStreamGuesses)
#include "TestWhisperStreamGuesses.moc"
