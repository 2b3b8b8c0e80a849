/*
 * Checks how TermSimilarity compares two pieces of text by sound and by spelling. Where a slot has
 * a twin ending in _data, Qt Test runs it once per row of that table, so a new case needs just a
 * new row. The parts build on one another: phonetic similarity compares the keys tested first, and
 * squish prepares the text for the spelling score.
 */
#include "Engine/Vocabulary/TermSimilarity.h"
#include "Platform/Foundation/Text.h"

#include <QTest>

class TestTermSimilarity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phoneticKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        // Letters that sound alike share a code: m becomes n, v becomes f and later vowels are
        // skipped, which leaves n, r, f, n.
        QTest::newRow("Mirvane") << "Mirvane"
                                 << "nrfn";
        QTest::newRow("mir vain") << "mir vain"
                                  << "nrfn";
        QTest::newRow("Kubernetes") << "Kubernetes"
                                    << "kprnts";
        QTest::newRow("cooper netties") << "cooper netties"
                                        << "kprnts";
        QTest::newRow("leading vowel") << "Apple"
                                       << "apl";
        // A vowel counts only as the very first letter of the text; the skipped h does not pass
        // that place on to the e.
        QTest::newRow("vowel after the start") << "hello"
                                               << "l";
        QTest::newRow("Sean") << "Sean"
                              << "sn";
        QTest::newRow("Shawn") << "Shawn"
                               << "sn";
        // The p and the b share a code with only skipped letters between them, so the b adds
        // nothing.
        QTest::newRow("runs collapse across skipped letters") << "Phoebe"
                                                              << "p";
        // The x gives k where the z of the next row gives s, so the two names differ in their
        // first code.
        QTest::newRow("Xavier") << "Xavier"
                                << "kfr";
        QTest::newRow("Zavier") << "Zavier"
                                << "sfr";
        QTest::newRow("skipped y keeps the o silent") << "Yvonne"
                                                      << "fn";
        QTest::newRow("letters beyond a to z") << "Éclair"
                                               << "klr";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("digits only") << "2024"
                                     << "";
    }

    void phoneticKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(TermSimilarity::phoneticKey(text), key);
    }

    void textForms()
    {
        QCOMPARE(TermSimilarity::squish(QStringLiteral("Mir-Vane 2!")), QStringLiteral("mirvane2"));
        // Squishing keeps the combining accent and the ½, which are neither plain letters nor
        // decimal digits.
        QCOMPARE(TermSimilarity::squish(QStringLiteral("Cafe\u0301 ½")), QStringLiteral("cafe\u0301½"));
        QCOMPARE(TermSimilarity::normalizedWords(QStringLiteral("Don't stop")), (QStringList {"don", "t", "stop"}));
        QCOMPARE(TermSimilarity::normalizedWords(QStringLiteral(" -- ")), QStringList {});
    }

    void distances_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("distance");
        QTest::addColumn<double>("similarity");
        // The score is 1 minus the edits over the longer length: 3 edits over the 7 letters of
        // "sitting".
        QTest::newRow("kitten") << "kitten"
                                << "sitting" << 3 << 1 - 3 / 7.0;
        QTest::newRow("Sean, Shawn") << "Sean"
                                     << "Shawn" << 2 << 0.6;
        // The distance minds case, the score does not: j to J and the added h are 2 edits, but
        // lower-cased text needs 1 over 4 letters.
        QTest::newRow("jon, John") << "jon"
                                   << "John" << 2 << 0.75;
        // Lower-cased, 5 edits remain (drop "the", drop i, add e) over 10 letters; the capital M
        // makes the raw distance 6.
        QTest::newRow("the mir vain, Mirvane") << "themirvain"
                                               << "Mirvane" << 6 << 0.5;
        QTest::newRow("an accent is one character") << "cafe\u0301"
                                                    << "cafe" << 1 << 0.75;
        QTest::newRow("identical") << "abc"
                                   << "abc" << 0 << 1.0;
        // Squishing leaves nothing of the dashes, so the score has 1 edit over a length of 1.
        QTest::newRow("nothing alphanumeric") << "a"
                                              << "--" << 2 << 0.0;
    }

    void distances()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, distance);
        QFETCH(double, similarity);
        QCOMPARE(TermSimilarity::levenshtein(Text::graphemes(a), Text::graphemes(b)), distance);
        QCOMPARE(TermSimilarity::squishedSimilarity(a, b), similarity);
    }

    void phoneticSimilarity_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<double>("similarity");
        // The whole span has the key tnrfn; without "the" it is nrfn, an exact match, and the
        // better result counts.
        QTest::newRow("without the first word") << "the mir vain"
                                                << "Mirvane" << 1.0;
        QTest::newRow("without the last word") << "sean said"
                                               << "Shawn" << 1.0;
        // The keys are nr and nrfn: 2 edits over 4 codes.
        QTest::newRow("whole span only") << "mirror"
                                         << "Mirvane" << 0.5;
        QTest::newRow("replacement without a key") << "two"
                                                   << "2" << 0.0;
        QTest::newRow("keys share nothing") << "oh"
                                            << "Mirvane" << 0.0;
    }

    void phoneticSimilarity()
    {
        QFETCH(QString, original);
        QFETCH(QString, replacement);
        QFETCH(double, similarity);
        QCOMPARE(TermSimilarity::phoneticSimilarity(original, replacement), similarity);
    }
};

QTEST_GUILESS_MAIN(TestTermSimilarity)
#include "TestTermSimilarity.moc"
