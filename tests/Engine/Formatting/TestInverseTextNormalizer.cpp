/*
 * Checks how spoken words become written numbers and symbols, one table row per case. Qt Test runs
 * apply() once for each row that apply_data() adds; a row holds the text, the symbol switch and
 * the exact output wanted, blanks included. Several rows pin opposite sides of one rule, so a
 * change made for one can break its partner. The last test makes the same conversion from a thread
 * pool and wants one answer from all jobs.
 */
#include "Engine/Formatting/ITN/InverseTextNormalizer.h"

#include <QTest>
#include <QtConcurrent>

class TestInverseTextNormalizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void apply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("convertSymbols");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lines, blanks and indentation stay")
            << "five percent\n\n  twenty two\n   " << false << "5%\n\n  22\n   ";
        QTest::newRow("at stays a word") << "call me at five" << false << "call me at 5";
        QTest::newRow("symbol after determiner") << "the dash" << true << "the dash";
        QTest::newRow("symbol converted") << "x dash y" << true << "x - y";
        QTest::newRow("symbols masked when off") << "a dash b slash c" << false << "a dash b slash c";
        QTest::newRow("ordinal and one stay") << "the first one" << false << "the first one";
        QTest::newRow("dictated capitals come back") << "First, the First One" << false << "First, the First One";
        QTest::newRow("percent joins its number") << "5 %" << false << "5%";
        QTest::newRow("clock with symbols") << "10 : 30" << true << "10:30";
        QTest::newRow("note colon") << "note colon buy milk" << true << "note: buy milk";
        QTest::newRow("slash joins") << "and slash or" << true << "and/or";
        QTest::newRow("file name") << "notes dot txt" << true << "notes.txt";
        QTest::newRow("localhost port") << "localhost 8080" << true << "localhost:8080";
        QTest::newRow("article before number kept") << "a five-star review" << false << "a five-star review";
        QTest::newRow("private-use character")
            << QString("twenty two ") + QChar(0xF8FE) << false << QString("twenty two ") + QChar(0xF8FE);
        // The fallback works line by line: the U+F8FE character keeps "two" a word on its own
        // line, while the next line still becomes 5%.
        QTest::newRow("only that line falls back") << QString("x") + QChar(0xF8FE) + " two\nfive percent" << false
                                                   << QString("x") + QChar(0xF8FE) + " two\n5%";
        QTest::newRow("folding undone on fallback")
            << QString("two thousand ") + QChar(0xF8FE) << false << QString("two thousand ") + QChar(0xF8FE);
        // The capital of "One" is lost here, unlike in the row with dictated capitals: "one
        // hundred" is read as 100, and the word left over comes back in lower case.
        QTest::newRow("compound reading restores the table word")
            << "One thing, one hundred" << false << "one thing, 100";
        QTest::newRow("no join across a sentence end")
            << "We ordered five. Two arrived broken." << true << "We ordered 5. 2 arrived broken.";
        // This colon is attached to its word, so the blank after it stays, whereas "10 : 30" above
        // loses its blanks.
        QTest::newRow("no join after a colon and a blank") << "the agenda: two items" << true << "the agenda: 2 items";
        QTest::newRow("spoken colon still joins a time") << "ten colon thirty" << true << "10:30";
        QTest::newRow("blocked words restored in order, many times")
            << "First one, second one, First one, one" << false << "First one, second one, First one, one";
        QTest::newRow("blank run left by a filler") << "twenty  five dollars" << false << "$25";
    }

    void apply()
    {
        QFETCH(QString, text);
        QFETCH(bool, convertSymbols);
        QFETCH(QString, expected);
        QCOMPARE(InverseTextNormalizer::apply(text, convertSymbols), expected);
    }

    void firstCallsFromManyThreadsAgree()
    {
        QList<int> jobs(32);
        // The 32 zeros only set the number of calls, as the lambda ignores its argument. Results
        // are compared after blockingMapped returns, because a failing QCOMPARE returns without a
        // value and so does not fit in a lambda that returns a string.
        const QList<QString> results = QtConcurrent::blockingMapped(jobs, [](int) {
            return InverseTextNormalizer::apply(QStringLiteral("the first of twenty five thousand dollars"), false);
        });
        for (const QString& result : results)
            QCOMPARE(result, QStringLiteral("the first of $25,000"));
    }
};

QTEST_GUILESS_MAIN(TestInverseTextNormalizer)
#include "TestInverseTextNormalizer.moc"
