/*
 * Checks how time blocks, journal entries and day reviews are decoded from JSON and encoded again,
 * without a store or a file. The cases share one policy: a missing field gets a default, a number
 * out of range is clamped, and a value of the wrong type fails the whole record, so fromJson
 * returns an empty optional. The make functions apply limits of their own, and the round trips
 * confirm that what toJson writes decodes to an equal record.
 */
#include "Engine/Day/DayReview.h"
#include "Engine/Day/JournalEntry.h"
#include "Engine/Day/TimeBlock.h"
#include "support/StartupEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// A literal that does not parse gives an empty object, so a typo in it would look like a record
// with all fields missing.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Passed to JournalEntry::fromJson as the time to use when the JSON has no loggedAt.
const QDateTime decodedAt(QDate(2024, 5, 10), QTime(8, 0), Qt::UTC);

// Berlin's daylight-saving dates and an en_US locale.
const StartupEnvironment berlinInAmericanEnglish = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_US.UTF-8");

} // namespace

class TestDayRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // start is clamped to 0..1439 with default 0, duration to 5..600 with default 30, and null
    // counts as missing. mark has to match exactly in lower case, and any other text means
    // unmarked, which is the 0 in the last column.
    void blockDecodingClampsAndDefaults_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("isFocus");
        QTest::addColumn<int>("mark");
        QTest::newRow("only a title") << QByteArray(R"({"title":"  Deep work session  "})") << 0 << 30
                                      << "Deep work session" << true << int(TimeBlock::Mark::unmarked);
        QTest::newRow("short duration") << QByteArray(R"({"duration":2})") << 0 << 5 << "" << false << 0;
        QTest::newRow("long duration") << QByteArray(R"({"duration":1000})") << 0 << 600 << "" << false << 0;
        QTest::newRow("negative start") << QByteArray(R"({"start":-5})") << 0 << 30 << "" << false << 0;
        QTest::newRow("late start") << QByteArray(R"({"start":2000})") << 1439 << 30 << "" << false << 0;
        QTest::newRow("nulls are missing")
            << QByteArray(R"({"start":null,"duration":null,"title":null,"mark":null})") << 0 << 30 << "" << false << 0;
        QTest::newRow("mark is case-sensitive") << QByteArray(R"({"mark":"DONE"})") << 0 << 30 << "" << false << 0;
        QTest::newRow("mark Done") << QByteArray(R"({"mark":"Done"})") << 0 << 30 << "" << false << 0;
        QTest::newRow("skipped") << QByteArray(R"({"mark":"skipped"})") << 0 << 30 << "" << false
                                 << int(TimeBlock::Mark::skipped);
        QTest::newRow("done") << QByteArray(R"({"mark":"done"})") << 0 << 30 << "" << false
                              << int(TimeBlock::Mark::done);
        QTest::newRow("focus flag wins over the title")
            << QByteArray(R"({"title":"read","isFocus":false})") << 0 << 30 << "read" << false << 0;
        // Without an isFocus key the title decides, by a search for words inside it: Bread
        // contains read and so counts as focus. The search ignores case, as WRITE UP shows, but
        // the stored title keeps its capitals.
        QTest::newRow("substring test") << QByteArray(R"({"title":"Bread"})") << 0 << 30 << "Bread" << true << 0;
        QTest::newRow("no focus word") << QByteArray(R"({"title":"Gym"})") << 0 << 30 << "Gym" << false << 0;
        QTest::newRow("unicode lower-casing")
            << QByteArray(R"({"title":"WRITE UP"})") << 0 << 30 << "WRITE UP" << true << 0;
        QTest::newRow("unknown keys ignored")
            << QByteArray(R"({"colour":3,"start":60})") << 60 << 30 << "" << false << 0;
    }
    void blockDecodingClampsAndDefaults()
    {
        QFETCH(QByteArray, json);
        const auto block = TimeBlock::fromJson(QJsonDocument::fromJson(json).object());
        QVERIFY(block);
        // A block without an id is given one on decoding, so an id can be relied on after
        // fromJson.
        QVERIFY(!block->id.isNull());
        QCOMPARE(block->day, QString());
        QTEST(block->start, "start");
        QTEST(block->duration, "duration");
        QTEST(block->title, "title");
        QTEST(block->isFocus, "isFocus");
        QTEST(int(block->mark), "mark");
    }

    // Unknown text for mark is tolerated, but a number there fails the block. A start of 9.5 is
    // not rounded either; it fails too.
    void wrongTypesFailTheRecord_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("number title") << QByteArray(R"({"title":5})");
        QTest::newRow("string start") << QByteArray(R"({"start":"9"})");
        QTest::newRow("fractional start") << QByteArray(R"({"start":9.5})");
        QTest::newRow("number mark") << QByteArray(R"({"mark":1})");
        QTest::newRow("string focus") << QByteArray(R"({"isFocus":"yes"})");
        QTest::newRow("bad id") << QByteArray(R"({"id":"not-a-uuid"})");
    }
    void wrongTypesFailTheRecord()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!TimeBlock::fromJson(QJsonDocument::fromJson(json).object()));
    }

    void titlesAreCutByCharacters()
    {
        // 79 letters, a blank and 20 more letters make 100 characters. The cut to 80 ends on the
        // blank, which stays, so the title is not trimmed again after the cut.
        const QString hundred = QString(79, QLatin1Char('a')) + QLatin1Char(' ') + QString(20, QLatin1Char('b'));
        const TimeBlock block = TimeBlock::make(QStringLiteral("2024-05-10"), 0, 30, hundred);
        QCOMPARE(block.title, QString(79, QLatin1Char('a')) + QLatin1Char(' '));
        // A family emoji of seven code points is one character.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        QString emojis;
        for (int i = 0; i < 81; ++i)
            emojis += family;
        // Each family takes 11 UTF-16 units, so 80 of them fill 880. Cutting at 80 units instead
        // would keep seven families and break the eighth apart.
        const QString cut = TimeBlock::make(QString(), 0, 30, emojis).title;
        QCOMPARE(cut.size(), 80 * family.size());
    }

    void blocksRoundTrip()
    {
        const TimeBlock block = TimeBlock::make(QStringLiteral("2024-05-10"), 570, 45, QStringLiteral("Design review"),
            std::nullopt, TimeBlock::Mark::done);
        const QJsonObject json = block.toJson();
        // Adding a field to the written block changes this count.
        QCOMPARE(json.size(), 7);
        QCOMPARE(json.value("mark").toString(), QStringLiteral("done"));
        QCOMPARE(json.value("id").toString(), json.value("id").toString().toUpper());
        QCOMPARE(TimeBlock::fromJson(json), std::optional<TimeBlock>(block));
        // Ids are written in upper case but read in either case.
        QJsonObject lowerCaseId = json;
        lowerCaseId.insert("id", json.value("id").toString().toLower());
        QCOMPARE(TimeBlock::fromJson(lowerCaseId)->id, block.id);
    }

    void journalDecoding()
    {
        // Win and dictated match no known value, so kind and source fall back to note and typed.
        // Minute 2000 is clamped to 1439. text is trimmed, while blockTitle keeps its blanks.
        const auto entry = JournalEntry::fromJson(
            object(R"({"kind":"Win","source":"dictated","minute":2000,"text":"  shipped it \n","blockTitle":" x "})"),
            decodedAt);
        QVERIFY(entry);
        QCOMPARE(entry->kind, JournalEntry::Kind::note);
        QCOMPARE(entry->source, JournalEntry::Source::typed);
        QCOMPARE(entry->minute, 1439);
        QCOMPARE(entry->text, QStringLiteral("shipped it"));
        QCOMPARE(entry->blockTitle, QStringLiteral(" x "));
        QCOMPARE(entry->loggedAt, decodedAt);
        QCOMPARE(entry->blockID, std::nullopt);
        QVERIFY(!entry->toJson().contains("blockID"));

        const auto spoken
            = JournalEntry::fromJson(object(R"({"kind":"snag","source":"spoken","loggedAt":10})"), decodedAt);
        QVERIFY(spoken);
        QCOMPARE(spoken->kind, JournalEntry::Kind::snag);
        QCOMPARE(spoken->source, JournalEntry::Source::spoken);
        // loggedAt counts seconds from the start of 2001 in UTC, so 10 is ten seconds past
        // midnight.
        QCOMPARE(spoken->loggedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC));

        // Unlike an unknown kind, a malformed blockID or a loggedAt given as text fails the entry.
        QVERIFY(!JournalEntry::fromJson(object(R"({"blockID":"nope"})"), decodedAt));
        QVERIFY(!JournalEntry::fromJson(object(R"({"loggedAt":"yesterday"})"), decodedAt));

        const JournalEntry linked = JournalEntry::make(QStringLiteral("2024-05-10"), -4, JournalEntry::Kind::idea,
            QString(600, QLatin1Char('x')), JournalEntry::Source::spoken, decodedAt, QUuid::createUuid(),
            QStringLiteral("Gym"));
        QCOMPARE(linked.minute, 0);
        QCOMPARE(linked.text.size(), 500);
        // The fallback time passed here is invalid, so equality holds only if loggedAt really came
        // from the JSON.
        QCOMPARE(JournalEntry::fromJson(linked.toJson(), QDateTime()), std::optional<JournalEntry>(linked));
    }

    // focus is clamped to 0..5. written counts the answers that hold more than white space, so it
    // runs from 0 to 4 and leaves focus out.
    void reviews_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("written");
        QTest::newRow("focus above range") << QByteArray(R"({"focus":9})") << 5 << 0;
        QTest::newRow("focus below range") << QByteArray(R"({"focus":-1})") << 0 << 0;
        QTest::newRow("answers of spaces")
            << QByteArray(R"({"highlight":"  ","plus":"\n","minus":" ","next":"\t"})") << 0 << 0;
        QTest::newRow("one letter") << QByteArray(R"({"highlight":"a","plus":"","minus":"","next":""})") << 0 << 1;
        QTest::newRow("all four") << QByteArray(R"({"highlight":"a","plus":"b","minus":"c","next":"d","focus":3})") << 3
                                  << 4;
    }
    void reviews()
    {
        QFETCH(QByteArray, json);
        const auto review = DayReview::fromJson(QJsonDocument::fromJson(json).object());
        QVERIFY(review);
        QTEST(review->focus, "focus");
        QTEST(review->written(), "written");
        // Decoding what was encoded has to give the same review, also after focus was clamped.
        QCOMPARE(DayReview::fromJson(review->toJson()), review);
        QVERIFY(!DayReview::fromJson(object(R"({"focus":"3"})")));
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_GUILESS_MAIN(TestDayRecords)
#include "TestDayRecords.moc"
