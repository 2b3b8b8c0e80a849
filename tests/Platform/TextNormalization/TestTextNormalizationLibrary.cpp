/*
 * Runs phrases through the C interface in both directions, spoken to written and back, and
 * compares the text that comes out. Two small helpers convert between QString and UTF-8, and a
 * third takes over each returned string and frees it. Custom rules are shared by the whole
 * process, so they are cleared before each test, and the tests that add rules rely on starting
 * from none. Most cases are table rows; the tests for rules, options, failures and threads call
 * the interface directly.
 */
#include "Platform/TextNormalization/TextNormalizationApi.h"

#include <QRegularExpression>
#include <QTest>
#include <QtConcurrent>

#include <atomic>

namespace {

// Takes ownership of a result. Null becomes a visible marker, so a failed call shows up in the
// comparison and can't be mistaken for an empty answer.
QString take(char* result)
{
    if (!result)
        return QStringLiteral("<null>");
    // The text must be copied before the library frees the buffer.
    const QString text = QString::fromUtf8(result);
    mirvane_tn_free_string(result);
    return text;
}

QString inverse(const QString& text)
{
    // The temporary UTF-8 array lives until the end of the full expression, so the pointer stays
    // valid throughout the call.
    return take(mirvane_itn_normalize_sentence(text.toUtf8().constData()));
}

QString forward(const QString& text)
{
    return take(mirvane_tn_normalize_sentence(text.toUtf8().constData()));
}

} // namespace

