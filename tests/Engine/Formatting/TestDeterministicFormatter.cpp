/*
 * Feeds dictated text through DeterministicFormatter::clean and compares the result letter by
 * letter, with no model or network involved. The rows cover spoken commands, fillers, emoji, case
 * and punctuation, then the folding of spoken numbers, units, dates and clock times, and last the
 * saved addresses. A style name in the table is turned into switches by the style helper. The
 * number tests run clean a second time on its own output, which must not change: text that already
 * holds digits and signs has to pass untouched.
 */
#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"

#include <QTest>

namespace {

// Styles by name, each the standard style with one or two switches changed.
FormattingStyle style(const QString& name)
{
    FormattingStyle s = FormattingStyle::standard();
    // Parts are joined with a plus, as in "lowercase+code". An empty name has no parts and gives
    // the standard style, and a part that matches no branch changes nothing, so names in the
    // tables must be spelled as here.
    for (const QString& part : name.split('+', Qt::SkipEmptyParts)) {
        if (part == "commands")
            s.spokenCommands = true;
        else if (part == "keepFillers")
            s.removeFillers = false;
        else if (part == "noEmoji")
            s.keepEmoji = false;
        else if (part == "lowercase")
            s.capitalization = FormattingStyle::Capitalization::lowercase;
        else if (part == "asSpoken")
            s.capitalization = FormattingStyle::Capitalization::asSpoken;
        else if (part == "code")
            s.codeMode = true;
        else if (part == "minimal")
            s.punctuation = FormattingStyle::Punctuation::minimal;
        else if (part == "digits")
            s.numbersAsDigits = true;
    }
    return s;
}

} // namespace

class TestDeterministicFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clean_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("styleName");
        QTest::addColumn<bool>("preservingLayout");
        QTest::addColumn<QString>("expected");
        // The command swallows the punctuation on both sides of it, here a comma and a period, and
        // the text after the break starts with a capital.
        QTest::newRow("new paragraph") << "Hello, new paragraph. next point"
                                       << "commands" << false << "Hello\n\nNext point";
        QTest::newRow("new line") << "one; new line: two"
                                  << "commands" << false << "One\nTwo";
        // Commands are off in the standard style, so the same words stay ordinary text.
        QTest::newRow("commands off") << "Hello new line there"
                                      << "" << false << "Hello new line there";
        // The period goes with the filler; the result is an empty string rather than a lone mark.
        QTest::newRow("filler alone") << "Um."
                                      << "" << false << "";
        QTest::newRow("filler and comma") << "Um, I think so."
                                          << "" << false << "I think so.";
        // Both commas belonged to the filler. Keeping one would leave "So, yeah."
        QTest::newRow("inline filler") << "So, um, yeah."
                                       << "" << false << "So yeah.";
        // "mm" can be a hum or millimeters. After a number it is a unit and stays.
        QTest::newRow("unit stays") << "we measured 5 mm"
                                    << "" << false << "We measured 5 mm";
        QTest::newRow("fillers kept") << "um"
                                      << "keepFillers" << false << "Um";
        // Preserving the layout keeps inner double spaces, the line break and the tab, but the
        // ends are still trimmed, the blank before the comma goes and sentences get capitals. The
        // spoken address is left as it was said.
        QTest::newRow("layout preserved") << "  name  at  gmail dot com ,\n\tnext  "
                                          << "" << true << "Name  at  gmail dot com,\n\tNext";
        // Without it, runs of blanks shrink to one and the tab after the line break goes, while
        // the break itself stays and starts a new sentence.
        QTest::newRow("layout collapsed") << "a  b\n\tc"
                                          << "" << false << "A b\nC";
        // Preserving the layout outranks the digits switch, so no number is folded.
        QTest::newRow("no numbers when preserving") << "five percent"
                                                    << "digits" << true << "Five percent";
        // Removing the emoji would leave two blanks; they close up to one.
        QTest::newRow("emoji between words") << "a 😀 b"
                                             << "noEmoji" << false << "A b";
        // This emoji is a base character plus a skin-tone modifier. Both must go, and the first
        // letter left becomes the start of the sentence.
        QTest::newRow("leading emoji") << "👍🏽 done"
                                       << "noEmoji" << false << "Done";
        // Three emoji held together by zero-width joiners are removed as one, with no invisible
        // joiner left between the words.
        QTest::newRow("joined emoji") << "we 👨‍👩‍👧 win"
                                      << "noEmoji" << false << "We win";
        // Unicode gives the digits, "#", "©" and "®" the emoji property too, so testing for that
        // property alone would delete ordinary text.
        QTest::newRow("emoji-like kept") << "#1 © ® 5"
                                         << "noEmoji" << false << "#1 © ® 5";
        QTest::newRow("emoji kept") << "a 😀 b"
                                    << "" << false << "A 😀 b";
        // Code mode stops sentence capitals, as the next row shows, but an explicit lowercase
        // setting still applies.
        QTest::newRow("lowercase in code mode") << "Hello World"
                                                << "lowercase+code" << false << "hello world";
        QTest::newRow("no sentence case in code mode") << "hello. world"
                                                       << "code" << false << "hello. world";
        QTest::newRow("as spoken") << "hello. world"
                                   << "asSpoken" << false << "hello. world";
        QTest::newRow("minimal keeps question") << "Really?"
                                                << "minimal" << false << "Really?";
        // Minimal punctuation takes one final period, not the whole run, and leaves a question
        // mark alone.
        QTest::newRow("minimal drops one period") << "Done..."
                                                  << "minimal" << false << "Done..";
        QTest::newRow("leading punctuation") << ", hello"
                                             << "" << false << "Hello";
        QTest::newRow("doubled comma") << "word , , next"
                                       << "asSpoken" << false << "word, next";
        // A closing quote between the period and the blank does not hide the end of the sentence.
        QTest::newRow("capital after quote and space") << "he said \"stop.\" then left"
                                                       << "" << false << "He said \"stop.\" Then left";
        // A period followed by a blank asks for a capital, whatever word it ends. The "g" right
        // after the first period stays small.
        QTest::newRow("abbreviation") << "see e.g. this"
                                      << "" << false << "See e.g. This";
        // The digit after the period cancels the capital that the period asked for, so "kg" is not
        // turned into "Kg".
        QTest::newRow("digit cancels") << "it weighs 3.5 kg"
                                       << "" << false << "It weighs 3.5 kg";
        // The pending capital passes over the opening quote to the first letter. The bracket
        // follows no period, so "maybe" stays small.
        QTest::newRow("opening quote skipped") << "ok. “yes” (maybe)"
                                               << "" << false << "Ok. “Yes” (maybe)";
        // The capital form of "ß" is "SS", so the text grows by one character and code must not
        // count on equal lengths.
        QTest::newRow("upper-case form may be longer") << "ßtraße"
                                                       << "" << false << "SStraße";
    }

    void clean()
    {
        QFETCH(QString, input);
        QFETCH(QString, styleName);
        QFETCH(bool, preservingLayout);
        QFETCH(QString, expected);
        QCOMPARE(DeterministicFormatter::clean(input, style(styleName), {}, preservingLayout), expected);
    }

    // Dictations as a new user says them, with numbers as digits (and symbols where asked).
    void dictationsReadAsWritten_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("symbols");
        QTest::addColumn<QString>("expected");
        // A decimal amount keeps its magnitude word: "$1.5 million", not "$1,500,000". Amounts
        // spoken in whole parts are written out in full, as in the next table.
        QTest::newRow("decimal millions")
            << "the budget is one point five million dollars" << false << "The budget is $1.5 million";
        // The neural engine's text already holds digits and signs: nothing folds a second time.
        QTest::newRow("engine dollars") << "It costs $5." << false << "It costs $5.";
        QTest::newRow("engine grouped dollars")
            << "I paid $55,000 for 2 tickets." << false << "I paid $55,000 for 2 tickets.";
        QTest::newRow("engine rupees") << "That is 5000 rupees, Mr. Rao." << false << "That is 5000 rupees, Mr. Rao.";
        QTest::newRow("engine time and percent") << "At 9:30 we were 50% done." << false << "At 9:30 we were 50% done.";
        // The same rule for thousands, with the currency sign moved in front of the number.
        QTest::newRow("decimal thousands") << "two point five thousand dollars" << false << "$2.5 thousand";
        // 5000 + 500 + 55 dollars, then 20 cents as two decimals. Four digits take no comma here,
        // while five digits do in rows such as "-25,037".
        QTest::newRow("dollars and cents")
            << "five thousand five hundred and fifty five dollars and twenty cents" << false << "$5555.20";
        // The filler has to be out of the way before numbers are read, or "twenty" and "five"
        // would become two figures.
        QTest::newRow("filler inside a number") << "it costs twenty um five dollars" << false << "It costs $25";
        // Two pairs are read side by side, 20 and 24, not added up to 44.
        QTest::newRow("year") << "it is twenty twenty four" << false << "It is 2024";
        // The ordinal after the month becomes the day, and the pair after it, 19 and 90, the year.
        QTest::newRow("date") << "her birthday is march third nineteen ninety" << false
                              << "Her birthday is March 3, 1990";
        QTest::newRow("24-hour time") << "the flight is at fourteen thirty" << false << "The flight is at 14:30";
        // Times built from words get a two-digit hour, 01:15. Times that arrive as digits keep
        // their single one, as "8:30" shows further down.
        QTest::newRow("quarter past") << "quarter past one" << false << "01:15";
        QTest::newRow("half past") << "half past nine" << false << "09:30";
        QTest::newRow("noon") << "see you at noon" << false << "See you at noon";
        // The spoken commas split the digits but do not end the number: ten digits are written in
        // groups of three, three and four.
        QTest::newRow("telephone") << "my number is five five five, eight six seven, five three zero nine" << false
                                   << "My number is 555-867-5309";
        // This row turns on spoken symbols, which lets "slash" become a sign; the spelled letters
        // join into "www".
        QTest::newRow("web address") << "visit w w w dot example dot com slash docs" << true
                                     << "Visit www.example.com/docs";
        // "minus" becomes a sign in front of the number. No scale is named, so "degrees" stays a
        // word, unlike the Fahrenheit row.
        QTest::newRow("negative") << "minus five degrees" << false << "-5 degrees";
        QTest::newRow("half") << "one half" << false << "1/2";
        QTest::newRow("three quarters") << "three quarters" << false << "3/4";
        QTest::newRow("kilometers") << "five kilometers" << false << "5 km";
        QTest::newRow("kilograms") << "ten kilograms" << false << "10 kg";
        QTest::newRow("fahrenheit") << "seventy two degrees fahrenheit" << false << "72 °F";
        // Pounds are read as money, not weight, and the sign moves before the number.
        QTest::newRow("pounds") << "five pounds" << false << "£5";
        QTest::newRow("yen") << "ten yen" << false << "¥10";
        // The number is folded, but rupees keep their word and get no sign.
        QTest::newRow("rupees") << "fifty rupees" << false << "50 rupees";
        // Three rows where number or month words mean something else: "one" as a pronoun, "second"
        // as a rank and "may" as a verb stay as they are.
        QTest::newRow("one as a pronoun") << "one of them left" << false << "One of them left";
        QTest::newRow("second place") << "she came second place" << false << "She came second place";
        QTest::newRow("may I") << "may I come in" << false << "May I come in";
    }

    void dictationsReadAsWritten()
    {
        QFETCH(QString, input);
        QFETCH(bool, symbols);
        QFETCH(QString, expected);
        FormattingStyle digits = style("digits");
        digits.spokenSymbols = symbols;
        const QString once = DeterministicFormatter::clean(input, digits, {}, false);
        QCOMPARE(once, expected);
        // The second pass works on the finished text, so "$25" or "14:30" must not be read as the
        // start of something new.
        QCOMPARE(DeterministicFormatter::clean(once, digits, {}, false), expected);
    }

    // One spoken amount is one written number: never two figures, never a unit half written.
    void oneSpokenAmountIsOneNumber_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // 2,000,000 and 500,000 add up to one amount. Stopping after the millions would leave a
        // second figure behind.
        QTest::newRow("millions with thousands") << "The budget is two million five hundred thousand dollars."
                                                 << "The budget is $2,500,000.";
        // The parts add up by magnitude: 1,000,000,000 + 593,000,000 + 72,000 + 961.
        QTest::newRow("billions down to units") << "one billion five hundred ninety three million seventy two "
                                                   "thousand nine hundred sixty one"
                                                << "1,593,072,961";
        QTest::newRow("millions alone") << "about four hundred million"
                                        << "About 400,000,000";
        QTest::newRow("historic year") << "It was built in sixteen sixty five."
                                       << "It was built in 1665.";
        // "oh" stands for a zero in the tens place, so 18 and 05 make 1805.
        QTest::newRow("year with oh") << "Born in eighteen oh five."
                                      << "Born in 1805.";
        // After a month, "sixteen" could be a day. Here it pairs with "sixty five" to form the
        // year 1665.
        QTest::newRow("month and historic year") << "march sixteen sixty five"
                                                 << "March 1665";
        QTest::newRow("month and year with o") << "july fifteen o six"
                                               << "July 1506";
        // The same kind of pair, 18 and 12, but "at" before it makes it a clock time, where "in"
        // makes a year.
        QTest::newRow("24-hour time is not a year") << "the train leaves at eighteen twelve"
                                                    << "The train leaves at 18:12";
        // A bare number up to 99 right after the dollars is taken as cents, even without the word.
        QTest::newRow("cents without their word") << "It costs seventy five dollars sixty three."
                                                  << "It costs $75.63.";
        // The whole part is 2805 and the digits 873 follow the point one by one. "billion" stays a
        // word, since multiplying it out would hide the spoken decimal.
        QTest::newRow("decimal after thousands") << "two thousand eight hundred five point eight seven three billion"
                                                 << "2805.873 billion";
        QTest::newRow("decimal digits before thousand") << "one hundred sixty four point five eight thousand"
                                                        << "164.58 thousand";
        // The suffix follows the last two digits: 11 takes "th", while 21 in "1121st" takes "st".
        // An ordinal also gets no grouping commas.
        QTest::newRow("ordinal past a thousand") << "the twenty five thousand one hundred eleventh visitor"
                                                 << "The 25111th visitor";
        // Magnitudes that are not spoken still fill their place: no billions were said, so that
        // group is 000. The value lies beyond 2^53, where a double can no longer hold every whole
        // number.
        QTest::newRow("quadrillions") << "ten quadrillion ten trillion ten million one hundred thousand ten"
                                      << "10,010,000,010,100,010";
        // A plain unit after so large a number keeps its word, and the number is still written in
        // full.
        QTest::newRow("quadrillions before a unit") << "two quadrillion five thousand meters"
                                                    << "2,000,000,000,005,000 meters";
        // The minus covers the whole sum of 25,000 and 37, not just its first part.
        QTest::newRow("negative thousands") << "minus twenty five thousand thirty seven"
                                            << "-25,037";
        // The spoken order is day, month, year. The output puts the month first, and "the" and
        // "of" disappear with it.
        QTest::newRow("year after a month") << "the twenty fifth of july two thousand twelve"
                                            << "July 25, 2012";
        // A decimal that starts with "point" is given a zero before it.
        QTest::newRow("decimal without its integer") << "point zero two"
                                                     << "0.02";
        // Each "o" is one zero and has to be kept: four of them, then 2 and 8.
        QTest::newRow("zeros inside decimal digits") << "one point o o o o two eight"
                                                     << "1.000028";
        // Eleven hundreds make 1100, and adding 21 gives 1121.
        QTest::newRow("ordinal in teen hundreds") << "eleven hundred twenty first"
                                                  << "1121st";
        // "one" and "fifty five" are read as 1 and 55 side by side, giving 155 rather than 56.
        QTest::newRow("dollars said in pairs") << "one fifty five dollars"
                                               << "$155";
        QTest::newRow("dollars by country") << "four united states dollars and sixty nine cents"
                                            << "$4.69";
        // The leading zero shows that this is a row of digits and not a quantity, so it must not
        // be dropped.
        QTest::newRow("telephone from zero") << "oh two three one two three five six seven eight"
                                             << "0231235678";
        // "double" repeats the digit after it, so "double oh" gives two zeros at the front.
        QTest::newRow("doubled digits") << "double oh three one two three"
                                        << "003123";
        // 44 is a number of its own and the single digits after it form a second one. Without
        // spoken symbols "plus" remains a word.
        QTest::newRow("two-word number before digits") << "plus forty four one two three four"
                                                       << "Plus 44 1234";
        // With a unit behind it the magnitude is written out, and the words for the area become
        // one sign.
        QTest::newRow("thousands of a unit") << "sixty five thousand square kilometers"
                                             << "65,000 km²";
        // A full hour is written with its minutes, in the two-digit form of spoken times.
        QTest::newRow("o'clock without apostrophe") << "eight oclock"
                                                    << "08:00";
        // The recognizer may split the unit into several words; they are still read as one.
        QTest::newRow("energy") << "We used two kilo watt hours."
                                << "We used 2 kWh.";
        QTest::newRow("area") << "eighteen square kilometers"
                              << "18 km²";
        QTest::newRow("volume") << "two cubic meters"
                                << "2 m³";
        QTest::newRow("speed") << "nine meters per second"
                               << "9 m/s";
        // The longest unit here: a force divided by an area, folded as a whole so that no word of
        // it is left beside the sign.
        QTest::newRow("pressure") << "twenty eight kilograms force per square centimeter"
                                  << "28 kgf/cm²";
        QTest::newRow("bandwidth") << "one gigabit per second"
                                   << "1 Gbps";
    }

    void oneSpokenAmountIsOneNumber()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString once = DeterministicFormatter::clean(input, style("digits"), {}, false);
        QCOMPARE(once, expected);
        QCOMPARE(DeterministicFormatter::clean(once, style("digits"), {}, false), expected);
    }

    // Where a number is a time it is written as one, in whatever form the recognizer gave it;
    // the same digits elsewhere keep their reading.
    void clockTimesAsPeopleWriteThem_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spoken") << "Meet me next Tuesday at ten thirty."
                                << "Meet me next Tuesday at 10:30.";
        // Letters spoken one by one, "p m", become "PM". A marker that is already written keeps
        // its form, as the rows with "am" and "p.m." show.
        QTest::newRow("spoken, evening") << "Be there by seven forty five p m."
                                         << "Be there by 07:45 PM.";
        QTest::newRow("spoken a.m.") << "call at six forty five a.m."
                                     << "Call at 06:45 AM.";
        // The last two digits are the minutes: 1030 gives 10 and 30, and 830 gives 8 and 30.
        QTest::newRow("run of digits") << "Meet me next Tuesday at 1030."
                                       << "Meet me next Tuesday at 10:30.";
        QTest::newRow("three digits") << "Call at 830."
                                      << "Call at 8:30.";
        QTest::newRow("digits with a blank") << "Meet me at 10 30."
                                             << "Meet me at 10:30.";
        // The point is read as a colon because "at" comes before and the sentence ends after. The
        // price row further down keeps the same digits as a decimal.
        QTest::newRow("digits with a point") << "Meet me at 10.30."
                                             << "Meet me at 10:30.";
        QTest::newRow("point and am") << "The bus leaves at 6.45am."
                                      << "The bus leaves at 6:45am.";
        QTest::newRow("pm written") << "Be there by 7.45 p.m."
                                    << "Be there by 7:45 p.m.";
        QTest::newRow("until") << "I'm out until 1130."
                               << "I'm out until 11:30.";
        // "from" and "to" mark a range, and both ends are converted together.
        QTest::newRow("from to") << "Open from 930 to 1130."
                                 << "Open from 9:30 to 11:30.";
        QTest::newRow("o'clock") << "It starts 10 o'clock."
                                 << "It starts 10 o'clock.";
        // There is no "at" here; "tonight" after the number is enough to show that it is a time.
        QTest::newRow("tonight") << "Dinner 8.30 tonight."
                                 << "Dinner 8:30 tonight.";
        QTest::newRow("24 hours") << "The train is at 1930."
                                  << "The train is at 19:30.";
        // "in" points to a year, so 20 and 30 join without a colon. "by" leaves 2030 alone as
        // well.
        QTest::newRow("a year after in") << "in twenty thirty"
                                         << "In 2030";
        QTest::newRow("a year after by") << "By 2030 we will be done."
                                         << "By 2030 we will be done.";
        QTest::newRow("a room") << "Go to room 1030."
                                << "Go to room 1030.";
        QTest::newRow("a price") << "It costs 10.30 now."
                                 << "It costs 10.30 now.";
        // The word after the number makes it a count, although "at 10" could begin a time.
        QTest::newRow("a count at a place") << "at 10 people came"
                                            << "At 10 people came";
        // 75 is not a minute, so the digits stay as they are.
        QTest::newRow("minutes out of range") << "at 1075"
                                              << "At 1075";
        // Whole hundreds after "at" are left as a count. A word such as "tomorrow" in the next row
        // is needed to turn 700 into 7:00.
        QTest::newRow("whole hundreds are counts") << "It flies at 1000 feet."
                                                   << "It flies at 1000 feet.";
        QTest::newRow("whole hundreds marked") << "Wake me at 700 tomorrow."
                                               << "Wake me at 7:00 tomorrow.";
        // 1990 cannot be a time because 90 is no minute. The 2030 after "to" then stays a year
        // too, although 20:30 would be possible.
        QTest::newRow("a year between years") << "It ran from 1990 to 2030."
                                              << "It ran from 1990 to 2030.";
        // "to" marks a time only as the second half of a range that began with "from".
        QTest::newRow("to without from") << "Cut it to 1030."
                                         << "Cut it to 1030.";
        // The sentence goes on after the number, so this "at" is not proof enough; at the end of a
        // sentence 1930 does become 19:30.
        QTest::newRow("a time before a count") << "At 1930 the doors close."
                                               << "At 1930 the doors close.";
    }
    void clockTimesAsPeopleWriteThem()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString once = DeterministicFormatter::clean(input, style("digits"), {}, false);
        QCOMPARE(once, expected);
        // "10:30" or "6:45am" must come through again unchanged, including the colon and the
        // marker.
        QCOMPARE(DeterministicFormatter::clean(once, style("digits"), {}, false), expected);
    }

    void savedAddressesReachTheFolder()
    {
        const QString input = QStringLiteral("ping hello at northwind dot dev");
        // The spoken "at" and "dot" fold into the address from the list given as the third
        // argument.
        QCOMPARE(DeterministicFormatter::clean(input, style(""), {"hello@northwind.dev"}, false),
            QStringLiteral("Ping hello@northwind.dev"));
        // The same list has no effect when the layout is preserved, so just the first letter
        // changes.
        QCOMPARE(DeterministicFormatter::clean(input, style(""), {"hello@northwind.dev"}, true),
            QStringLiteral("Ping hello at northwind dot dev"));
    }
};

// The tests need no windows, so a QCoreApplication is enough to run them.
QTEST_GUILESS_MAIN(TestDeterministicFormatter)
#include "TestDeterministicFormatter.moc"
