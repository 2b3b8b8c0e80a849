#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Whisper/WhisperStream.h"
#include "Platform/Speech/Whisper/WhisperUtteranceDecoder.h"
#include "support/Gate.h"

#include <QStringList>
#include <QTest>

#include <atomic>
#include <cmath>

namespace {

constexpr size_t kBlock = 1600;

// A decoder whose decodes wait at a gate until the test opens it, or until their task stops. Each
// decode's text is its number, so the final text says which decode gave each utterance.
class GatedDecoder final : public WhisperUtteranceDecoder
{
public:
    WhisperTranscript transcribe(std::span<const float>, const QString&, std::span<const int>) override
    {
        const int call = ++m_calls;
        if (!gate.pass(CurrentTask::stopToken())) {
            ++m_cancelled;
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

    int calls() const { return m_calls; }
    int cancelled() const { return m_cancelled; }

    Gate gate;

private:
    std::atomic<int> m_calls = 0;
    std::atomic<int> m_cancelled = 0;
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
        QTRY_COMPARE_WITH_TIMEOUT(decoder.gate.waiting(), 1, 60000);
        feed(stream, 0.5, true);
        QTRY_COMPARE_WITH_TIMEOUT(decoder.cancelled(), 1, 60000);
        decoder.gate.open();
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
        QTRY_COMPARE_WITH_TIMEOUT(decoder.gate.waiting(), 1, 60000);
        // The rest of the pause ends the utterance; the next one pauses too, then goes on.
        feed(stream, 0.3, false);
        feed(stream, 1.5, true);
        feed(stream, 0.2, false);
        feed(stream, 0.3, true);
        decoder.gate.open();
        QCOMPARE(stream.finish().text, QStringLiteral("1 2"));
        QCOMPARE(decoder.calls(), 2);
        QCOMPARE(decoder.cancelled(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWhisperStreamGuesses)
#include "TestWhisperStreamGuesses.moc"