// The library on its own, through its C interface: one table per grammar class, the custom
// rules, options and the boundary's failure answers.
class TestTextNormalizationLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so a rule added by one
    // test can't change the next.
    void init() { mirvane_itn_clear_rules(); }

    // Each written form must also survive a second pass, so a new row needs an output that the
    // grammar leaves alone.
    void grammarClasses_data()
    {
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("written");
        // cardinals
        QTest::newRow("unit") << "a five minute break"
                              << "a 5 minute break";
        QTest::newRow("tens and unit") << "twenty five people"
                                       << "25 people";
        QTest::newRow("hyphenated") << "twenty-five people"
                                    << "25 people";
        QTest::newRow("a hundred") << "A hundred notes."
                                   << "100 notes.";
        // The "and" belongs to the number here: 100 + 1 = 101.
        QTest::newRow("hundred and") << "one hundred and one dalmatians"
                                     << "101 dalmatians";
        QTest::newRow("teen hundreds") << "twelve hundred"
                                       << "1200";
        // Together with the next row this shows that grouping depends on size: 2005 has no comma,
        // 250,000 has one.
        QTest::newRow("small thousands stay ungrouped") << "two thousand and five"
                                                        << "2005";
        QTest::newRow("large thousands grouped") << "two hundred fifty thousand"
                                                 << "250,000";
        // Places that aren't spoken are filled with zeros: 3,000,000 + 5.
        QTest::newRow("millions") << "three million five"
                                  << "3,000,005";
        QTest::newRow("billions") << "two billion"
                                  << "2,000,000,000";
        QTest::newRow("zero") << "zero"
                              << "0";
        QTest::newRow("capitals read") << "Twenty Two"
                                       << "22";
        QTest::newRow("punctuation stays outside") << "(twenty two),"
                                                   << "(22),";
        // Punctuation ends a number, so this is 20 and 2, not 22.
        QTest::newRow("comma splits numbers") << "twenty, two"
                                              << "20, 2";
        // A hyphen joins tens and units, as in twenty-five, but two units don't form a number and
        // the words stay.
        QTest::newRow("not a compound") << "the old one-two punch"
                                        << "the old one-two punch";
        QTest::newRow("written digits untouched") << "I made 3 million"
                                                  << "I made 3 million";
        // ordinals
        QTest::newRow("ordinal") << "the fifth day"
                                 << "the 5th day";
        QTest::newRow("compound ordinal") << "the twenty first century"
                                          << "the 21st century";
        QTest::newRow("teen ordinal") << "the twelfth"
                                      << "the 12th";
        QTest::newRow("hundredth") << "the one hundredth"
                                   << "the 100th";
        // On its own "second" may be a stretch of time, so it stays; after "twenty" in the row
        // below it can only be an ordinal.
        QTest::newRow("bare second stays") << "wait a second"
                                           << "wait a second";
        QTest::newRow("compound second converts") << "the twenty second"
                                                  << "the 22nd";
        // decimals
        QTest::newRow("decimal") << "pi is three point one four one five nine"
                                 << "pi is 3.14159";
        // Single digits before the point are strung together, 1 and 2 to 12, and the full stop of
        // the sentence stays behind the decimal.
        QTest::newRow("digit-run integer") << "one two point three four."
                                           << "12.34.";
        QTest::newRow("point alone") << "point five"
                                     << "0.5";
        // clock times
        QTest::newRow("oh minutes") << "one oh five"
                                    << "01:05";
        QTest::newRow("o'clock") << "It is one o'clock."
                                 << "It is 01:00.";
        // A number from one to twelve followed by tens is read as hour and minutes, with the hour
        // padded to two digits.
        QTest::newRow("tens minutes") << "eight thirty"
                                      << "08:30";
        QTest::newRow("meridiem") << "seven fifteen pm"
                                  << "07:15 PM";
        // money
        QTest::newRow("dollars") << "five dollars"
                                 << "$5";
        QTest::newRow("dollars and cents") << "five dollars and fifty cents"
                                           << "$5.50";
        // Cents without dollars are still written as a part of a dollar: 25 / 100 = 0.25.
        QTest::newRow("cents") << "twenty five cents"
                               << "$0.25";
        QTest::newRow("euros") << "ten euros"
                               << "€10";
        // percent
        QTest::newRow("percent") << "five percent"
                                 << "5%";
        QTest::newRow("decimal percent") << "two point five percent"
                                         << "2.5%";
        // symbols, separated by blanks
        QTest::newRow("colon") << "localhost colon 3001."
                               << "localhost : 3001.";
        QTest::newRow("slash") << "and slash or"
                               << "and / or";
        // Unlike "colon" and "slash", "at" is too common a word to be turned into its symbol.
        QTest::newRow("at stays a word") << "me at home"
                                         << "me at home";
        QTest::newRow("dot") << "file dot txt"
                             << "file . txt";
        // words left alone
        QTest::newRow("plain prose") << "nothing to see here"
                                     << "nothing to see here";
        // Blanks outside a number are kept exactly, both the double one and the one at the end.
        QTest::newRow("blank pieces kept") << "two  words "
                                           << "2  words ";
        // Empty input gives an empty string, not null, which would come back from take as its
        // marker.
        QTest::newRow("empty") << ""
                               << "";
    }

    void grammarClasses()
    {
        QFETCH(QString, spoken);
        QFETCH(QString, written);
        QCOMPARE(inverse(spoken), written);
        // Reading the result again must change nothing, so text that has already been converted
        // can pass through twice.
        QCOMPARE(inverse(written), written);
    }

    // The classes a dictation needs beyond plain numbers; every written form is read again
    // unchanged.
    void dictationClasses_data()
    {
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("written");
        // cardinal
        QTest::newRow("negative") << "minus five degrees"
                                  << "-5 degrees";
        QTest::newRow("trillions") << "two trillion"
                                   << "2,000,000,000,000";
        // Blanks between the words of one number are swallowed, unlike those after it in "two
        // words ".
        QTest::newRow("blank run inside a number") << "twenty  five people"
                                                   << "25 people";
        // decimal
        QTest::newRow("decimal with magnitude") << "one point five million"
                                                << "1.5 million";
        QTest::newRow("negative decimal") << "minus two point five"
                                          << "-2.5";
        // fraction
        QTest::newRow("half") << "one half"
                              << "1/2";
        QTest::newRow("quarters") << "three quarters of them"
                                  << "3/4 of them";
        QTest::newRow("thirds") << "two thirds"
                                << "2/3";
        // Halves, thirds and quarters make fractions, but "seconds" is left as a unit of time and
        // only the number is converted.
        QTest::newRow("seconds are time") << "three seconds"
                                          << "3 seconds";
        // money
        QTest::newRow("dollars with magnitude") << "the budget is one point five million dollars"
                                                << "the budget is $1.5 million";
        // A decimal keeps its magnitude word: the result is $2.5 thousand, not $2,500.
        QTest::newRow("decimal thousand dollars") << "two point five thousand dollars"
                                                  << "$2.5 thousand";
        QTest::newRow("pounds") << "five pounds"
                                << "£5";
        QTest::newRow("pounds and pence") << "five pounds fifty pence"
                                          << "£5.50";
        // Pence alone get their own sign after the number, whereas cents alone are written as a
        // fraction of a dollar.
        QTest::newRow("pence") << "fifty pence"
                               << "50p";
        QTest::newRow("euros and cents") << "ten euros and twenty cents"
                                         << "€10.20";
        QTest::newRow("yen") << "ten yen"
                             << "¥10";
        // Rupees keep their name as a word, so only the number changes, and the singular is kept
        // in the next row.
        QTest::newRow("rupees") << "fifty rupees"
                                << "50 rupees";
        QTest::newRow("one rupee") << "one rupee"
                                   << "1 rupee";
        QTest::newRow("rupees in lakh") << "two lakh rupees"
                                        << "2 lakh rupees";
        // measure
        QTest::newRow("kilometers") << "five kilometers"
                                    << "5 km";
        QTest::newRow("kilograms") << "ten kilograms"
                                   << "10 kg";
        QTest::newRow("fahrenheit") << "seventy two degrees fahrenheit"
                                    << "72 °F";
        QTest::newRow("celsius below zero") << "minus three degrees celsius"
                                            << "-3 °C";
        QTest::newRow("per hour") << "sixty miles per hour"
                                  << "60 mph";
        // date
        QTest::newRow("month day year") << "her birthday is march third nineteen ninety"
                                        << "her birthday is March 3, 1990";
        // The spoken order is turned round: the day comes first in speech, the month first in
        // writing.
        QTest::newRow("day of month") << "on the third of march"
                                      << "on March 3";
        QTest::newRow("month and cardinal day") << "june five"
                                                << "June 5";
        // 2005 can't be a day of the month, so the number after the month is taken as the year.
        QTest::newRow("month and year") << "in may two thousand and five"
                                        << "in May 2005";
        // "march" and "may" are also ordinary words. Without a fitting day or year after them they
        // keep their small letter, and in the next row "one" stays a word as well.
        QTest::newRow("march as a verb") << "we march on"
                                         << "we march on";
        QTest::newRow("may with a bare number") << "it may one day work"
                                                << "it may one day work";
        // year
        QTest::newRow("twenty twenty four") << "it is twenty twenty four"
                                            << "it is 2024";
        QTest::newRow("nineteen eighty four") << "in nineteen eighty four"
                                              << "in 1984";
        // "nineteen oh five" is read as a year, while "one oh five" in the other table is a time.
        QTest::newRow("oh year") << "nineteen oh five"
                                 << "1905";
        QTest::newRow("decade") << "the nineteen eighties"
                                << "the 1980s";
        // time
        QTest::newRow("24-hour") << "the flight is at fourteen thirty"
                                 << "the flight is at 14:30";
        // The word "hours" makes this a time; "twelve hundred" without it is the plain number
        // 1200.
        QTest::newRow("hundred hours") << "at sixteen hundred hours"
                                       << "at 16:00";
        QTest::newRow("quarter past") << "quarter past one"
                                      << "01:15";
        QTest::newRow("half past") << "half past nine"
                                   << "09:30";
        // A quarter before one goes back past the hour: 1:00 PM less 15 minutes is 12:45 PM.
        QTest::newRow("quarter to") << "a quarter to one pm"
                                    << "12:45 PM";
        // "noon" after an hour settles the half of the day as PM; alone, in the next row, it stays
        // a word.
        QTest::newRow("twelve noon") << "twelve noon"
                                     << "12:00 PM";
        QTest::newRow("noon stays") << "lunch at noon"
                                    << "lunch at noon";
        QTest::newRow("time zone") << "five pm utc"
                                   << "05:00 PM UTC";
        // Spelled letters are gathered first: "a m" gives AM and "e s t" gives the zone.
        QTest::newRow("spelled zone") << "nine thirty a m e s t"
                                      << "09:30 AM EST";
        // telephone
        QTest::newRow("north american") << "five five five eight six seven five three zero nine"
                                        << "555-867-5309";
        // Eleven digits starting with one are split 1-3-3-4, ten are split 3-3-4, and the seven in
        // the next row 3-4.
        QTest::newRow("with country code") << "one five five five eight six seven five three zero nine"
                                           << "1-555-867-5309";
        QTest::newRow("local") << "call eight six seven five three zero nine"
                               << "call 867-5309";
        // electronic
        QTest::newRow("www") << "w w w dot example dot com"
                             << "www . example .com";
        // A scheme is written without blanks, although a lone "colon" or "slash" becomes a symbol
        // with blanks around it.
        QTest::newRow("scheme") << "h t t p s colon slash slash"
                                << "https://";
        // whitelist
        QTest::newRow("mister") << "ask mister smith"
                                << "ask Mr. smith";
        QTest::newRow("missus") << "missus jones"
                                << "Mrs. jones";
        // left alone
        QTest::newRow("one of them") << "one of them"
                                     << "one of them";
        // "at" before a bare number isn't enough for a clock time, so this is 5 and not 05:00.
        QTest::newRow("at five") << "meet at five"
                                 << "meet at 5";
        QTest::newRow("second place") << "second place"
                                      << "second place";
        QTest::newRow("may I") << "may I"
                               << "may I";
        // Only "missus" is a title; "misses" is left alone because it is also a verb.
        QTest::newRow("misses") << "she misses him"
                                << "she misses him";
        // "one half" turns into 1/2, but "a half" before a noun stays in words.
        QTest::newRow("a half hour") << "a half hour"
                                     << "a half hour";
    }

    void dictationClasses()
    {
        QFETCH(QString, spoken);
        QFETCH(QString, written);
        QCOMPARE(inverse(spoken), written);
        QCOMPARE(inverse(written), written);
        // The plain entry point must agree with the sentence one on every row of this table.
        QCOMPARE(take(mirvane_itn_normalize(spoken.toUtf8().constData())), written);
    }

    // A long run of number words is read piece by piece, none lost.
    void longInputsKeepEveryWord()
    {
        QStringList words;
        for (int k = 0; k < 3000; ++k)
            words << QStringLiteral("one two three");
        const QString digits = take(mirvane_itn_normalize(words.join(' ').toUtf8().constData()));
        // Only digits are counted, so the way they are grouped doesn't matter. 3000 phrases of
        // three words give 9000 digits, and one lost word would make it 8999.
        QCOMPARE(digits.count(QRegularExpression(QStringLiteral("[0-9]"))), 9000);
    }

    void forwardNormalization_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("cardinal") << "25 people"
                                  << "twenty five people";
        QTest::newRow("grouped") << "25,000"
                                 << "twenty five thousand";
        QTest::newRow("plain thousand") << "1000"
                                        << "one thousand";
        QTest::newRow("ordinal") << "the 21st century"
                                 << "the twenty first century";
        // A zero in the tens of the minutes is spoken as "oh", and the full stop stays at the end.
        QTest::newRow("time") << "at 12:05."
                              << "at twelve oh five.";
        // No "and" is spoken between dollars and cents, although the inverse direction accepts
        // one.
        QTest::newRow("money") << "It costs $5.50 today."
                               << "It costs five dollars fifty cents today.";
        QTest::newRow("percent") << "5% off"
                                 << "five percent off";
        // Digits after the point are read one by one, so .14 is "one four" and not "fourteen".
        QTest::newRow("decimal") << "3.14"
                                 << "three point one four";
        QTest::newRow("words stay") << "hello there"
                                    << "hello there";
    }

    void forwardNormalization()
    {
        QFETCH(QString, written);
        QFETCH(QString, spoken);
        QCOMPARE(forward(written), spoken);
    }

    void customRulesWinOnlyForBareWords()
    {
        QVERIFY(mirvane_itn_add_rule("first", "<1>"));
        QVERIFY(mirvane_itn_add_rule("one", "<one>"));
        QVERIFY(mirvane_itn_add_rule("thousand", "<k>"));
        // Rules match whole words whatever their case, so "First" takes the rule stored as
        // "first".
        QCOMPARE(inverse("the First one"), QStringLiteral("the <1> <one>"));
        // Inside a longer number the grammar wins over the rule: "twenty first" is 21st, and "one
        // thousand" below is 1000.
        QCOMPARE(inverse("the twenty first"), QStringLiteral("the 21st"));
        QCOMPARE(inverse("one thousand people"), QStringLiteral("1000 people"));
        // "a thousand" forms a number, but the second "thousand" stands alone after the full stop
        // and takes its rule.
        QCOMPARE(inverse("a thousand. thousand"), QStringLiteral("1000. <k>"));
        QCOMPARE(inverse("no one came"), QStringLiteral("no <one> came"));
    }

    void customRulesCanBeReplacedRemovedAndCleared()
    {
        QVERIFY(mirvane_itn_add_rule("Mirvane  app", "M-App"));
        // Keys are compared without regard to case or runs of blanks, so this replaces the rule
        // above and the count stays at one.
        QVERIFY(mirvane_itn_add_rule("mirvane app", "MApp"));
        QCOMPARE(mirvane_itn_rule_count(), 1u);
        QCOMPARE(inverse("open mirvane app now"), QStringLiteral("open MApp now"));
        QVERIFY(mirvane_itn_add_rule("zorb", "Z"));
        QCOMPARE(mirvane_itn_rule_count(), 2u);
        QVERIFY(mirvane_itn_remove_rule("MIRVANE APP"));
        // Removing reports whether a rule was there; the first call has already taken it away.
        QVERIFY(!mirvane_itn_remove_rule("mirvane app"));
        QCOMPARE(inverse("open mirvane app now"), QStringLiteral("open mirvane app now"));
        QCOMPARE(inverse("a zorb"), QStringLiteral("a Z"));
        mirvane_itn_clear_rules();
        QCOMPARE(mirvane_itn_rule_count(), 0u);
        QCOMPARE(inverse("a zorb"), QStringLiteral("a zorb"));
        // A key with no words in it is refused, as is a null one.
        QVERIFY(!mirvane_itn_add_rule("   ", "x"));
        QVERIFY(!mirvane_itn_add_rule(nullptr, "x"));
    }

    void optionsChangeTheReading()
    {
        QCOMPARE(take(mirvane_itn_normalize_sentence_with_options("in nineteen eighty four", 1, 0, 1)),
            QStringLiteral("in 1984"));
        // The first of the three numbers allows the year reading: with 1 the phrase is 1066, with
        // 0 below it falls apart into 10 and 66.
        QCOMPARE(
            take(mirvane_itn_normalize_sentence_with_options("in ten sixty six", 1, 0, 1)), QStringLiteral("in 1066"));
        QCOMPARE(
            take(mirvane_itn_normalize_sentence_with_options("in ten sixty six", 0, 0, 1)), QStringLiteral("in 10 66"));
        // With the last number at 0 a lone "second" is written as an ordinal, which the default
        // reading avoids.
        QCOMPARE(take(mirvane_itn_normalize_sentence_with_options("the second", 0, 0, 0)), QStringLiteral("the 2nd"));
        // The middle number limits how many words are read as one piece. At 2 the phrase splits
        // into "two hundred" and "fifty thousand", which gives 200 and 50,000 in place of 250,000.
        QCOMPARE(take(mirvane_itn_normalize_sentence_with_options("two hundred fifty thousand", 0, 2, 1)),
            QStringLiteral("200 50,000"));
        QCOMPARE(take(mirvane_itn_normalize("two hundred fifty thousand")), QStringLiteral("250,000"));
    }

    void failuresGiveNull()
    {
        QVERIFY(!mirvane_itn_normalize_sentence(nullptr));
        // C3 opens a two-byte character, but 28 is not a continuation byte, so the whole input is
        // refused and not just the bad part.
        QVERIFY(!mirvane_itn_normalize_sentence("bad \xC3\x28 byte"));
        // C0 AF spells the slash, 2F, in two bytes where one is enough; UTF-8 forbids such longer
        // forms.
        QVERIFY(!mirvane_itn_normalize_sentence("overlong \xC0\xAF"));
        // E2 announces three bytes, but the string ends after two.
        QVERIFY(!mirvane_itn_normalize_sentence("cut \xE2\x82"));
        QVERIFY(!mirvane_tn_normalize_language("5", "de"));
        // A region after the language is accepted, while a language without a grammar gives null
        // above.
        QCOMPARE(take(mirvane_tn_normalize_language("5", "en-GB")), QStringLiteral("five"));
        // Valid characters of two and four bytes pass through unchanged beside a converted number.
        QCOMPARE(
            inverse(QStringLiteral("\U0001F600 twenty \u00E9t\u00E9")), QStringLiteral("\U0001F600 20 \u00E9t\u00E9"));
        QVERIFY(QString::fromUtf8(mirvane_tn_version()).startsWith("mirvane-tn"));
    }

    void safeFromManyThreads()
    {
        std::atomic<int> wrong {0};
        // Sixty-four jobs run on the thread pool. Mismatches are counted in an atomic and checked
        // on the test's own thread, since QCOMPARE in a worker would only return from the lambda.
        QList<int> jobs(64);
        std::iota(jobs.begin(), jobs.end(), 0);
        QtConcurrent::blockingMap(jobs, [&](int job) {
            // Jobs 0, 8, 16 up to 56 add a rule while others are reading. Their keys don't occur
            // in the phrases below, so the expected text is the same whatever the order.
            if (job % 8 == 0)
                mirvane_itn_add_rule(QByteArray("word") + QByteArray::number(job), "W");
            if (inverse("twenty five dollars and the first") != QStringLiteral("$25 and the 1st"))
                ++wrong;
            if (inverse("march third nineteen ninety at fourteen thirty") != QStringLiteral("March 3, 1990 at 14:30"))
                ++wrong;
            if (forward("25%") != QStringLiteral("twenty five percent"))
                ++wrong;
        });
        // blockingMap returns only when all jobs are done, so the count is final here.
        QCOMPARE(wrong.load(), 0);
        // Eight jobs added eight different keys; a lost update would leave fewer.
        QCOMPARE(mirvane_itn_rule_count(), 8u);
    }
};

QTEST_GUILESS_MAIN(TestTextNormalizationLibrary)
#include "TestTextNormalizationLibrary.moc"
