/*
 * Checks the two passes that turn spoken numbers into figures: one adds up amounts built on
 * thousand, lakh or crore, with their currency, and the other joins single spoken digits into a
 * string. Each table feeds one line of text to its pass and compares the whole result, so
 * punctuation, spacing and words that must not change are checked too. The passes are tested
 * apart, neither seeing the other's output.
 */
#include "Engine/Formatting/ITN/SpokenNumberFolding.h"

#include <QTest>

class TestSpokenNumberFolding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldMagnitudes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("folded");
        QTest::newRow("dollars") << "twenty five thousand dollars"
                                 << "$25,000";
        QTest::newRow("dollars keep their stop") << "five thousand dollars."
                                                 << "$5000.";
        // Folding only "five thousand dollars" would leave "two point $5000", so an amount that
        // follows "point" is not touched.
        QTest::newRow("amount after point is the decimal's") << "two point five thousand dollars"
                                                             << "two point five thousand dollars";
        // 5 x 1000 + 5 x 100 + 55 gives 5555, and the twenty cents become the two decimals; the
        // full stop after them is kept.
        QTest::newRow("dollars and cents together")
            << "five thousand five hundred and fifty five dollars and twenty cents."
            << "$5555.20.";
        // Cents are padded to two digits: five is .05, not .5.
        QTest::newRow("cents without and") << "two thousand dollars five cents"
                                           << "$2000.05";
        // One hundred does not fit in two decimals, so the dollars fold alone and the rest stays
        // in words.
        QTest::newRow("a hundred cents is no subunit") << "two thousand dollars and one hundred cents"
                                                       << "$2000 and one hundred cents";
        // 2 x 100,000, grouped in threes as everywhere else and not as 2,00,000.
        QTest::newRow("rupees keep their word") << "two lakh rupees"
                                                << "200,000 rupees";
        QTest::newRow("rupees and paise") << "five thousand rupees and ten paise"
                                          << "5000.10 rupees";
        // Money is grouped from 10,000, as every figure is.
        QTest::newRow("money under ten thousand") << "two thousand five hundred dollars"
                                                  << "$2500";
        QTest::newRow("pounds and pence") << "three thousand pounds and ten pence"
                                          << "£3000.10";
        QTest::newRow("lakh") << "two lakh fifty thousand"
                              << "250,000";
        QTest::newRow("crore") << "one crore"
                               << "10,000,000";
        QTest::newRow("hyphenated") << "twenty-five thousand"
                                    << "25,000";
        QTest::newRow("inner and") << "two thousand and five"
                                   << "2005";
        QTest::newRow("trailing and") << "five thousand and"
                                      << "5000 and";
        // Sixty thousand cannot be the remainder of fifty thousand, so the "and" separates two
        // amounts instead of adding them.
        QTest::newRow("two amounts joined by and") << "fifty thousand and sixty thousand."
                                                   << "50,000 and 60,000.";
        // "hundred" alone is not enough to fold; it only multiplies or adds within an amount that
        // has a larger magnitude.
        QTest::newRow("no magnitude") << "twelve hundred and three hundred twenty"
                                      << "twelve hundred and three hundred twenty";
        QTest::newRow("article start") << "a thousand"
                                       << "a thousand";
        QTest::newRow("bare magnitude") << "thousand"
                                        << "thousand";
        QTest::newRow("comma ends span") << "two thousand, five hundred"
                                         << "2000, five hundred";
        // A second magnitude has to be smaller than the one before it; otherwise the whole phrase
        // stays in words.
        QTest::newRow("must descend") << "two thousand thousand"
                                      << "two thousand thousand";
        QTest::newRow("hundred thousand") << "three hundred thousand people"
                                          << "300,000 people";
        QTest::newRow("spacing kept") << "so  two thousand  ok"
                                      << "so  2000  ok";
        QTest::newRow("brackets kept") << "(two thousand)"
                                       << "(2000)";
        // Starting at the third of the eight "hundred" words gives 100^6 x 10^7 = 10^19, beyond a
        // signed 64-bit integer; starting at the fourth gives 100^5 x 10^7 = 10^17, the figure
        // expected.
        const QString huge
            = QStringLiteral("ninety") + QStringLiteral(" hundred").repeated(8) + QStringLiteral(" crore");
        // Readings from the first three words overflow; the fourth "hundred" starts one that fits.
        QTest::newRow("overflow is no amount") << huge << "ninety hundred hundred hundred 100,000,000,000,000,000";
        // "five" is the 33rd token, out of reach of a 24-token span, so it is not added and the
        // "and" words stay.
        QTest::newRow("span of 24 tokens") << QString("one thousand ") + QString("and ").repeated(30) + "five"
                                           << QString("1000 ") + QString("and ").repeated(30) + "five";
    }

    void foldMagnitudes()
    {
        QFETCH(QString, line);
        QFETCH(QString, folded);
        QCOMPARE(SpokenNumberFolding::foldMagnitudes(line), folded);
    }

    void longSpansAreCut()
    {
        // 24 tokens at most: the 25th "one" is outside the first amount.
        const QString line = QStringLiteral("one thousand") + QStringLiteral(" one").repeated(23);
        const QString folded = SpokenNumberFolding::foldMagnitudes(line);
        // "one thousand" takes two tokens, which leaves room for 22 times "one": 1000 + 22 = 1022.
        QVERIFY2(folded.startsWith(QStringLiteral("1022 one")), qPrintable(folded));
    }

    void foldDigitRuns_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("folded");
        QTest::newRow("phone") << "five five five one two one two"
                               << "5551212";
        // Groups of three, three and four digits are joined by hyphens; the next row has the same
        // three groups, but a fourth one after them keeps the commas.
        QTest::newRow("telephone groups") << "five five five, eight six seven, five three zero nine."
                                          << "555-867-5309.";
        QTest::newRow("four groups are no telephone number")
            << "one two three, four five six, seven eight nine zero, one two"
            << "123, 456, 7890, 12";
        QTest::newRow("brackets") << "(five five five)"
                                  << "(555)";
        QTest::newRow("single") << "one"
                                << "one";
        // "nine oh five" may be a time of day, so one "oh" between two digits does not fold, while
        // the two in "seven oh oh one" do.
        QTest::newRow("time-like") << "nine oh five"
                                   << "nine oh five";
        QTest::newRow("decimal") << "three point one four"
                                 << "three point one four";
        QTest::newRow("spoken zeros") << "seven oh oh one"
                                      << "7001";
        // "two" belongs to a hyphenated word, which leaves "three" as a single digit, and single
        // digits are not folded.
        QTest::newRow("hyphen breaks") << "one-two three"
                                       << "one-two three";
        QTest::newRow("comma breaks") << "four one, five five"
                                      << "41, 55";
        QTest::newRow("capitals") << "Zero Zero Seven."
                                  << "007.";
        // "oh" may continue a run but not open one; "zero" may, and its leading zeros survive, as
        // in 007.
        QTest::newRow("zero cannot start") << "oh one two"
                                           << "oh 12";
    }

    void foldDigitRuns()
    {
        QFETCH(QString, line);
        QFETCH(QString, folded);
        QCOMPARE(SpokenNumberFolding::foldDigitRuns(line), folded);
    }
};

QTEST_GUILESS_MAIN(TestSpokenNumberFolding)
#include "TestSpokenNumberFolding.moc"
