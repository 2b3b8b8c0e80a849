/*
 * Pins two steps applied to a model's answer: sanitize strips reasoning and wrapping quotes from
 * the text, and offTaskReason compares the answer with its input, word by word, to tell a clean-up
 * from something else. The second either names a reason or returns nothing, and offTask gives the
 * same verdict as a bool. Several rows sit in pairs on both sides of a limit, so changing a
 * threshold shows up as a failing neighbour.
 */
#include "Engine/Formatting/AnswerGuards.h"

#include <QTest>

// The clean-up and the off-transcript test that every model answer passes.
class TestAnswerGuards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sanitize_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // Shows the order of the steps: the reasoning goes first, then the blank lines, and only
        // then do the quotes stand at both ends, where they can be recognized as a pair.
        QTest::newRow("reasoning block then curly quotes")
            << QStringLiteral("<think>the user wants Friday</think>\n\n\u201CShip it Friday.\u201D")
            << QStringLiteral("Ship it Friday.");
        // Text up to and including the first closing tag is dropped, even with no opening tag
        // before it. A later closing tag is ordinary text.
        QTest::newRow("only the first closing tag counts")
            << QStringLiteral("a</think>b</think>c") << QStringLiteral("b</think>c");
        // With no closing tag there is no block to cut, so just the tags go and their text stays.
        QTest::newRow("stray opening tags removed")
            << QStringLiteral("<think>Hello <think>there") << QStringLiteral("Hello there");
        QTest::newRow("straight quotes, trimmed inside")
            << QStringLiteral("  \" Call me. \" ") << QStringLiteral("Call me.");
        QTest::newRow("one pair only") << QStringLiteral("\"\"quoted\"\"") << QStringLiteral("\"quoted\"");
        // One character is both the first and the last, so a check of the two ends alone would
        // take it for a pair and empty the answer.
        QTest::newRow("a lone straight quote stays") << QStringLiteral("\"") << QStringLiteral("\"");
        QTest::newRow("mixed quotes stay") << QStringLiteral("\"Hello\u201D") << QStringLiteral("\"Hello\u201D");
        QTest::newRow("reversed curly quotes stay")
            << QStringLiteral("\u201DHello\u201C") << QStringLiteral("\u201DHello\u201C");
        QTest::newRow("empty") << QString() << QString();
    }
    void sanitize()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(AnswerGuards::sanitize(answer), expected);
    }

    void offTask_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("reason"); // -1: stays on the transcript
        const int none = -1;
        // For three input words the limit lies between 14 and 15 output words. At 14 the length
        // passes and the row below is caught by its share of new words instead.
        QTest::newRow("3 words in, 15 out")
            << QStringLiteral("one two three") << QStringLiteral("a b c d e f g h i j k l m n o")
            << int(AnswerGuards::OffTask::addedContent);
        QTest::newRow("3 words in, 14 out, all new")
            << QStringLiteral("one two three") << QStringLiteral("a b c d e f g h i j k l m n")
            << int(AnswerGuards::OffTask::offTranscript);
        // "saturday", "evening" and "later" are new: 3 of 6 is enough to reject, while 2 of 6 in
        // the next row is not.
        QTest::newRow("6 out, 3 new") << QStringLiteral("call me on friday please now")
                                      << QStringLiteral("call me on saturday evening later")
                                      << int(AnswerGuards::OffTask::offTranscript);
        QTest::newRow("6 out, 2 new") << QStringLiteral("call me on friday please now")
                                      << QStringLiteral("call me on friday evening later") << none;
        QTest::newRow("5 out, all new is too short to judge")
            << QStringLiteral("call me") << QStringLiteral("a b c d e") << none;
        // No word here is new, so the share of new words cannot catch it. What gives it away is
        // that the output starts with the whole input and goes on.
        QTest::newRow("input plus one word")
            << QStringLiteral("Meet on Monday.") << QStringLiteral("Meet on Monday. Monday")
            << int(AnswerGuards::OffTask::beforeAfterDiff);
        QTest::newRow("before/after pair") << QStringLiteral("Call at 3 pm, no, at 4 pm.")
                                           << QStringLiteral("Call at 3 pm, no, at 4 pm. Call at 4 pm.")
                                           << int(AnswerGuards::OffTask::beforeAfterDiff);
        // The whole input with nothing after it is a valid answer, so the diff check needs at
        // least one extra word.
        QTest::newRow("equal to the input")
            << QStringLiteral("Call at 4 pm.") << QStringLiteral("Call at 4 pm.") << none;
        QTest::newRow("other case and punctuation")
            << QStringLiteral("call at four, pm") << QStringLiteral("Call at FOUR pm!") << none;
        // "let's" counts as the two words "let" and "s", which is why the answer without the
        // apostrophe matches.
        QTest::newRow("apostrophes split words") << QStringLiteral("let's go") << QStringLiteral("Let s go.") << none;
    }
    void offTask()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(int, reason);
        const std::optional<AnswerGuards::OffTask> found = AnswerGuards::offTaskReason(input, output);
        // An absent reason is mapped to -1 so that both outcomes fit the int column; no enumerator
        // may take that value.
        QCOMPARE(found ? int(*found) : -1, reason);
        QCOMPARE(AnswerGuards::offTask(input, output), reason != -1);
    }
};

QTEST_APPLESS_MAIN(TestAnswerGuards)
#include "TestAnswerGuards.moc"
