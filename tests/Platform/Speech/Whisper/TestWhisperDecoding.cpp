/*
 * Drives WhisperDecoding with a scripted text decoder in place of a model, and checks which
 * tokens, temperatures, window positions and word times come out. A script receives the token
 * context so far and returns the logits for the next token, so a test states what the model would
 * say and how sure it is. Tests of whole recordings also pass transcribe() an encode callback,
 * which counts windows or notes how they were encoded; several scripts read that note to choose
 * their answer, so the callback has to run before the window's first decoder step. The fake
 * decoder's counters and hooks show how many decodes and steps were made.
 */
#include "Fakes/FakeWhisperTextDecoder.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/Whisper/WhisperDecoding.h"
#include "support/WhisperTinyVocabulary.h"

#include <QTest>

#include <cmath>
#include <map>
#include <numeric>

namespace {

using WhisperTinyVocabulary::timestamp;

// Plain letters serve as token ids by their character code, which is why some scripts write 'e' or
// 'A' directly where a token is expected.
constexpr int kA = 'a';
constexpr int kB = 'b';
constexpr int kC = 'c';
constexpr int kD = 'd';
// " hello" and " world", one token each.
constexpr int kHello = 260;
constexpr int kWorld = 265;
// As a log-probability this is about 1e-13: small enough not to disturb the listed tokens, yet
// finite, so that sums and softmax over the logits stay ordinary numbers.
constexpr float kFloor = -30.0f;

// Defined before kSpecials, which is reached through it: variables at namespace scope in one file
// are initialised in the order they are written.
const auto kTokenizer = WhisperTinyVocabulary::tokenizer();
const WhisperSpecialTokens& kSpecials = kTokenizer->vocabulary().specials();

// Logits that give each listed token its probability and every other one next to none.
std::vector<float> peaked(const std::map<int, double>& probabilities)
{
    // A softmax over these logits gives the listed probabilities back when they add up to about 1.
    // A list that adds up to less is scaled up: {a: 0.9} alone comes out near 1, and {a: 0.6, c:
    // 0.3} as two thirds and one third. An empty map leaves all tokens equally likely.
    std::vector<float> logits(size_t(kTokenizer->vocabulary().size()), kFloor);
    for (const auto& [token, probability] : probabilities)
        logits[size_t(token)] = float(std::log(probability));
    return logits;
}

// The tokens sampled after the start sequence of `tokens`; absent at the <|startoftranscript|>
// position itself.
std::optional<std::vector<int>> sampledPart(const std::vector<int>& tokens)
{
    // Needs a context with at least one token. The result separates two cases that scripts treat
    // differently: absent means the position where no-speech is judged, while an empty vector
    // means that the first text token is due.
    if (tokens.back() == kSpecials.startOfTranscript)
        return std::nullopt;
    // Searched from the back, so that earlier text placed before the start sequence is left out.
    // The base() of a reverse iterator points one past the token found: {startOfTranscript,
    // english, transcribe, a} gives {a}. Without a transcribe token the search ends at rend() and
    // the whole context is returned.
    const auto start = std::find(tokens.rbegin(), tokens.rend(), kSpecials.transcribe);
    return std::vector<int>(start.base(), tokens.end());
}

// A script that says `tokens` confidently, one after another, then ends.
FakeWhisperTextDecoder::Script saying(std::function<std::vector<int>()> tokens)
{
    // `tokens` is a function rather than a list because it is called again at each step, so the
    // answer can follow a variable that the test changes between windows.
    return [tokens](const std::vector<int>& context) {
        const auto sampled = sampledPart(context);
        if (!sampled)
            return peaked({});
        // The next token is picked by how many were sampled, not by which ones. For {a, b}, zero
        // sampled tokens give a, one gives b, and two or more give the end of text.
        const std::vector<int> said = tokens();
        const size_t at = sampled->size();
        return peaked({{at < said.size() ? said[at] : kSpecials.endOfText, 0.9}});
    };
}

// The scripts that say timestamp tokens run with `timestamps` true; most tests of plain text pass
// false, so that letters and the end of text are enough to script a decode.
WhisperLogitRules rules(bool timestamps)
{
    // The steering tokens are suppressed, as the model's configuration lists them.
    return WhisperLogitRules(kSpecials,
        WhisperLogitRules::Settings {
            {kSpecials.startOfTranscript, kSpecials.transcribe, kSpecials.startOfPrevious, kSpecials.noSpeech},
            {kSpecials.endOfText}, timestamps});
}

// Ends with the transcribe token, which sampledPart() looks for to find where the sampled text
// begins. Its length of three is also counted on by the alignment rows and the prompt sizes below.
std::vector<int> startSequence()
{
    return {kSpecials.startOfTranscript, kSpecials.english, kSpecials.transcribe};
}

// Makes both sides of a comparison the same QList type as the test data. For lists QCOMPARE also
// names the first index that differs, which it does not do for a std::vector.
QList<int> listOf(const std::vector<int>& tokens)
{
    return QList<int>(tokens.begin(), tokens.end());
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and `_data`; QFETCH reads a
// column by its name and needs the type it was added with. The numbers use three scales: audio
// frames and seeks count 100 to the second, while timestamp tokens and encoder positions count 50.
// So timestamp(500) is 10 s, or frame 1000, and a full window is 3000 frames or 1500 positions.
class TestWhisperDecoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void beamSearchRanksByLogProbabilityPerToken_data()
    {
        QTest::addColumn<int>("beamSize");
        QTest::addColumn<QList<int>>("tokens");
        // Greedy takes the likelier first token and is stuck with an unsure second one.
        QTest::newRow("greedy") << 1 << QList<int> {kA, kC};
        // Starting with b gives ln 0.45 + ln 0.99 over two tokens, about −0.40 each. The greedy
        // path gives ln 0.55 + ln 0.3 + ln 1 over three, about −0.60 each, so a search that keeps
        // b alive past the first step has to prefer it.
        QTest::newRow("beam of five") << 5 << QList<int> {kB};
    }

    void beamSearchRanksByLogProbabilityPerToken()
    {
        QFETCH(int, beamSize);
        QFETCH(QList<int>, tokens);
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [](const std::vector<int>& context) {
            const auto sampled = sampledPart(context);
            if (!sampled)
                return peaked({});
            if (sampled->empty())
                return peaked({{kA, 0.55}, {kB, 0.45}});
            // c and d tie at 0.3, and the greedy row expects c, so a tie has to go to the lower
            // token id.
            if (*sampled == std::vector<int> {kA})
                return peaked({{kC, 0.3}, {kD, 0.3}, {'e', 0.2}, {'f', 0.2}});
            if (*sampled == std::vector<int> {kB})
                return peaked({{kSpecials.endOfText, 0.99}, {'g', 0.01}});
            // Any two-token text ends with certainty. The end adds ln 1 = 0 to the sum but still
            // counts as a token in the average.
            return peaked({{kSpecials.endOfText, 1.0}});
        });
        WhisperDecodingOptions options;
        options.beamSize = beamSize;
        const WhisperLogitRules noTimestamps = rules(false);
        WhisperDecoding decoding(decoder, *kTokenizer, noTimestamps, startSequence(), options);
        const WhisperWindowDecode decode = decoding.decodeWindow(decoding.initialTokens({}), 0.0);
        QCOMPARE(listOf(decode.tokens), tokens);
        QCOMPARE(decode.temperature, 0.0);
        if (beamSize == 1) {
            // Probabilities among the text tokens: the end of text does not count.
            QCOMPARE(decode.probabilities.size(), size_t(2));
            QVERIFY(std::abs(decode.probabilities[0] - 0.55f) < 1e-3f);
            QVERIFY(std::abs(decode.probabilities[1] - 0.3f) < 1e-3f);
            // Unlike the list of probabilities, the average counts the end of text: two tokens are
            // kept, but the sum of −1.80 is divided by three, which gives about −0.60.
            QVERIFY(std::abs(decode.avgLogProb - (std::log(0.55) + std::log(0.3)) / 3.0) < 1e-3);
        }
    }

