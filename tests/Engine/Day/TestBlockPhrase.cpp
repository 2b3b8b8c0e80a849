/*
 * Table-driven checks of how text becomes planned blocks, from single fields up to whole
 * paragraphs. BlockPhrase reads a field holding one time or one length; BlockPhraseReader splits a
 * line into tokens and reads times, durations and numbers from a given index, reporting where it
 * stopped; BlockPhrase::blocks turns free text into drafts of start, duration and title. Times are
 * minutes after midnight, so 570 is 9:30, and an empty optional means that nothing could be read.
 */
#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/BlockPhraseReader.h"
#include "support/StartupEnvironment.h"

#include <QTest>

#include <optional>

using Draft = BlockPhrase::Draft;
using OptionalMinutes = std::optional<qint64>;
using Drafts = QList<Draft>;

// Qt Test keeps column values by metatype, so both types must be declared here, at global scope
// and ahead of the tables that use them.
Q_DECLARE_METATYPE(OptionalMinutes)
Q_DECLARE_METATYPE(Drafts)

namespace {

// Typed on purpose: a bare std::nullopt, like a bare 540, would not have the type of the
// OptionalMinutes column, and Qt Test requires an exact match.
const OptionalMinutes none = std::nullopt;

Draft draft(OptionalMinutes start, qint64 duration, const QString& title)
{
    return {start, duration, title};
}

// Writes drafts as (570, 15, "standup") for the failure message, with the word none for a missing
// start. The title is filled in last, so a percent sign in it cannot be taken for a placeholder.
QString describe(const Drafts& drafts)
{
    QStringList parts;
    for (const Draft& d : drafts)
        parts.append(QStringLiteral("(%1, %2, \"%3\")")
                         .arg(d.start ? QString::number(*d.start) : QStringLiteral("none"))
                         .arg(d.duration)
                         .arg(d.title));
    return parts.join(QStringLiteral(" "));
}

// Berlin's daylight-saving dates and an en_US locale.
const StartupEnvironment berlinInAmericanEnglish = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_US.UTF-8");

} // namespace

