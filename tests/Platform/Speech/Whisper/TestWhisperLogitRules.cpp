/*
 * Applies the logit rules to a tiny made-up vocabulary and checks which tokens stay possible after
 * a given history. A row gives the tokens sampled so far, the weight of the text tokens and the id
 * ranges expected to stay open. The test builds logits from these, lets the rules change them in
 * place and collects the ids whose logit is still finite.
 */
#include "Platform/Speech/Whisper/WhisperLogitRules.h"

#include <QTest>

#include <cmath>

namespace {

// Ten text tokens (0…9), the steering tokens 10…16 and 1501 timestamps from 17.
constexpr int kEndOfText = 10;
constexpr int kStartOfTranscript = 11;
constexpr int kNoSpeech = 15;
constexpr int kNoTimestamps = 16;
constexpr int kFirstTimestamp = 17;
// The last id is 1517, which is ts(1500).
constexpr int kVocabularySize = kFirstTimestamp + 1501;
// The blank token of this vocabulary.
constexpr int kBlank = 3;
// A token the model's configuration suppresses everywhere.
constexpr int kSuppressed = 7;

WhisperSpecialTokens specials()
{
    WhisperSpecialTokens tokens;
    tokens.endOfText = kEndOfText;
    tokens.startOfTranscript = kStartOfTranscript;
    // The settings below suppress 11, 13, 14 and 15 but not 12, so 12 appears in expected ranges
    // wherever steering tokens are not closed by another rule.
    tokens.english = 12;
    tokens.transcribe = 13;
    tokens.startOfPrevious = 14;
    tokens.noSpeech = kNoSpeech;
    tokens.noTimestamps = kNoTimestamps;
    tokens.timestampBegin = kFirstTimestamp;
    return tokens;
}

int ts(int index)
{
    return kFirstTimestamp + index;
}

using Ranges = QList<QPair<int, int>>;

// Both ends of a range are inclusive. Sorting lets rows list ranges in whatever order reads best:
// {10, 10} plus kText becomes 0…6, 8, 9, 10, the ascending order in which the test collects open
// ids.
QList<int> expand(const Ranges& ranges)
{
    QList<int> ids;
    for (const auto& [from, to] : ranges) {
        for (int id = from; id <= to; ++id)
            ids.append(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Text tokens except the suppressed ones.
const Ranges kText {{0, kSuppressed - 1}, {kSuppressed + 1, 9}};

} // namespace

class TestWhisperLogitRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void historiesAllowTheirNextTokens_data()
    {
        QTest::addColumn<bool>("timestamps");
        QTest::addColumn<QList<int>>("sampled");
        // Logit of every text token (and the end of text); the others are 0.
        QTest::addColumn<float>("textLogit");
        QTest::addColumn<Ranges>("allowed");

        QTest::newRow("first step without timestamps: no blank, no end")
            << false << QList<int> {} << 0.0f << Ranges {{0, 2}, {4, 6}, {8, 9}, {12, 12}, {16, kVocabularySize - 1}};
        QTest::newRow("later step without timestamps: blank and end come back")
            << false << QList<int> {5} << 0.0f
            << (Ranges {{kEndOfText, kEndOfText}, {12, 12}, {16, kVocabularySize - 1}} + kText);
        // Text has logit 10 against 0 for the timestamps and is closed all the same, so this rule
        // does not depend on weight.
        QTest::newRow("first step: a timestamp of the first second")
            << true << QList<int> {} << 10.0f << Ranges {{ts(0), ts(50)}};
        QTest::newRow("a lone first timestamp: text or end")
            << true << QList<int> {ts(0)} << 10.0f << (Ranges {{kEndOfText, kEndOfText}, {12, 12}} + kText);
        // The 1496 timestamps from ts(5) on weigh ln 1496 ≈ 7.3 together, less than a text logit
        // of 10, so text stays open. In the last row text has logit 0 and the same sum closes it.
        QTest::newRow("after text: text, end, or a later timestamp")
            << true << QList<int> {ts(4), 5} << 10.0f
            << (Ranges {{kEndOfText, kEndOfText}, {12, 12}, {ts(5), ts(1500)}} + kText);
        // The closing timestamp itself stays allowed, since the next segment may start where this
        // one ended.
        QTest::newRow("after a closing timestamp: end or a timestamp from it on")
            << true << QList<int> {ts(4), 5, ts(30)} << 10.0f
            << Ranges {{kEndOfText, kEndOfText}, {12, 12}, {ts(30), ts(1500)}};
        QTest::newRow("after a pair: text or end") << true << QList<int> {ts(4), 5, ts(30), ts(30)} << 10.0f
                                                   << (Ranges {{kEndOfText, kEndOfText}, {12, 12}} + kText);
        QTest::newRow("timestamps outweighing every text token force one")
            << true << QList<int> {ts(4), 5} << 0.0f << Ranges {{ts(5), ts(1500)}};
    }

    void historiesAllowTheirNextTokens()
    {
        QFETCH(bool, timestamps);
        QFETCH(QList<int>, sampled);
        QFETCH(float, textLogit);
        QFETCH(Ranges, allowed);
        // The steering tokens the configuration suppresses, as config.json lists them.
        const WhisperLogitRules rules(specials(),
            WhisperLogitRules::Settings {
                {kSuppressed, kStartOfTranscript, 13, 14, kNoSpeech}, {kBlank, kEndOfText}, timestamps});
        std::vector<float> logits(kVocabularySize, 0.0f);
        // The end of the range is exclusive, so the + 1 includes the end of text.
        std::fill(logits.begin(), logits.begin() + kEndOfText + 1, textLogit);
        const std::vector<int> history(sampled.begin(), sampled.end());
        rules.apply(history, logits);
        QList<int> open;
        for (int id = 0; id < kVocabularySize; ++id) {
            // A forbidden token is one whose logit is no longer finite.
            if (std::isfinite(logits[size_t(id)]))
                open.append(id);
        }
        QCOMPARE(open, expand(allowed));
    }
};

QTEST_GUILESS_MAIN(TestWhisperLogitRules)
#include "TestWhisperLogitRules.moc"
