#include "Platform/Speech/UtteranceStream.h"

#include <QStringList>
#include <QTest>

#include <limits>

Q_DECLARE_METATYPE(std::vector<UtteranceWord>)

namespace {

constexpr double kNoEnd = std::numeric_limits<double>::infinity();

UtteranceWord word(const QString& text, double start, double end)
{
    return UtteranceWord {text, {int(text.size())}, start, end, 1.0f, {}};
}

} // namespace

class TestUtteranceStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anUtteranceKeepsItsOwnWords_data()
    {
        QTest::addColumn<std::vector<UtteranceWord>>("words");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("until");
        QTest::addColumn<QString>("kept");

        const std::vector<UtteranceWord> lateStop {word(QStringLiteral(" the"), 0.2, 0.4),
            word(QStringLiteral(" lazy"), 0.5, 0.8), word(QStringLiteral(" dog"), 0.9, 1.2),
            word(QStringLiteral("."), 1.6, 1.8)};
        QTest::newRow("a period timed past the cut stays with its word")
            << lateStop << 0.0 << 1.4 << QStringLiteral(" the lazy dog.");
        QTest::newRow("and goes where its word goes") << lateStop << 1.1 << kNoEnd << QString();
        QTest::newRow("the last decode ending on a word keeps its period")
            << lateStop << 0.0 << kNoEnd << QStringLiteral(" the lazy dog.");
        QTest::newRow("words about a cut go by their middles") << lateStop << 0.6 << 1.0 << QStringLiteral(" lazy");
        const std::vector<UtteranceWord> marks {word(QStringLiteral("?"), 0.0, 0.1),
            word(QStringLiteral(" Yes"), 0.2, 0.5), word(QStringLiteral(","), 0.9, 1.0),
            word(QStringLiteral("!?"), 1.0, 1.1), word(QStringLiteral(" no"), 1.2, 1.4)};
        QTest::newRow("marks after a word, before the next") << marks << 0.3 << 1.1 << QStringLiteral(" Yes,!?");
        QTest::newRow("a mark with no word before it goes by its own place")
            << marks << 0.0 << 0.3 << QStringLiteral("?");
    }

    // Which words of an utterance's decode are its own about its cuts, and that a word's
    // punctuation goes with it: a period the decode timed after the cut was lost from the text.
    void anUtteranceKeepsItsOwnWords()
    {
        QFETCH(std::vector<UtteranceWord>, words);
        QFETCH(double, from);
        QFETCH(double, until);
        QFETCH(QString, kept);
        UtteranceTranscript transcript;
        for (const UtteranceWord& each : words) {
            transcript.textTokens.push_back(each.tokens.front());
            transcript.probabilities.push_back(1.0f);
        }
        transcript.words = words;
        const UtteranceTranscript own = UtteranceStream::ownPart(transcript, 0.0, from, until, 0.0);
        QString text;
        std::vector<int> tokens;
        for (const UtteranceWord& each : own.words) {
            text += each.text;
            tokens.push_back(each.tokens.front());
        }
        QCOMPARE(text, kept);
        QCOMPARE(own.textTokens, tokens);
        QCOMPARE(own.probabilities.size(), tokens.size());
    }

    // Words are timed in the stream from the utterance's offset, the first after the words before
    // it (two utterances about a cut can place a word a little apart), and so are their tokens; a
    // word not moved leaves the next where its decode put it, as a whole decode would.
    void wordsAreTimedInTheStream()
    {
        UtteranceTranscript transcript;
        transcript.textTokens = {1, 2, 3};
        transcript.probabilities = {0.5f, 0.5f, 0.5f};
        UtteranceWord first = word(QStringLiteral(" to"), 0.1, 0.3);
        first.tokens = {1, 2};
        first.timedTokens = {{0.1, 0.2, 0.5f}, {0.2, 0.3, 0.5f}};
        UtteranceWord second = word(QStringLiteral(" go"), 0.4, 0.6);
        second.tokens = {3};
        second.timedTokens = {{0.4, 0.6, 0.5f}};
        // Several tokens can be emitted at one frame: the next word starts before this one ends.
        UtteranceWord third = word(QStringLiteral(" on"), 0.5, 0.7);
        third.tokens = {4};
        transcript.textTokens.push_back(4);
        transcript.probabilities.push_back(0.5f);
        transcript.words = {first, second, third};
        const UtteranceTranscript own = UtteranceStream::ownPart(transcript, 2.0, 0.0, kNoEnd, 2.25);
        QCOMPARE(own.words.size(), std::size_t(3));
        QCOMPARE(own.words[0].start, 2.25);
        QCOMPARE(own.words[0].end, 2.3);
        QCOMPARE(own.words[0].timedTokens[0].start, 2.25);
        QCOMPARE(own.words[0].timedTokens[0].end, 2.25);
        QCOMPARE(own.words[0].timedTokens[1].start, 2.25);
        QCOMPARE(own.words[0].timedTokens[1].end, 2.3);
        QCOMPARE(own.words[1].start, 2.4);
        QCOMPARE(own.words[1].timedTokens[0].end, 2.6);
        QCOMPARE(own.words[2].start, 2.5);
        QCOMPARE(own.textTokens, (std::vector<int> {1, 2, 3, 4}));
    }

    // An engine that gives no words keeps every token of each utterance.
    void withoutWordsEveryTokenIsKept()
    {
        UtteranceTranscript transcript;
        transcript.textTokens = {7, 8};
        transcript.probabilities = {0.25f, 0.75f};
        const UtteranceTranscript own = UtteranceStream::ownPart(transcript, 1.0, 5.0, 6.0, 0.0);
        QCOMPARE(own.textTokens, transcript.textTokens);
        QCOMPARE(own.probabilities, transcript.probabilities);
    }
};

QTEST_GUILESS_MAIN(TestUtteranceStream)
#include "TestUtteranceStream.moc"
