/*
 * Checks how EvalWER splits text into comparable words and how it counts the edits between a
 * reference and a hypothesis. The tables feed normalize and score one row at a time. The score
 * rows depend on the splitting rules too, since both texts are normalized before they are aligned.
 */
#include "Eval/EvalWER.h"

#include <QTest>

// Lets a Score be stored in a QTest data column and fetched again with QFETCH.
Q_DECLARE_METATYPE(EvalWER::Score)

class TestEvalWER : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("curly apostrophe inside a word")
            << QStringLiteral("Don’t stop") << QStringList {"don't", "stop"};
        QTest::newRow("hyphen and colon split")
            << QStringLiteral("e-mail me at 9:30") << QStringList {"e", "mail", "me", "at", "9", "30"};
        // An apostrophe is kept between letters, as in "don't", but dropped at either end of a
        // word.
        QTest::newRow("edge apostrophes trimmed") << QStringLiteral("'quoted'") << QStringList {"quoted"};
        QTest::newRow("decimal and percent") << QStringLiteral("3.5%") << QStringList {"3", "5"};
        QTest::newRow("only punctuation") << QStringLiteral("… — !?") << QStringList {};
        // Lower-casing keeps "ß" as it is and does not fold it to "ss"; "½" and the Arabic digit
        // count as word characters.
        QTest::newRow("full case mapping and other scripts")
            << QStringLiteral("ÉCOLE Straße ½ ٣") << QStringList {"école", "straße", "½", "٣"};
        QTest::newRow("emoji and at sign separate")
            << QStringLiteral("hi🙂there a@b") << QStringList {"hi", "there", "a", "b"};
        QTest::newRow("lone apostrophes vanish")
            << QStringLiteral("'' rock 'n' roll") << QStringList {"rock", "n", "roll"};
    }

    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QCOMPARE(EvalWER::normalize(text), tokens);
    }

    // Expected scores are given in the order substitutions, deletions, insertions, reference
    // words.
    void score_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("hypothesis");
        QTest::addColumn<EvalWER::Score>("expected");
        QTest::newRow("equal after normalization")
            << QStringLiteral("Hello, World!") << QStringLiteral("hello world") << EvalWER::Score {0, 0, 0, 2};
        QTest::newRow("curly and straight apostrophe")
            << QStringLiteral("it’s") << QStringLiteral("it's") << EvalWER::Score {0, 0, 0, 1};
        QTest::newRow("empty hypothesis")
            << QStringLiteral("one two three") << QString() << EvalWER::Score {0, 3, 0, 3};
        // Both words are insertions and refWords is 0, so a caller must handle that case before
        // dividing.
        QTest::newRow("empty reference") << QString() << QStringLiteral("one two") << EvalWER::Score {0, 0, 2, 0};
        QTest::newRow("both empty") << QString() << QStringLiteral("?!") << EvalWER::Score {0, 0, 0, 0};
        QTest::newRow("substitution") << QStringLiteral("a b c") << QStringLiteral("a x c")
                                      << EvalWER::Score {1, 0, 0, 3};
        QTest::newRow("deletion") << QStringLiteral("a b c") << QStringLiteral("a c") << EvalWER::Score {0, 1, 0, 3};
        QTest::newRow("insertion") << QStringLiteral("a c") << QStringLiteral("a b c") << EvalWER::Score {0, 0, 1, 2};
        // Two alignments cost 2 here: two substitutions, or deleting "a", matching "b" and
        // inserting "a". The row fixes the choice on the first.
        QTest::newRow("swap: diagonal before deletion and insertion")
            << QStringLiteral("a b") << QStringLiteral("b a") << EvalWER::Score {2, 0, 0, 2};
        QTest::newRow("hyphenated matches spaced")
            << QStringLiteral("follow-up") << QStringLiteral("follow up") << EvalWER::Score {0, 0, 0, 2};
        // The reference splits into "9" and "30" while "930" is one word, so one word is
        // substituted and the other deleted.
        QTest::newRow("time against run-together digits")
            << QStringLiteral("9:30") << QStringLiteral("930") << EvalWER::Score {1, 1, 0, 2};
        // The same letter as one code point and as "e" plus a combining accent must compare equal.
        QTest::newRow("composed and decomposed letters match")
            << QStringLiteral("caf\u00e9") << QStringLiteral("cafe\u0301") << EvalWER::Score {0, 0, 0, 1};
        // "so", "down" and "now" are 3 insertions over 3 reference words, so the error rate can
        // reach 100% with every reference word found, and go beyond it.
        QTest::newRow("longer hypothesis around a match")
            << QStringLiteral("the cat sat") << QStringLiteral("so the cat sat down now")
            << EvalWER::Score {0, 0, 3, 3};
    }

    void score()
    {
        QFETCH(QString, reference);
        QFETCH(QString, hypothesis);
        QFETCH(EvalWER::Score, expected);
        const EvalWER::Score result = EvalWER::score(reference, hypothesis);
        // Comparing count by count shows in a failure which kind of edit was miscounted, even
        // where the sums agree.
        QCOMPARE(result.substitutions, expected.substitutions);
        QCOMPARE(result.deletions, expected.deletions);
        QCOMPARE(result.insertions, expected.insertions);
        QCOMPARE(result.refWords, expected.refWords);
    }
};

QTEST_GUILESS_MAIN(TestEvalWER)
#include "TestEvalWER.moc"