    // A single decode at 0.0 means that the first result was accepted. Six decodes ending at 1.0
    // mean that the default temperatures were tried to the last one without an acceptable result.
    void poorResultsFallBackToHigherTemperatures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("decodes");
        QTest::addColumn<double>("temperature");
        QTest::newRow("confident") << QStringLiteral("confident") << 1 << 0.0;
        QTest::newRow("improbable at every temperature") << QStringLiteral("improbable") << 6 << 1.0;
        QTest::newRow("repetitive at every temperature") << QStringLiteral("repetitive") << 6 << 1.0;
        // Silence is not retried.
        QTest::newRow("silence") << QStringLiteral("silence") << 1 << 0.0;
    }

    void poorResultsFallBackToHigherTemperatures()
    {
        QFETCH(QString, kind);
        QFETCH(int, decodes);
        QFETCH(double, temperature);
        // The two bad kinds fail for different reasons. The repetitive text is very probable,
        // about −0.001 a token, so just its repetition can reject it. The improbable text gives
        // its tokens a quarter each, or −1.39. Silence reuses that improbable text and differs
        // only in the no-speech probability at the first position.
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [kind](const std::vector<int>& context) {
            const auto sampled = sampledPart(context);
            if (!sampled)
                return kind == QLatin1String("silence") ? peaked({{kSpecials.noSpeech, 0.9}}) : peaked({});
            if (kind == QLatin1String("confident"))
                return peaked({{sampled->empty() ? kA : kSpecials.endOfText, 0.99}});
            if (kind == QLatin1String("repetitive"))
                return peaked({{kA, 0.999}, {kSpecials.endOfText, 0.001}});
            return peaked({{kA, 0.25}, {kB, 0.25}, {kC, 0.25}, {kSpecials.endOfText, 0.25}});
        });
        WhisperDecodingOptions options;
        // The repetitive script hardly ever reaches its end of text, so this limit is what ends
        // such a decode, after a run of a's long enough to count as repetition.
        options.sampleLength = 60;
        const WhisperLogitRules noTimestamps = rules(false);
        WhisperDecoding decoding(decoder, *kTokenizer, noTimestamps, startSequence(), options);
        const WhisperWindowDecode decode = decoding.decodeWithFallback(decoding.initialTokens({}));
        // The fake's reset count stands for the number of decodes, one for each temperature tried.
        QCOMPARE(decoder.resets, decodes);
        QCOMPARE(decode.temperature, temperature);
        if (kind == QLatin1String("silence"))
            QVERIFY(decode.noSpeechProbability > 0.6f);
    }

    // Each decode says its own token: with probability `probability`, the rest of the mass spread thin
    // over other tokens (so that a low temperature still samples it), then ends with the same
    // probability, or says it again to the length limit if it repeats itself.
    void everyTemperatureFailingKeepsTheLikeliestDecode_data()
    {
        // `kept` is the index of the attempt whose text must survive. In the first row attempt 0
        // is the likeliest at 0.999 but repeats itself, so 0.3 wins over 0.2. In the second the
        // best attempt is neither the first nor the last. In the third repetition rules nobody
        // out, and 0.999 wins.
        QTest::addColumn<QList<double>>("probabilities");
        QTest::addColumn<QList<bool>>("repeats");
        QTest::addColumn<int>("kept");
        QTest::newRow("the likeliest that does not repeat itself")
            << QList<double> {0.999, 0.3, 0.2} << QList<bool> {true, false, false} << 1;
        QTest::newRow("a likelier one later")
            << QList<double> {0.2, 0.3, 0.25} << QList<bool> {false, false, false} << 1;
        QTest::newRow("each repeats itself") << QList<double> {0.5, 0.999, 0.6} << QList<bool> {true, true, true} << 1;
    }

    void everyTemperatureFailingKeepsTheLikeliestDecode()
    {
        QFETCH(QList<double>, probabilities);
        QFETCH(QList<bool>, repeats);
        QFETCH(int, kept);
        // The script needs the decoder's reset count, but the decoder is constructed from the
        // script. The pointer breaks that circle: the lambda captures it by reference, and it is
        // set once the decoder exists, before the first decoding step reads it.
        const int* decodes = nullptr;
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [&](const std::vector<int>& context) {
            const auto sampled = sampledPart(context);
            if (!sampled)
                return peaked({});
            // The first decode has a reset count of 1, so it reads entry 0 of the lists and says
            // a; the second says b and the third c.
            const qsizetype attempt = *decodes - 1;
            const int said = kA + int(attempt);
            const double probability = probabilities[attempt];
            // The first token is text in every attempt, so that no decode comes out empty. From
            // the second token on, an attempt that does not repeat itself ends.
            const bool ends = !sampled->empty() && !repeats[attempt];
            std::map<int, double> spread {{ends ? kSpecials.endOfText : said, probability}};
            // The remainder is shared by 26 capitals, so no one of them rivals the scripted token.
            // With 0.3 each capital gets 0.027, a ratio of about 11. Sampling at temperature 0.2
            // raises that to the fifth power, so the scripted token leads all the capitals
            // together by several thousand to one.
            for (int token = 'A'; token <= 'Z'; ++token)
                spread[token] = (1.0 - probability) / 26.0;
            return peaked(spread);
        });
        decodes = &decoder.resets;
        WhisperDecodingOptions options;
        options.beamSize = 1;
        options.sampleLength = 60;
        // Three temperatures match the three entries in each data row; a fourth would make the
        // script read past the end of the lists.
        options.temperatures = {0.0, 0.2, 0.4};
        const WhisperLogitRules noTimestamps = rules(false);
        WhisperDecoding decoding(decoder, *kTokenizer, noTimestamps, startSequence(), options);
        const WhisperWindowDecode decode = decoding.decodeWithFallback(decoding.initialTokens({}));
        QCOMPARE(decoder.resets, 3);
        QVERIFY(!decode.tokens.empty());
        // The first token identifies the attempt, since attempt n says the letter n places after
        // a.
        QCOMPARE(decode.tokens.front(), kA + kept);
        // The last temperature tried decides whether the text primes the next window.
        QCOMPARE(decode.temperature, 0.4);
    }

    // A decode that never ends of itself stops at the sample length with as many tokens, greedy or
    // beam, as the reference decoders give.
    void aDecodeAtItsLengthLimitKeepsItsLastToken_data()
    {
        QTest::addColumn<int>("beam");
        QTest::newRow("greedy") << 1;
        QTest::newRow("beam 5") << 5;
    }

    void aDecodeAtItsLengthLimitKeepsItsLastToken()
    {
        QFETCH(int, beam);
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [](const std::vector<int>& context) {
            // Alternates by the number of tokens sampled: a after an even number, b after an odd
            // one. The end of text stays at the floor, and c at half the likelihood of the leader
            // gives the beam search rivals to carry along.
            const auto sampled = sampledPart(context);
            return peaked({{sampled && sampled->size() % 2 ? kB : kA, 0.6}, {kC, 0.3}});
        });
        WhisperDecodingOptions options;
        options.beamSize = beam;
        options.sampleLength = 7;
        const WhisperLogitRules noTimestamps = rules(false);
        WhisperDecoding decoding(decoder, *kTokenizer, noTimestamps, startSequence(), options);
        const WhisperWindowDecode decode = decoding.decodeWindow(decoding.initialTokens({}), 0.0);
        // Seven tokens for a sample length of 7: the last one is kept although no end of text
        // follows it. Alternating letters would also show a token lost or doubled on the way.
        QCOMPARE(decode.tokens, (std::vector<int> {kA, kB, kA, kB, kA, kB, kA}));
    }

    void aSilentWindowIsSkipped()
    {
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [](const std::vector<int>& context) {
            // Both signs of silence are present: a likely no-speech token at the first position,
            // and text at 0.2 a token, about −1.61 in log-probability.
            return sampledPart(context)
                ? peaked({{kA, 0.2}, {kB, 0.2}, {kC, 0.2}, {kD, 0.2}, {kSpecials.endOfText, 0.2}})
                : peaked({{kSpecials.noSpeech, 0.95}});
        });
        const WhisperLogitRules withTimestamps = rules(true);
        WhisperDecoding decoding(decoder, *kTokenizer, withTimestamps, startSequence(), {});
        int encodes = 0;
        const WhisperTranscript transcript = decoding.transcribe(800, [&](int, int, int) { ++encodes; }, {});
        // A single encode for 8 s of audio shows that the silent window is passed over as a whole
        // and not heard again.
        QCOMPARE(encodes, 1);
        QVERIFY(transcript.textTokens.empty());
        QVERIFY(transcript.words.empty());
    }

    void thePromptKeepsTheLastTokensOfThePreviousText()
    {
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 1, saying([] { return std::vector<int> {}; }));
        const WhisperLogitRules withTimestamps = rules(true);
        WhisperDecoding decoding(decoder, *kTokenizer, withTimestamps, startSequence(), {});
        // The ids 0 to 299 equal their own positions, so the checks below can tell exactly which
        // part of the text was kept.
        std::vector<int> previous(300);
        std::iota(previous.begin(), previous.end(), 0);
        const std::vector<int> initial = decoding.initialTokens(previous);
        // One startOfPrevious token, the 223 latest tokens of the text and the three of the start
        // sequence. Since 300 − 223 = 77, the first token kept is 77 and the last is 299.
        QCOMPARE(initial.size(), size_t(1 + 223 + 3));
        QCOMPARE(initial.front(), kSpecials.startOfPrevious);
        QCOMPARE(initial[1], 77);
        QCOMPARE(initial[223], 299);
        QCOMPARE(listOf(std::vector<int>(initial.end() - 3, initial.end())), listOf(startSequence()));
        // Without earlier text the startOfPrevious token is left out too, instead of introducing
        // an empty prompt.
        QCOMPARE(listOf(decoding.initialTokens({})), listOf(startSequence()));
    }

    void aFullPromptStaysWithinTheTextPositions()
    {
        // Never ends by itself: the decode stops at the last text position.
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 1, [](const std::vector<int>& context) {
            return sampledPart(context) ? peaked({{kA, 0.99}}) : peaked({});
        });
        const WhisperLogitRules noTimestamps = rules(false);
        WhisperDecodingOptions options;
        options.beamSize = 1;
        WhisperDecoding decoding(decoder, *kTokenizer, noTimestamps, startSequence(), options);
        // The 400 tokens are more than the prompt can hold. They are cut to the last 223, which
        // makes 227 tokens with the markers and the start sequence.
        const std::vector<int> initial = decoding.initialTokens(std::vector<int>(400, kB));
        const WhisperWindowDecode decode = decoding.decodeWindow(initial, 0.0);
        // The prompt and the sampled text share 448 positions, so 227 initial tokens leave room
        // for 221 more. A limit on the sampled tokens alone would not guarantee this.
        QCOMPARE(decode.tokens.size() + initial.size(), size_t(448));
    }

    void aLongRecordingIsDecodedWindowByWindow_data()
    {
        QTest::addColumn<QList<int>>("prompt");
        QTest::newRow("no prompt") << QList<int> {};
        QTest::newRow("text before the recording") << QList<int> {kC, kD};
    }

    void aLongRecordingIsDecodedWindowByWindow()
    {
        QFETCH(QList<int>, prompt);
        int window = 0;
        // Timestamps are relative to their window. The first window closes its text at
        // timestamp(1000), which is 20 s or frame 2000, so the second starts there, and its own
        // timestamp(0) means that point of the recording.
        const std::vector<std::vector<int>> windows {
            // Two closed segments and the start of a third, which the next window hears again.
            {timestamp(0), kA, timestamp(500), timestamp(500), kB, timestamp(1000), timestamp(1000), kC},
            // One segment that runs to the end of the audio.
            {timestamp(0), kD, timestamp(100)},
        };
        std::vector<std::vector<int>> initials;
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [&](const std::vector<int>& context) {
            // Notes the context at the first position, where it ends with startOfTranscript and
            // holds just the prompt before it. A window can be decoded more than once, so the
            // checks look at the first and last entries and not at an exact number.
            if (!sampledPart(context))
                initials.push_back(context);
            // `window` has already been raised by the encode callback when the script runs, so
            // window 1 reads entry 0. A script called before any encode would index far outside
            // the list.
            return saying([&] { return windows[size_t(window - 1)]; })(context);
        });
        const WhisperLogitRules withTimestamps = rules(true);
        WhisperDecodingOptions options;
        // With word timings off the next window starts by the timestamps alone, and the fake needs
        // no alignment scores.
        options.wordTimings = false;
        WhisperDecoding decoding(decoder, *kTokenizer, withTimestamps, startSequence(), options);
        QList<QPair<int, int>> encoded;
        const WhisperTranscript transcript = decoding.transcribe(
            4500,
            [&](int seek, int count, int) {
                encoded.append({seek, count});
                ++window;
            },
            {}, std::vector<int>(prompt.begin(), prompt.end()));
        // The second window begins at frame 2000 and takes the remaining 2500 frames. The c left
        // open in the first window is dropped from the text, because the audio it came from is
        // heard again.
        QCOMPARE(encoded, (QList<QPair<int, int>> {{0, 3000}, {2000, 2500}}));
        QCOMPARE(listOf(transcript.textTokens), (QList<int> {kA, kB, kD}));
        QCOMPARE(transcript.probabilities.size(), size_t(3));
        // The first window is primed with the text before, the second with it and what the first
        // kept.
        QVERIFY(initials.size() >= 2);
        const QList<int> primed = prompt.isEmpty() ? QList<int> {} : QList<int> {kSpecials.startOfPrevious} + prompt;
        QCOMPARE(listOf(initials.front()), primed + QList<int> {kSpecials.startOfTranscript});
        // The prompt carries the closed segments with their timestamps, but neither the timestamp
        // that opened the third segment nor its c.
        const QList<int> kept {timestamp(0), kA, timestamp(500), timestamp(500), kB, timestamp(1000)};
        QCOMPARE(listOf(initials.back()),
            QList<int> {kSpecials.startOfPrevious} + prompt + kept + QList<int> {kSpecials.startOfTranscript});
    }

    // The rest after the last window's closed text is heard again only when text was left open in
    // it, or it is long enough to hold more: primed with the text before, a window over the quiet
    // after the last word makes words up.
    void aShortRestTheLastWindowHeardIsNotDecodedAgain_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QList<int>>("seeks");
        QTest::addColumn<QList<int>>("tokens");
        // The doubled timestamp closes the text at 9.9 s, frame 990, and leaves the rest of the
        // window unaccounted for. A single one at the end would mean speech that runs to the end
        // of the window.
        const QList<int> closed {timestamp(0), kA, timestamp(495), timestamp(495)};
        // 1015 frames leave 25 after frame 990, a quarter of a second that the first window has
        // already heard, so no second window is encoded.
        QTest::newRow("a quarter second after the closed text") << 1015 << closed << QList<int> {0} << QList<int> {kA};
        QTest::newRow("text left open") << 1015 << QList<int> {timestamp(0), kA, timestamp(495), timestamp(495), kC}
                                        << QList<int> {0, 990} << QList<int> {kA, kB};
        // 1090 frames leave 100 after the closed text. Nothing was left open, but a full second is
        // long enough to be heard again.
        QTest::newRow("a rest of a second") << 1090 << closed << QList<int> {0, 990} << QList<int> {kA, kB};
        // The rest from frame 2990 is only 35 frames, but the first window ended at frame 3000, so
        // the last 25 have not been heard at all. A short rest may be skipped just when the window
        // before it reached the end of the audio.
        QTest::newRow("a full window before more audio")
            << 3025 << QList<int> {timestamp(0), kA, timestamp(1495), timestamp(1495)} << QList<int> {0, 2990}
            << QList<int> {kA, kB};
    }

    void aShortRestTheLastWindowHeardIsNotDecodedAgain()
    {
        QFETCH(int, frames);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, seeks);
        QFETCH(QList<int>, tokens);
        int window = 0;
        const std::vector<std::vector<int>> windows {
            std::vector<int>(first.begin(), first.end()), {timestamp(0), kB, timestamp(10)}};
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [&](const std::vector<int>& context) {
            return saying([&] { return windows[size_t(window - 1)]; })(context);
        });
        const WhisperLogitRules withTimestamps = rules(true);
        WhisperDecodingOptions options;
        options.wordTimings = false;
        WhisperDecoding decoding(decoder, *kTokenizer, withTimestamps, startSequence(), options);
        QList<int> encoded;
        const WhisperTranscript transcript = decoding.transcribe(frames,
            [&](int seek, int, int) {
                encoded.append(seek);
                ++window;
            },
            {});
        QCOMPARE(encoded, seeks);
        QCOMPARE(listOf(transcript.textTokens), tokens);
    }

    // Where the next window starts: where the last kept word ends (the closing timestamp often lies
    // well into the pause, or past the next words), never far past that timestamp; at the end of a
    // window whose speech runs to its end, or that was taken for silence.
    void theNextWindowStartsWhereTheLastWordEnds_data()
    {
        QTest::addColumn<QList<int>>("tokens");
        QTest::addColumn<double>("lastWordEnd");
        QTest::addColumn<bool>("wordTimings");
        QTest::addColumn<bool>("silence");
        QTest::addColumn<int>("nextSeek");
        // The closing timestamp is at 18 s, frame 1800, while the last word ends at 14 s. The gap
        // makes it visible which of the two decided the next seek.
        const int closed18 = timestamp(900);
        QTest::newRow("a closed segment, then an open one")
            << QList<int> {timestamp(0), kHello, kWorld, closed18, closed18, kHello} << 14.0 << true << false << 1400;
        QTest::newRow("the same without word timings")
            << QList<int> {timestamp(0), kHello, kWorld, closed18, closed18, kHello} << 14.0 << false << false << 1800;
        QTest::newRow("the last word a little past its timestamp")
            << QList<int> {timestamp(0), kHello, kWorld, timestamp(690), timestamp(690), kHello} << 14.0 << true
            << false << 1400;
        // The timestamp is at 10 s and the word's end at 14 s. The difference is too large to
        // believe the word, so the timestamp wins; in the row before, a gap of 0.2 s still lets
        // the word decide.
        QTest::newRow("the last word far past its timestamp")
            << QList<int> {timestamp(0), kHello, kWorld, timestamp(500), timestamp(500), kHello} << 14.0 << true
            << false << 1000;
        // One closing timestamp with nothing after it marks speech to the window's end, so the
        // whole 3000 frames are passed although the last word ends at 14 s.
        QTest::newRow("speech to the end of the window")
            << QList<int> {timestamp(0), kHello, kWorld, closed18} << 14.0 << true << false << 3000;
        QTest::newRow("text that no timestamp closes")
            << QList<int> {timestamp(0), kHello, kWorld} << 14.0 << true << false << 1400;
        QTest::newRow("a window taken for silence") << QList<int> {} << 14.0 << true << true << 3000;
    }

    void theNextWindowStartsWhereTheLastWordEnds()
    {
        QFETCH(QList<int>, tokens);
        QFETCH(double, lastWordEnd);
        QFETCH(bool, wordTimings);
        QFETCH(bool, silence);
        QFETCH(int, nextSeek);
        int window = 0;
        // The second window: one word to its end.
        const std::vector<int> second {timestamp(0), kHello, timestamp(100)};
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [&](const std::vector<int>& context) {
            const auto sampled = sampledPart(context);
            // Silence applies to the first window only; the second speaks normally, so a wrong
            // advance over the silence shows up in its seek.
            const bool silent = silence && window == 1;
            if (!sampled)
                return silent ? peaked({{kSpecials.noSpeech, 0.9}}) : peaked({});
            if (silent)
                return peaked({{kA, 0.2}, {kB, 0.2}, {kC, 0.2}, {kD, 0.2}, {kSpecials.endOfText, 0.2}});
            const std::vector<int> said = window == 1 ? std::vector<int>(tokens.begin(), tokens.end()) : second;
            return peaked({{sampled->size() < said.size() ? said[sampled->size()] : kSpecials.endOfText, 0.9}});
        });
        // Each text row attends to the audio where the token it predicts is said: " hello" from 2 s,
        // " world" from 8 s, the end of text (so the end of the last word) from `lastWordEnd`.
        decoder.alignmentScores = [&](int count) {
            // Positions count 50 to the second: the first window's words start at 2 s and 8 s, and
            // 14.0 s becomes position 700. The second window has one word, from its start to
            // position 25, half a second in.
            const std::vector<int> jumps
                = window == 1 ? std::vector<int> {100, 400, int(lastWordEnd * 50)} : std::vector<int> {0, 25};
            WhisperAlignmentScores scores;
            scores.heads = 1;
            scores.tokens = count;
            scores.positions = 1500;
            scores.scores.assign(size_t(count) * 1500, 0.0f);
            // The rows of the three start tokens come first and stay at zero. `count` must
            // therefore be at least three more than the number of jumps, or the writes below would
            // leave the array.
            constexpr int startLength = 3;
            for (size_t row = 0; row < jumps.size(); ++row) {
                // A row's score lasts until the next token begins, which draws a staircase for the
                // alignment to follow: positions 100 to 399 for the first row, 400 to 699 for the
                // second. The last row has no successor and gets 25 positions.
                const int to = row + 1 < jumps.size() ? jumps[row + 1] : jumps[row] + 25;
                for (int p = jumps[row]; p < to; ++p)
                    scores.scores[(startLength + row) * 1500 + size_t(p)] = 8.0f;
            }
            return scores;
        };
        const WhisperLogitRules withTimestamps = rules(true);
        WhisperDecodingOptions options;
        options.wordTimings = wordTimings;
        WhisperDecoding decoding(decoder, *kTokenizer, withTimestamps, startSequence(), options);
        QList<QPair<int, int>> encoded;
        // One head, to agree with the single head in the scores above.
        const std::vector<std::pair<int, int>> heads {{0, 0}};
        const WhisperTranscript transcript = decoding.transcribe(
            4000,
            [&](int seek, int count, int) {
                encoded.append({seek, count});
                ++window;
            },
            heads);
        // The second window must take everything that is left. With 4000 frames that is at most
        // 3000, for the row that resumes at 1000, so the expected count is not cut short by the
        // window size.
        QCOMPARE(encoded, (QList<QPair<int, int>> {{0, 3000}, {nextSeek, 4000 - nextSeek}}));
        QCOMPARE(transcript.windows.size(), size_t(2));
        QCOMPARE(transcript.windows.front().silence, silence);
        QCOMPARE(transcript.windows.front().advance, nextSeek);
        // Left out where there are no word timings, and where the window is passed whole, since
        // the last word then does not decide the seek.
        if (wordTimings && nextSeek < 3000) {
            // The first window's words end where the next window starts.
            QCOMPARE(transcript.words.size(), size_t(3));
            // Index 1 is the last word of the first window. Where the timestamp at 10 s overrules
            // the alignment, the word's end has to be pulled back from 14 s to 10 s as well, or it
            // would overlap what the next window hears. The tolerance is a little more than one
            // step of 0.02 s.
            QVERIFY2(std::abs(transcript.words[1].end - nextSeek / 100.0) < 0.03,
                qPrintable(QString::number(transcript.words[1].end)));
        }
    }

    // A short window is encoded over its own positions first; what goes wrong there is heard again over
    // the whole window.
    void aReducedContextFallsBackToTheFullWindow_data()
    {
        QTest::addColumn<bool>("reducedContext");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("reducedKind");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QList<int>>("tokens");
        // The full window says b and the reduced one a, so the text alone shows which encoding the
        // result came from.
        const QList<int> fromTheFullWindow {kB};
        QTest::newRow("off") << false << 800 << QStringLiteral("confident") << QList<int> {1500} << fromTheFullWindow;
        // The expected positions are half the frames, rounded up, plus 64: 801 gives 401 + 64 =
        // 465, and 800 gives 464. The odd number of frames checks the rounding.
        QTest::newRow("confident") << true << 801 << QStringLiteral("confident") << QList<int> {465} << QList<int> {kA};
        // 3000 frames already need all 1500 positions, so there is nothing to reduce and the
        // window is encoded once.
        QTest::newRow("a whole window") << true << 3000 << QStringLiteral("confident") << QList<int> {1500}
                                        << fromTheFullWindow;
        QTest::newRow("repetitive") << true << 800 << QStringLiteral("repetitive") << QList<int> {464, 1500}
                                    << fromTheFullWindow;
        QTest::newRow("improbable") << true << 800 << QStringLiteral("improbable") << QList<int> {464, 1500}
                                    << fromTheFullWindow;
        // Silence heard over the reduced context is not believed at once: the full window is
        // encoded before the audio may be passed over, and here it finds text.
        QTest::newRow("silence") << true << 800 << QStringLiteral("silence") << QList<int> {464, 1500}
                                 << fromTheFullWindow;
    }

    void aReducedContextFallsBackToTheFullWindow()
    {
        QFETCH(bool, reducedContext);
        QFETCH(int, frames);
        QFETCH(QString, reducedKind);
        QFETCH(QList<int>, positions);
        QFETCH(QList<int>, tokens);
        int encodedPositions = 0;
        // The full window says b; the reduced one says a, as `reducedKind` asks.
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [&](const std::vector<int>& context) {
            const auto sampled = sampledPart(context);
            // Tells the two encodings apart by the positions noted in the encode callback, so the
            // answer changes as soon as the same audio is encoded again in full.
            const bool reduced = encodedPositions < 1500;
            if (!sampled)
                return reduced && reducedKind == QLatin1String("silence") ? peaked({{kSpecials.noSpeech, 0.9}})
                                                                          : peaked({});
            if (!reduced)
                return peaked({{sampled->empty() ? kB : kSpecials.endOfText, 0.99}});
            if (reducedKind == QLatin1String("repetitive"))
                return peaked({{kA, 0.999}, {kSpecials.endOfText, 0.001}});
            // Silence is a likely no-speech with improbable text.
            if (reducedKind == QLatin1String("improbable") || reducedKind == QLatin1String("silence"))
                return peaked({{kA, 0.25}, {kB, 0.25}, {kC, 0.25}, {kSpecials.endOfText, 0.25}});
            return peaked({{sampled->empty() ? kA : kSpecials.endOfText, 0.99}});
        });
        const WhisperLogitRules noTimestamps = rules(false);
        WhisperDecodingOptions options;
        options.reducedContext = reducedContext;
        options.sampleLength = 60;
        options.wordTimings = false;
        WhisperDecoding decoding(decoder, *kTokenizer, noTimestamps, startSequence(), options);
        QList<int> encoded;
        const WhisperTranscript transcript = decoding.transcribe(frames,
            [&](int, int, int windowPositions) {
                encoded.append(windowPositions);
                encodedPositions = windowPositions;
            },
            {});
        // The order matters as well as the values: the reduced encoding comes first, and the full
        // one follows only when its result was poor.
        QCOMPARE(encoded, positions);
        QCOMPARE(listOf(transcript.textTokens), tokens);
    }

    // The pair rule: a window is dropped only when the model is fairly sure it heard no speech and
    // its text is improbable; confident text is kept however sure it is.
    void aWindowIsDroppedOnlyWhenNoSpeechAndImprobable_data()
    {
        // The probabilities 0.55 and 0.65 lie on either side of the no-speech threshold. The pairs
        // at 0.65 and 0.95 differ only in how sure the text is, so they show that no-speech alone
        // does not drop a window.
        QTest::addColumn<double>("noSpeech");
        QTest::addColumn<bool>("confident");
        QTest::addColumn<bool>("kept");
        QTest::newRow("speech, confident") << 0.05 << true << true;
        QTest::newRow("speech, improbable") << 0.05 << false << true;
        QTest::newRow("below the threshold, improbable") << 0.55 << false << true;
        QTest::newRow("likely silence, confident") << 0.65 << true << true;
        QTest::newRow("likely silence, improbable") << 0.65 << false << false;
        QTest::newRow("sure silence, confident") << 0.95 << true << true;
        QTest::newRow("sure silence, improbable") << 0.95 << false << false;
    }

    void aWindowIsDroppedOnlyWhenNoSpeechAndImprobable()
    {
        QFETCH(double, noSpeech);
        QFETCH(bool, confident);
        QFETCH(bool, kept);
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [&](const std::vector<int>& context) {
            const auto sampled = sampledPart(context);
            // The end of text takes the remainder so that the two add up to 1. Listed alone, 0.55
            // would be scaled up to nearly 1, and the row below the threshold would not test it.
            if (!sampled)
                return peaked({{kSpecials.noSpeech, noSpeech}, {kSpecials.endOfText, 1.0 - noSpeech}});
            if (confident)
                return peaked({{sampled->empty() ? kA : kSpecials.endOfText, 0.9}});
            // Improbable: log-probability −1.39 a token.
            return sampled->empty() ? peaked({{kA, 0.25}, {kB, 0.25}, {kC, 0.25}, {kD, 0.25}})
                                    : peaked({{kSpecials.endOfText, 0.25}, {kB, 0.25}, {kC, 0.25}, {kD, 0.25}});
        });
        WhisperDecodingOptions options;
        options.wordTimings = false;
        // With one temperature the improbable text cannot be retried, so the first decode is the
        // one that is judged.
        options.temperatures = {0.0};
        const WhisperLogitRules noTimestamps = rules(false);
        WhisperDecoding decoding(decoder, *kTokenizer, noTimestamps, startSequence(), options);
        const WhisperTranscript transcript = decoding.transcribe(800, [](int, int, int) {}, {});
        QCOMPARE(transcript.windows.size(), size_t(1));
        QCOMPARE(transcript.windows.front().silence, !kept);
        QCOMPARE(!transcript.textTokens.empty(), kept);
        // The probability is reported for kept windows too, not just for those taken for silence.
        QVERIFY(std::abs(transcript.windows.front().noSpeechProbability - noSpeech) < 1e-3);
    }

    // A decode that would run on (a window that never ends, at every temperature) stops at its
    // time limit, 30 s + 6 s per second of audio, keeping the windows done before.
    void aDecodeEndsAtItsTimeLimit()
    {
        int window = 0;
        // The first window finishes at once and leaves text that must survive. The second gives
        // the end of text next to no chance, so neither it nor its retries come to an end soon.
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [&](const std::vector<int>& context) {
            const auto sampled = sampledPart(context);
            if (!sampled)
                return peaked({});
            if (window == 1)
                return peaked({{sampled->empty() ? kA : kSpecials.endOfText, 0.9}});
            return peaked({{kA, 0.3}, {kB, 0.3}, {kC, 0.3}, {kSpecials.endOfText, 0.0001}});
        });
        ManualClock clock;
        // Each decoder step costs one second on the manual clock, so the number of steps equals
        // the time spent and the test does not wait in real time.
        decoder.onAppend = [&] { clock.advance(1.0); };
        WhisperDecodingOptions options;
        options.wordTimings = false;
        const WhisperLogitRules noTimestamps = rules(false);
        WhisperDecoding decoding(decoder, *kTokenizer, noTimestamps, startSequence(), options, clock);
        const WhisperTranscript transcript = decoding.transcribe(6000, [&](int, int, int) { ++window; }, {});
        QCOMPARE(window, 2);
        // Running out of time is not an error: transcribe() returns with the a of the finished
        // first window and without the text of the unfinished second one.
        QCOMPARE(listOf(transcript.textTokens), QList<int> {kA});
        // 6000 frames are 60 s of audio, so the limit is 30 + 6 × 60 = 390 s, or 390 steps. One
        // more is allowed for the step during which the limit is reached.
        QVERIFY2(decoder.appends <= 30 + 6 * 60 + 1, qPrintable(QString::number(decoder.appends)));
    }

    void cancellationStopsBetweenDecoderSteps()
    {
        FakeWhisperTextDecoder decoder(kTokenizer->vocabulary().size(), 5, [](const std::vector<int>& context) {
            return sampledPart(context) ? peaked({{kA, 0.99}}) : peaked({});
        });
        std::stop_source stop;
        // The stop is requested from inside the third step, while a decode is under way, and not
        // before the transcription starts.
        decoder.onAppend = [&] {
            if (decoder.appends == 3)
                stop.request_stop();
        };
        const WhisperLogitRules noTimestamps = rules(false);
        WhisperDecoding decoding(decoder, *kTokenizer, noTimestamps, startSequence(), {});
        // Makes the token the current task's for as long as the scope lives, so it has to exist
        // before transcribe() is called. The token is not passed to the decoder or to the
        // decoding.
        CurrentTask::Scope scope(stop.get_token());
        QVERIFY_THROWS_EXCEPTION(CancelledError, decoding.transcribe(1000, [](int, int, int) {}, {}));
        // Exactly three: the request is noticed before a fourth step begins. Unlike the time
        // limit, cancellation ends in an exception, and no partial transcript is returned.
        QCOMPARE(decoder.appends, 3);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWhisperDecoding)
#include "TestWhisperDecoding.moc"