class TestBlockPhrase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalMinutes>("minutes");
        QTest::newRow("bare hour") << "9" << OptionalMinutes(540);
        QTest::newRow("pm") << "9pm" << OptionalMinutes(1260);
        QTest::newRow("p.m. with space") << "9 p.m." << OptionalMinutes(1260);
        QTest::newRow("dot") << "9.30" << OptionalMinutes(570);
        QTest::newRow("h") << "9h30" << OptionalMinutes(570);
        QTest::newRow("three digits") << "930" << OptionalMinutes(570);
        QTest::newRow("four digits") << "1430" << OptionalMinutes(870);
        // Twelve counts as hour zero before am and pm are applied: 12am is 0, 12:15 am is 15 and
        // 12pm is 720.
        QTest::newRow("12am") << "12am" << OptionalMinutes(0);
        QTest::newRow("12:15 am") << "12:15 am" << OptionalMinutes(15);
        QTest::newRow("12pm") << "12pm" << OptionalMinutes(720);
        QTest::newRow("0:30") << "0:30" << OptionalMinutes(30);
        QTest::newRow("leading plus") << "+9:30" << OptionalMinutes(570);
        QTest::newRow("colon without minutes") << "9:" << OptionalMinutes(540);
        QTest::newRow("h without minutes") << "9h" << OptionalMinutes(540);
        // A single minute digit counts as units, not tens: 9:3 is 540 + 3 = 543. Further digits
        // after the second are dropped, so 9:305 reads as 9:30.
        QTest::newRow("one minute digit") << "9:3" << OptionalMinutes(543);
        QTest::newRow("minute cut to two") << "9:305" << OptionalMinutes(570);
        QTest::newRow("upper case and tabs") << "\t9:30 PM " << OptionalMinutes(1290);
        // Values out of range are refused, not wrapped: here hour 24, below it 13 and 0 with a
        // meridiem, and minute 75.
        QTest::newRow("24:00") << "24:00" << none;
        QTest::newRow("13pm") << "13pm" << none;
        QTest::newRow("0am") << "0am" << none;
        QTest::newRow("9:75") << "9:75" << none;
        QTest::newRow("five digits") << "12345" << none;
        QTest::newRow("only am") << "am" << none;
        QTest::newRow("word") << "noon" << none;
        // The dotted form needs both dots: "9 p.m." above gives 1260, this one nothing.
        QTest::newRow("p.m without final dot") << "9 p.m" << none;
        QTest::newRow("empty") << "  " << none;
        QTest::newRow("letters in minutes") << "9:3x" << none;
        // Numeric characters that are no ASCII digits name no time (they once read as 00:00).
        QTest::newRow("vulgar fraction") << QStringLiteral("\u00BD") << none;
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0669\u0663\u0660") << none;
        QTest::newRow("arabic-indic minutes") << QStringLiteral("9:\u0663\u0660") << none;
        QTest::newRow("fraction minute") << QStringLiteral("9:\u00BD") << none;
    }
    void typedTime()
    {
        QFETCH(QString, text);
        QFETCH(OptionalMinutes, minutes);
        QCOMPARE(BlockPhrase::time(text), minutes);
    }

    void typedDuration_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalMinutes>("minutes");
        QTest::newRow("1:30") << "1:30" << OptionalMinutes(90);
        // Unlike in a time, the minutes after the colon have no upper limit: 0 * 60 + 75 = 75.
        QTest::newRow("0:75 unchecked") << "0:75" << OptionalMinutes(75);
        // The sign belongs to the hours alone, so this is -60 + 30 = -30 and not -90.
        QTest::newRow("negative") << "-1:30" << OptionalMinutes(-30);
        QTest::newRow("1.5h") << "1.5h" << OptionalMinutes(90);
        QTest::newRow("1h30") << "1h30" << OptionalMinutes(90);
        QTest::newRow("1h 30m") << "1h 30m" << OptionalMinutes(90);
        QTest::newRow("2 hours") << "2 hours" << OptionalMinutes(120);
        QTest::newRow("2 hours 15 min") << "2 hours 15 min" << OptionalMinutes(135);
        QTest::newRow("0.25h") << "0.25h" << OptionalMinutes(15);
        QTest::newRow("2hrs") << "2hrs" << OptionalMinutes(120);
        // A number without a unit counts as minutes. That is why "1.5" below rounds to 2 while
        // "1.5h" gives 90.
        QTest::newRow("45") << "45" << OptionalMinutes(45);
        QTest::newRow("45m") << "45m" << OptionalMinutes(45);
        QTest::newRow("45 min") << "45 min" << OptionalMinutes(45);
        QTest::newRow("1.5 rounds up") << "1.5" << OptionalMinutes(2);
        // Zero is a value of its own here, distinct from none; the shortest block length is
        // applied in blocks().
        QTest::newRow("0m") << "0m" << OptionalMinutes(0);
        // An unknown trailing letter is ignored in a duration, whereas "9:3x" is refused as a
        // time.
        QTest::newRow("90x") << "90x" << OptionalMinutes(90);
        // Digits are needed on both sides of the colon, although the time "9:" is accepted as nine
        // o'clock.
        QTest::newRow("1:") << "1:" << none;
        QTest::newRow(":30") << ":30" << none;
        QTest::newRow("h") << "h" << none;
        QTest::newRow("m") << "m" << none;
        QTest::newRow("1.2.3") << "1.2.3" << none;
        QTest::newRow("fraction") << QStringLiteral("\u00BD") << none;
    }
    void typedDuration()
    {
        QFETCH(QString, text);
        QFETCH(OptionalMinutes, minutes);
        QCOMPARE(BlockPhrase::duration(text), minutes);
    }

    // The four list columns run in parallel, one entry per token. The raw form keeps its case for
    // titles, while the key is lower case for matching; a comma sets the phrase flag, a full stop
    // or exclamation mark the sentence flag.
    void tokens_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("raws");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<bool>>("sentenceEnds");
        QTest::addColumn<QList<bool>>("phraseEnds");
        QTest::newRow("bracket and comma") << "(Standup," << QStringList {"Standup"} << QStringList {"standup"}
                                           << QList<bool> {false} << QList<bool> {true};
        QTest::newRow("curly quotes") << QStringLiteral("\u201CLunch\u201D") << QStringList {"Lunch"}
                                      << QStringList {"lunch"} << QList<bool> {false} << QList<bool> {false};
        QTest::newRow("lone punctuation")
            << QStringLiteral("\u00B7 . ,") << QStringList {} << QStringList {} << QList<bool> {} << QList<bool> {};
        // The last dot is stripped from the token, yet it is part of the abbreviation and ends no
        // sentence. With digits attached, as in "9:30am." below, the same dot does end one.
        QTest::newRow("a.m. keeps no sentence end")
            << "a.m." << QStringList {"a.m"} << QStringList {"a.m"} << QList<bool> {false} << QList<bool> {false};
        QTest::newRow("pm. keeps no sentence end")
            << "pm." << QStringList {"pm"} << QStringList {"pm"} << QList<bool> {false} << QList<bool> {false};
        QTest::newRow("time ends a sentence") << "9:30am." << QStringList {"9:30am"} << QStringList {"9:30am"}
                                              << QList<bool> {true} << QList<bool> {false};
        QTest::newRow("gym ends a sentence")
            << "Gym!" << QStringList {"Gym"} << QStringList {"gym"} << QList<bool> {true} << QList<bool> {false};
        // Stripping the last dot leaves "9p.m", which is no valid time; readTime() therefore finds
        // nothing in "9p.m.".
        QTest::newRow("9p.m.") << "9p.m." << QStringList {"9p.m"} << QStringList {"9p.m"} << QList<bool> {true}
                               << QList<bool> {false};
        // A hyphen inside a word becomes a token of its own, and an en dash is turned into the
        // same "-". The expected next values in the later tables count it, so "twenty-five" takes
        // three tokens.
        QTest::newRow("range with hyphen") << "9-10" << QStringList {"9", "-", "10"} << QStringList {"9", "-", "10"}
                                           << QList<bool> {false, false, false} << QList<bool> {false, false, false};
        QTest::newRow("range with en dash")
            << QStringLiteral("9\u201310") << QStringList {"9", "-", "10"} << QStringList {"9", "-", "10"}
            << QList<bool> {false, false, false} << QList<bool> {false, false, false};
        QTest::newRow("lone em dash stays")
            << QStringLiteral("\u2014") << QStringList {QStringLiteral("\u2014")}
            << QStringList {QStringLiteral("\u2014")} << QList<bool> {false} << QList<bool> {false};
        QTest::newRow("spoken number with hyphen")
            << "twenty-five" << QStringList {"twenty", "-", "five"} << QStringList {"twenty", "-", "five"}
            << QList<bool> {false, false, false} << QList<bool> {false, false, false};
        // Tabs separate tokens but a no-break space does not, so "b" and "c" stay together.
        QTest::newRow("tabs split, other spaces stay")
            << QStringLiteral("a\tb\u00A0c") << QStringList {"a", QStringLiteral("b\u00A0c")}
            << QStringList {"a", QStringLiteral("b\u00A0c")} << QList<bool> {false, false}
            << QList<bool> {false, false};
    }
    void tokens()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, raws);
        QFETCH(QStringList, keys);
        QFETCH(QList<bool>, sentenceEnds);
        QFETCH(QList<bool>, phraseEnds);
        const QList<BlockPhraseReader::Token> tokens = BlockPhraseReader::tokens(line);
        QStringList gotRaws, gotKeys;
        QList<bool> gotSentences, gotPhrases;
        for (const auto& token : tokens) {
            gotRaws.append(token.raw);
            gotKeys.append(token.key);
            gotSentences.append(token.endsSentence);
            gotPhrases.append(token.endsPhrase);
        }
        QCOMPARE(gotRaws, raws);
        QCOMPARE(gotKeys, keys);
        QCOMPARE(gotSentences, sentenceEnds);
        QCOMPARE(gotPhrases, phraseEnds);
    }

    // In these rows, next is the index of the first token left unread. Unambiguous means that the
    // half of the day is settled, and strong that the words are clearly a time and not just a
    // number; blocks() shows the effect of both.
    void readTime_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<OptionalMinutes>("minute");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("unambiguous");
        QTest::addColumn<bool>("strong");
        QTest::newRow("digit hour is weak") << "9" << OptionalMinutes(540) << 1 << false << false;
        QTest::newRow("word hour is weak") << "nine" << OptionalMinutes(540) << 1 << false << false;
        QTest::newRow("9 30") << "9 30" << OptionalMinutes(570) << 2 << false << true;
        QTest::newRow("nine thirty") << "nine thirty" << OptionalMinutes(570) << 2 << false << true;
        // Four tokens are read, "nine", "forty", "-" and "five", giving 540 + 45 = 585.
        QTest::newRow("nine forty-five") << "nine forty-five" << OptionalMinutes(585) << 4 << false << true;
        QTest::newRow("o'clock") << "9 o'clock" << OptionalMinutes(540) << 2 << false << true;
        // Two digits are needed for minutes after a space: "9 05" is 545, while in "9 5" the 5 is
        // left for the caller and the hour stays weak.
        QTest::newRow("9 05") << "9 05" << OptionalMinutes(545) << 2 << false << true;
        QTest::newRow("9 5 leaves the 5") << "9 5" << OptionalMinutes(540) << 1 << false << false;
        QTest::newRow("half past 2 pm") << "half past 2 pm" << OptionalMinutes(870) << 4 << true << true;
        QTest::newRow("half past two") << "half past two" << OptionalMinutes(150) << 3 << false << true;
        QTest::newRow("quarter to twelve") << "quarter to twelve" << OptionalMinutes(705) << 3 << false << true;
        // A quarter before zero is 11:45, or 705, just as for twelve; the result neither goes
        // negative nor moves to 23:45.
        QTest::newRow("quarter to zero") << "quarter to zero" << OptionalMinutes(705) << 3 << false << true;
        QTest::newRow("in the evening") << "9 in the evening" << OptionalMinutes(1260) << 4 << true << true;
        // The part of the day works like a meridiem: twelve in the morning is 0, and nine in the
        // evening is 21 * 60 = 1260.
        QTest::newRow("in the morning") << "12 in the morning" << OptionalMinutes(0) << 4 << true << true;
        QTest::newRow("twenty is above 12") << "twenty" << none << 0 << false << false;
        // An hour above 12 in digits is kept and the pm is consumed, giving 15 * 60 = 900.
        // BlockPhrase::time() is stricter and refuses "13pm".
        QTest::newRow("digit hour above 12 kept") << "15 pm" << OptionalMinutes(900) << 2 << true << true;
        QTest::newRow("noon") << "noon" << OptionalMinutes(720) << 1 << true << true;
        QTest::newRow("midnight") << "midnight" << OptionalMinutes(0) << 1 << true << true;
        // The dot separates hour and minute, and the single digit counts as units: 60 + 5 = 65.
        // The word "hours" is left unread, and readDuration() refuses the same text.
        QTest::newRow("decimal token is a time") << "1.5 hours" << OptionalMinutes(65) << 1 << false << true;
        QTest::newRow("clock token pm") << "9:30pm" << OptionalMinutes(1290) << 1 << true << true;
        QTest::newRow("clock after 13:00") << "14:00" << OptionalMinutes(840) << 1 << true << true;
        // Three digits in one token count as unambiguous, although "9 30" in two tokens does not.
        QTest::newRow("bare digits") << "930" << OptionalMinutes(570) << 1 << true << true;
        QTest::newRow("9p.m. is no time") << "9p.m." << none << 0 << false << false;
        QTest::newRow("arabic-indic clock") << QStringLiteral("\u0669\u0663\u0660") << none << 0 << false << false;
    }
    void readTime()
    {
        QFETCH(QString, words);
        QFETCH(OptionalMinutes, minute);
        const auto read = BlockPhraseReader::readTime(BlockPhraseReader::tokens(words), 0);
        QCOMPARE(read ? OptionalMinutes(read->minute) : none, minute);
        // Rows that expect no time hold mere placeholders in the remaining columns, so those must
        // not be compared.
        if (!read)
            return;
        QTEST(read->next, "next");
        QTEST(read->unambiguous, "unambiguous");
        QTEST(read->strong, "strong");
    }

    void readDuration_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<OptionalMinutes>("minutes");
        QTest::addColumn<int>("next");
        QTest::newRow("an hour and a half") << "an hour and a half" << OptionalMinutes(90) << 5;
        QTest::newRow("half an hour") << "half an hour" << OptionalMinutes(30) << 3;
        QTest::newRow("quarter of an hour") << "quarter of an hour" << OptionalMinutes(15) << 4;
        // A bare number straight after the hours counts as minutes: 60 + 30 = 90.
        QTest::newRow("1 hour 30") << "1 hour 30" << OptionalMinutes(90) << 3;
        QTest::newRow("2 hours and 15 minutes") << "2 hours and 15 minutes" << OptionalMinutes(135) << 5;
        QTest::newRow("forty-five minutes") << "forty-five minutes" << OptionalMinutes(45) << 4;
        QTest::newRow("compact") << "1.5h" << OptionalMinutes(90) << 1;
        QTest::newRow("compact hours and minutes") << "1h30" << OptionalMinutes(90) << 1;
        // The "and" is consumed only when a number follows it. Here reading stops at index 2, so
        // "and lunch" remains for the title.
        QTest::newRow("and without a number stays") << "2 hours and lunch" << OptionalMinutes(120) << 2;
        // Fails because "ninety" is not among the number words, as readNumber_data() also shows.
        QTest::newRow("ninety minutes") << "ninety minutes" << none << 0;
        QTest::newRow("a quarter hour") << "a quarter hour" << none << 0;
        QTest::newRow("1.5 hours") << "1.5 hours" << none << 0;
        // Without a unit a number is no duration here, unlike in BlockPhrase::duration(), since in
        // running text it could just as well be an hour.
        QTest::newRow("bare 45") << "45" << none << 0;
        // The hours are capped at 100000000000 before multiplying. 200000000000000000 * 60 would
        // be 1.2e19, beyond the 9.2e18 that a qint64 can hold.
        QTest::newRow("huge hours are clamped before counting minutes")
            << "200000000000000000 hours and 30 minutes" << OptionalMinutes(100000000000LL * 60 + 30) << 5;
    }
    void readDuration()
    {
        QFETCH(QString, words);
        QFETCH(OptionalMinutes, minutes);
        const auto read = BlockPhraseReader::readDuration(BlockPhraseReader::tokens(words), 0);
        QCOMPARE(read ? OptionalMinutes(read->minutes) : none, minutes);
        if (read)
            QTEST(read->next, "next");
    }

    void readNumber_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<OptionalMinutes>("value");
        QTest::addColumn<int>("next");
        QTest::newRow("twenty-five") << "twenty-five" << OptionalMinutes(25) << 3;
        QTest::newRow("twenty five") << "twenty five" << OptionalMinutes(25) << 2;
        QTest::newRow("twenty oh leaves oh") << "twenty oh" << OptionalMinutes(20) << 1;
        // The dash is consumed only between a tens word and a unit word. "ten" is no unit, so
        // reading stops before the dash.
        QTest::newRow("dash without a unit stays") << "thirty - ten" << OptionalMinutes(30) << 1;
        QTest::newRow("digits") << "07" << OptionalMinutes(7) << 1;
        QTest::newRow("sixty") << "sixty" << none << 0;
        QTest::newRow("ninety") << "ninety" << none << 0;
    }
    void readNumber()
    {
        QFETCH(QString, words);
        QFETCH(OptionalMinutes, value);
        const auto read = BlockPhraseReader::readNumber(BlockPhraseReader::tokens(words), 0);
        QCOMPARE(read ? OptionalMinutes(read->value) : none, value);
        if (read)
            QTEST(read->next, "next");
    }

    // A draft without a stated length gets 30 minutes. The day's starting hour helps to decide
    // whether a bare hour means morning or afternoon.
    void blocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("dayStartHour");
        QTest::addColumn<Drafts>("drafts");
        // "until" is no range word when no start precedes it: it stays in the title, and noon
        // becomes the start (720) instead of the end.
        QTest::newRow("comma closes, then dropped, until stays")
            << "standup at 9:30 for 15 minutes, then deep work until noon" << 4
            << Drafts {draft(570, 15, "standup"), draft(720, 30, "deep work until")};
        // A bare 10 is weak and would normally open nothing, but followed by "to 11" it starts the
        // second clause.
        QTest::newRow("weak time opening a range starts a clause")
            << "9 to 10 standup 10 to 11 email" << 4 << Drafts {draft(540, 60, "standup"), draft(600, 60, "email")};
        // 5:00 would lie before the lunch at 720, so the gym moves twelve hours on: 300 + 720 =
        // 1020.
        QTest::newRow("ambiguous start after the previous one")
            << "breakfast at 8, standup at 9, lunch at 12, gym at 5" << 4
            << Drafts {draft(480, 30, "breakfast"), draft(540, 30, "standup"), draft(720, 30, "lunch"),
                   draft(1020, 30, "gym")};
        // 6:00 is after the day's start at 4:00 and has no earlier block to follow, so it stays in
        // the morning.
        QTest::newRow("morning start stays") << "gym at 6 for an hour" << 4 << Drafts {draft(360, 60, "gym")};
        QTest::newRow("earlier second start moves")
            << "at 5 gym, at 3 lunch" << 4 << Drafts {draft(300, 30, "gym"), draft(900, 30, "lunch")};
        // 1:00 is 60, before the day's start at 240, and so becomes 60 + 720 = 780. With a day
        // starting at 0, the next row keeps 60.
        QTest::newRow("before the day start") << "lunch at 1" << 4 << Drafts {draft(780, 30, "lunch")};
        QTest::newRow("day start 0 keeps 1am") << "lunch at 1" << 0 << Drafts {draft(60, 30, "lunch")};
        QTest::newRow("comma before the title") << "at 9, standup" << 4 << Drafts {draft(540, 30, "standup")};
        QTest::newRow("comma after the title") << "standup, at 9" << 4 << Drafts {draft(540, 30, "standup")};
        // With a meridiem on both ends the range runs into the next day: 1am counts as 60 + 1440 =
        // 1500, and 1500 - 1320 = 180. A start is enough for a draft, even with an empty title.
        QTest::newRow("range across midnight") << "10pm to 1am" << 4 << Drafts {draft(1320, 180, "")};
        // The end is ambiguous and earlier than the start, so it moves twelve hours: 300 + 720 =
        // 1020, and 1020 - 540 = 480.
        QTest::newRow("range never backwards") << "9 to 5 work" << 4 << Drafts {draft(540, 480, "work")};
        QTest::newRow("from to with meridiem")
            << "from 9am to 11am meeting" << 4 << Drafts {draft(540, 120, "meeting")};
        QTest::newRow("title only") << "call mom" << 4 << Drafts {draft(std::nullopt, 30, "call mom")};
        // Lengths are held between 5 and 600 minutes; the nap of 2 minutes further down shows the
        // lower end.
        QTest::newRow("hours beyond any number of minutes: the longest block")
            << "walk for 200000000000000000 hours" << 4 << Drafts {draft(std::nullopt, 600, "walk")};
        // A length with neither start nor title makes no draft.
        QTest::newRow("lone length") << "for 20 minutes" << 4 << Drafts {};
        QTest::newRow("fillers and after that")
            << "uh so after that call the bank at 3" << 4 << Drafts {draft(900, 30, "call the bank")};
        // A weak time after "at" opens no new clause, so the second half stays in the first title;
        // a comma between them would separate the two.
        QTest::newRow("time after preposition opens nothing")
            << "standup at 9 and lunch at 12" << 4 << Drafts {draft(540, 30, "standup and lunch at 12")};
        // Each clause after the first begins at its strong time, so words go to the time before
        // them: "lunch" joins the 9am block and 6pm is left without a title.
        QTest::newRow("each strong time opens a clause")
            << "standup 9am lunch 12pm gym 6pm" << 4
            << Drafts {draft(540, 30, "standup lunch"), draft(720, 30, "gym"), draft(1080, 30, "")};
        QTest::newRow("times first") << "9am standup 12pm lunch 6pm gym" << 4
                                     << Drafts {
                                            draft(540, 30, "standup"), draft(720, 30, "lunch"), draft(1080, 30, "gym")};
        QTest::newRow("sentences keep their case")
            << "Standup at 9:30. Lunch at 12:30 for an hour. Gym at 6pm for 45 minutes." << 4
            << Drafts {draft(570, 30, "Standup"), draft(750, 60, "Lunch"), draft(1080, 45, "Gym")};
        QTest::newRow("dashes are separators") << "Meeting - 3pm - 1h" << 4 << Drafts {draft(900, 60, "Meeting")};
        // 2:00 lies before the day's start and becomes 840, with its end at 960. 4:30 would be
        // within the day but before the previous start, so it moves as well: 270 + 720 = 990.
        QTest::newRow("both starts move twelve hours")
            << "write report from 2 to 4 then review PRs at 4:30" << 4
            << Drafts {draft(840, 120, "write report"), draft(990, 30, "review PRs")};
        // The line break keeps "at" from reaching the 9. Left alone, that 9 is a weak time and
        // stays in the title, so neither draft has a start.
        QTest::newRow("lines never share a clause")
            << "standup at\n9 email" << 4
            << Drafts {draft(std::nullopt, 30, "standup at"), draft(std::nullopt, 30, "9 email")};
        QTest::newRow("length clamped") << "nap at 2pm for 2 minutes" << 4 << Drafts {draft(840, 5, "nap")};
        QTest::newRow("empty") << "  \n " << 4 << Drafts {};
    }
    void blocks()
    {
        QFETCH(QString, text);
        QFETCH(int, dayStartHour);
        QFETCH(Drafts, drafts);
        const Drafts got = BlockPhrase::blocks(text, dayStartHour);
        // Prints both lists in full, so that a failure shows at once which draft was split, timed
        // or titled differently.
        QVERIFY2(got == drafts, qPrintable(describe(got) + QStringLiteral(" != ") + describe(drafts)));
    }
};

QTEST_GUILESS_MAIN(TestBlockPhrase)
#include "TestBlockPhrase.moc"
