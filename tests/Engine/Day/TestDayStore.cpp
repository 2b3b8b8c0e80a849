/*
 * Drives DayStore through edits, saves and reloads with a manual clock and a manual main queue, so
 * delays pass when a test advances the queue and not in real time. An edit changes the state in
 * memory, emits didChange and then schedules a delayed save. Building another store on the same
 * folder reads the result back. The cases check the returned values and state, the number of
 * signals and the file left after the delay, and they pin down what loading accepts, prunes or
 * moves aside.
 */
#include "Engine/Day/DayStore.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/JsonCoding.h"
#include "support/StartupEnvironment.h"
#include "support/StoreFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString day = QStringLiteral("2024-07-01");

// The day comes last and defaults to 1 July, so a case names it where it needs a block on another
// day.
TimeBlock block(int start, int duration, TimeBlock::Mark mark = TimeBlock::Mark::unmarked, const QString& onDay = day)
{
    return TimeBlock::make(onDay, start, duration, QStringLiteral("Task"), false, mark);
}

// Berlin's daylight-saving dates and an en_US locale.
const StartupEnvironment berlinInAmericanEnglish = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_US.UTF-8");

} // namespace

// "Now" is noon of 1 July 2024 unless a test moves it.
class TestDayStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and each data row. A store is a local of its
    // test, so it is already destroyed when the clock and queue are replaced here. The hour is
    // reset because ripple() overwrites it.
    void init()
    {
        m_folder = std::make_unique<StoreFolder>(QStringLiteral("day.json"));
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::LocalTime));
        m_queue = std::make_unique<ManualMainQueue>();
        m_hour = 4;
    }

    void startsAtTheDefaultsWithoutAFile()
    {
        auto store = makeStore();
        QVERIFY(store->blocks().isEmpty());
        QCOMPARE(store->routines(), Routine::defaults());
        QCOMPARE(store->focusRhythm(), DayStore::FocusRhythm::standard);
        QVERIFY(!QFile::exists(path()));
        // A change that leaves everything at the defaults removes the file instead of writing one.
        const TimeBlock added = block(540, 30);
        store->addBlock(added);
        settle();
        QVERIFY(QFile::exists(path()));
        store->removeBlock(added.id);
        settle();
        QVERIFY(!QFile::exists(path()));
    }

    void loadsTolerantly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("routines");
        QTest::addColumn<QString>("rhythm");
        // An empty list alone does not tell whether the routines were removed on purpose. The
        // routinesEdited flag decides: when false the 6 defaults come back, when true the list
        // stays empty.
        QTest::newRow("empty routines, not edited")
            << QByteArray(R"({"routines":[],"routinesEdited":false})") << 6 << "standard";
        QTest::newRow("empty routines, edited")
            << QByteArray(R"({"routines":[],"routinesEdited":true})") << 0 << "standard";
        QTest::newRow("own routines") << QByteArray(R"({"routines":[{"title":"Nap"}]})") << 1 << "standard";
        // An unrecognised string falls back to standard, as null does. A number in the same place
        // makes the whole file unreadable, as unreadableFileIsMovedAsideNotLost_data() shows.
        QTest::newRow("unknown rhythm") << QByteArray(R"({"focusRhythm":"brisk"})") << 6 << "standard";
        QTest::newRow("null rhythm") << QByteArray(R"({"focusRhythm":null})") << 6 << "standard";
        QTest::newRow("long rhythm") << QByteArray(R"({"focusRhythm":"long"})") << 6 << "long";
        QTest::newRow("short rhythm") << QByteArray(R"({"focusRhythm":"short"})") << 6 << "short";
    }
    void loadsTolerantly()
    {
        QFETCH(QByteArray, json);
        writeFile(json);
        auto store = makeStore();
        QTEST(int(store->routines().size()), "routines");
        QTEST(DayStore::rawValue(store->focusRhythm()), "rhythm");
    }

    void laterReviewOfADayWins()
    {
        writeFile(
            R"({"reviews":[{"day":"2024-06-30","highlight":"first"},{"day":"2024-06-30","highlight":"second"}]})");
        auto store = makeStore();
        QCOMPARE(store->review(QStringLiteral("2024-06-30")).highlight, QStringLiteral("second"));
    }

    void prunesAtTheLimits_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("blockDays");
        QTest::addColumn<QStringList>("journalDays");
        const QDateTime noon(QDate(2024, 7, 1), QTime(12, 0), Qt::LocalTime);
        // Blocks are kept for 180 days back from the logical today, journal entries and reviews
        // for 400, and the limit day itself stays. From 1 July 2024 that gives 3 January 2024 and
        // 28 May 2023.
        QTest::newRow("from noon") << noon << QStringList {"2024-01-03", "2024-07-01"}
                                   << QStringList {"2023-05-28", "2024-07-01"};
        // At 02:00 the logical today is still 30 June, and the cutoffs count from it.
        QTest::newRow("from the small hours")
            << QDateTime(QDate(2024, 7, 2), QTime(2, 0), Qt::LocalTime) << QStringList {"2024-01-03", "2024-07-01"}
            << QStringList {"2023-05-28", "2024-07-01"};
        // 04:00 begins the logical day of 2 July, so both limits move on by one day and the oldest
        // entries drop out. Two hours earlier it still counted as 1 July, with the same limits as
        // at noon.
        QTest::newRow("a day later") << QDateTime(QDate(2024, 7, 2), QTime(4, 0), Qt::LocalTime)
                                     << QStringList {"2024-07-01"} << QStringList {"2024-07-01"};
    }
    void prunesAtTheLimits()
    {
        QFETCH(QDateTime, now);
        QFETCH(QStringList, blockDays);
        QFETCH(QStringList, journalDays);
        // The clock has to be set before the store is built, because pruning is part of loading.
        m_clock->set(now);
        QJsonArray blocks, journal, reviews;
        for (const char* key : {"2024-01-02", "2024-01-03", "2024-07-01"})
            blocks.append(block(540, 30, TimeBlock::Mark::unmarked, key).toJson());
        for (const char* key : {"2023-05-27", "2023-05-28", "2024-07-01"}) {
            journal.append(QJsonObject {{"day", key}, {"text", "line"}});
            reviews.append(QJsonObject {{"day", key}, {"highlight", "x"}});
        }
        // This block is past its limit in all three rows, so its handled mark has to disappear
        // with it.
        const QString handledGone = blocks[0].toObject()["id"].toString();
        writeFile(QJsonDocument(QJsonObject {{"blocks", blocks}, {"journal", journal}, {"reviews", reviews},
                                    {"handledInterstitials", QJsonArray {handledGone}}})
                      .toJson());
        auto store = makeStore();
        QStringList gotBlocks, gotJournal;
        for (const TimeBlock& b : store->blocks())
            gotBlocks.append(b.day);
        for (const JournalEntry& e : store->journal())
            gotJournal.append(e.day);
        QCOMPARE(gotBlocks, blockDays);
        QCOMPARE(gotJournal, journalDays);
        QCOMPARE(store->review(QStringLiteral("2023-05-27")).highlight, QString());
        QCOMPARE(store->review(journalDays.first()).highlight, QStringLiteral("x"));
        QVERIFY(!store->isInterstitialHandled(QUuid::fromString(handledGone)));
    }

    void fiveEditsGiveOneWrite()
    {
        auto store = makeStore();
        const TimeBlock added = block(540, 30);
        store->addBlock(added);
        // The block is added at 0 and extended at 0.1, 0.2, 0.3 and 0.4 seconds. Each edit
        // restarts the delay, so the write comes 0.4 seconds after the last one and not after the
        // first. By then the duration is 30 + 4 times 5 = 50.
        for (int i = 0; i < 4; ++i) {
            m_queue->advance(0.1);
            store->extend(added.id, 5, false);
        }
        m_queue->advance(0.399);
        QVERIFY(!QFile::exists(path()));
        m_queue->advance(0.002);
        QVERIFY(QFile::exists(path()));
        QCOMPARE(readFile().value("blocks").toArray().first().toObject().value("duration").toInt(), 50);
        QFile::remove(path());
        m_queue->advance(5);
        QVERIFY(!QFile::exists(path()));
    }

    void flushWritesAPendingSaveOnly()
    {
        auto store = makeStore();
        store->flushPendingSave();
        QVERIFY(!QFile::exists(path()));
        store->addBlock(block(540, 30));
        // Flushing writes at once and uses up the pending save. The file is deleted afterwards so
        // that a leftover delayed write would show by creating it again.
        store->flushPendingSave();
        QVERIFY(QFile::exists(path()));
        QFile::remove(path());
        m_queue->advance(1);
        QVERIFY(!QFile::exists(path()));
    }

    void destructionDropsAPendingSave()
    {
        {
            auto store = makeStore();
            store->addBlock(block(540, 30));
        }
        // The queue outlives the store, so a callback still waiting in it must not write. An edit
        // that has to survive needs flushPendingSave() before the store is destroyed.
        m_queue->advance(1);
        QVERIFY(!QFile::exists(path()));
    }

    void writesTheWholeStateAndReadsItBack()
    {
        auto store = makeStore();
        const TimeBlock first = block(540, 30);
        store->addBlock(first);
        store->markInterstitialHandled(first.id);
        // The newer day goes in first, so the file checked below shows that reviews are sorted by
        // day and not by insertion.
        store->setReview({QStringLiteral("2024-06-30"), "b", "", "", "", 0});
        store->setReview({QStringLiteral("2024-06-29"), "a", "", "", "", 0});
        store->addJournalEntry(JournalEntry::make(day, 600, JournalEntry::Kind::win, QStringLiteral("shipped"),
            JournalEntry::Source::spoken, m_clock->now()));
        settle();
        const QJsonObject file = readFile();
        // QJsonObject::keys() returns the keys alphabetically, so the expected list says nothing
        // about the order in which the store inserts them.
        QCOMPARE(file.keys(),
            (QStringList {
                "blocks", "focusRhythm", "handledInterstitials", "journal", "reviews", "routines", "routinesEdited"}));
        const QJsonArray reviews = file.value("reviews").toArray();
        QCOMPARE(reviews[0].toObject().value("day").toString(), QStringLiteral("2024-06-29"));
        QCOMPARE(reviews[1].toObject().value("day").toString(), QStringLiteral("2024-06-30"));
        QCOMPARE(file.value("routines").toArray().size(), 6);

        auto reloaded = makeStore();
        QCOMPARE(reloaded->blocks(), store->blocks());
        QCOMPARE(reloaded->journal(), store->journal());
        QCOMPARE(reloaded->routines(), store->routines());
        QVERIFY(reloaded->isInterstitialHandled(first.id));
        QCOMPARE(reloaded->review(QStringLiteral("2024-06-29")).highlight, QStringLiteral("a"));
    }

    void unreadableFileIsMovedAsideNotLost_data()
    {
        QTest::addColumn<QByteArray>("json");
        // One wrong value rejects the whole file. The valid journal entry beside it is not loaded
        // either, but it survives in the copy moved aside.
        QTest::newRow("wrong-typed field") << QByteArray(R"({"blocks":[{"title":5}],"journal":[{"text":"keep"}]})");
        QTest::newRow("bad uuid") << QByteArray(R"({"blocks":[{"id":"xyz"}],"journal":[{"text":"keep"}]})");
        QTest::newRow("blocks not a list") << QByteArray(R"({"blocks":{}})");
        QTest::newRow("rhythm a number") << QByteArray(R"({"focusRhythm":2})");
        QTest::newRow("not json") << QByteArray("{\"blocks\":[");
        QTest::newRow("an array") << QByteArray("[]");
    }
    void unreadableFileIsMovedAsideNotLost()
    {
        QFETCH(QByteArray, json);
        writeFile(json);
        auto store = makeStore();
        QVERIFY(store->blocks().isEmpty());
        QCOMPARE(store->routines(), Routine::defaults());
        // Loading leaves the original path free and the unchanged bytes in the copy. The next save
        // creates a new file and must not touch that copy, which is why it is compared again after
        // settling.
        QCOMPARE(QFile(path()).exists(), false);
        QCOMPARE(m_folder->movedAside(), QList<QByteArray> {json});
        store->addBlock(block(540, 30));
        settle();
        QCOMPARE(m_folder->movedAside(), QList<QByteArray> {json});
        QCOMPARE(readFile().value("blocks").toArray().size(), 1);
    }

    void markToggles()
    {
        auto store = makeStore();
        const TimeBlock b = block(540, 30);
        store->addBlock(b);
        QSignalSpy changes(store.get(), &DayStore::didChange);
        store->setMark(b.id, TimeBlock::Mark::done);
        QCOMPARE(store->blocks().first().mark, TimeBlock::Mark::done);
        store->setMark(b.id, TimeBlock::Mark::done);
        QCOMPARE(store->blocks().first().mark, TimeBlock::Mark::unmarked);
        store->setMark(b.id, TimeBlock::Mark::unmarked);
        store->setMark(b.id, TimeBlock::Mark::skipped);
        store->setMark(b.id, TimeBlock::Mark::done);
        QCOMPARE(store->blocks().first().mark, TimeBlock::Mark::done);
        store->setMark(QUuid::createUuid(), TimeBlock::Mark::done);
        // Four calls change something: done, done again to clear it, skipped, and done in place of
        // skipped. Unmarking an unmarked block and naming an unknown id emit nothing.
        QCOMPARE(changes.size(), 4);
    }

    void extendClamps_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("signals");
        // Durations stay between 5 and 600 minutes: 10 - 10 is raised to 5, and 590 + 30 is cut to
        // 600. When clamping gives the length the block already had, no signal is sent.
        QTest::newRow("down to the minimum") << 10 << -10 << 5 << true;
        QTest::newRow("at the minimum") << 5 << -10 << 5 << false;
        QTest::newRow("up to the maximum") << 590 << 30 << 600 << true;
        QTest::newRow("at the maximum") << 600 << 15 << 600 << false;
        QTest::newRow("zero step") << 30 << 0 << 30 << false;
        QTest::newRow("ordinary") << 30 << 15 << 45 << true;
    }
    void extendClamps()
    {
        QFETCH(int, duration);
        QFETCH(int, minutes);
        auto store = makeStore();
        const TimeBlock b = block(540, duration);
        store->addBlock(b);
        QSignalSpy changes(store.get(), &DayStore::didChange);
        // The return value is the number of other blocks moved, not the new length, so a lone
        // block gives 0 even with rippling on.
        QCOMPARE(store->extend(b.id, minutes, true), 0);
        QTEST(store->blocks().first().duration, "result");
        QTEST(!changes.isEmpty(), "signals");
    }

    void ripple_data()
    {
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QList<int>>("durations");
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("moved");
        QTest::addColumn<QList<int>>("after");
        const int done = int(TimeBlock::Mark::done);
        // The first block now ends at 630 and pushes the second there. The 10 minutes before the
        // done block and the 10 after it cut the push to 10, so 670 becomes 680. The done block
        // keeps its place and is not among the 2 moved.
        QTest::newRow("worked example") << QList<int> {540, 600, 640, 670} << QList<int> {60, 30, 20, 30}
                                        << QList<int> {0, 0, done, 0} << 4 << 30 << 2
                                        << QList<int> {540, 630, 640, 680};
        // The 20 minutes from 600 to 620 swallow a push of 15. Of the 30 in the next row 10 are
        // left, so 620 becomes 630.
        QTest::newRow("gap absorbs the push") << QList<int> {540, 620} << QList<int> {60, 30} << QList<int> {0, 0} << 4
                                              << 15 << 0 << QList<int> {540, 620};
        QTest::newRow("push past the gap") << QList<int> {540, 620} << QList<int> {60, 30} << QList<int> {0, 0} << 4
                                           << 30 << 1 << QList<int> {540, 630};
        // 1380 + 90 is 1470, which is minute 30 after midnight, so there is no gap to use up.
        // Starts are compared along the logical day but stored as minutes after midnight, hence 50
        // and not 1490.
        QTest::newRow("small hours wrap") << QList<int> {1440 - 60, 30} << QList<int> {90, 30} << QList<int> {0, 0} << 4
                                          << 20 << 1 << QList<int> {1380, 50};
        // With the day beginning at 4, minute 239 is its last possible start. 230 + 30 is held
        // there, and the block already at 239 does not count as moved.
        QTest::newRow("stops at the end of the logical day")
            << QList<int> {180, 230, 239} << QList<int> {50, 5, 5} << QList<int> {0, 0, 0} << 4 << 30 << 1
            << QList<int> {180, 239, 239};
        QTest::newRow("earlier blocks stay") << QList<int> {600, 540} << QList<int> {30, 30} << QList<int> {0, 0} << 4
                                             << 60 << 0 << QList<int> {600, 540};
    }
    void ripple()
    {
        QFETCH(QList<int>, starts);
        QFETCH(QList<int>, durations);
        QFETCH(QList<int>, marks);
        QFETCH(int, hour);
        QFETCH(int, by);
        QFETCH(QList<int>, after);
        m_hour = hour;
        auto store = makeStore();
        // This block is added first, so the checks through blocks(day) also rely on that call
        // leaving other days out.
        store->addBlock(block(0, 30, TimeBlock::Mark::unmarked, QStringLiteral("2024-06-30")));
        QList<QUuid> ids;
        for (int i = 0; i < starts.size(); ++i) {
            const TimeBlock b = block(starts[i], durations[i], TimeBlock::Mark(marks[i]));
            ids.append(b.id);
            store->addBlock(b);
        }
        // blocksPushed() takes the whole new duration, while extend() takes the difference. It is
        // a forecast that edits nothing, as the unchanged duration shows, and its count has to
        // match what extend() then returns.
        const int predicted = store->blocksPushed(ids[0], durations[0] + by);
        QCOMPARE(store->blocks(day).first().duration, durations[0]);
        QTEST(store->extend(ids[0], by, true), "moved");
        QTEST(predicted, "moved");
        QList<int> got;
        for (const TimeBlock& b : store->blocks(day))
            got.append(b.start);
        QCOMPARE(got, after);
        // Another day's block never moves.
        QCOMPARE(store->blocks(QStringLiteral("2024-06-30")).first().start, 0);
    }

    void shrinkingAndPushedQueries()
    {
        auto store = makeStore();
        const TimeBlock grows = block(540, 60);
        const TimeBlock next = block(600, 30);
        store->addBlock(grows);
        store->addBlock(next);
        QCOMPARE(store->blocksPushed(grows.id, 60), 0);
        QCOMPARE(store->blocksPushed(grows.id, 30), 0);
        // Shrinking pulls nothing forward: the block now ends at 570 and the next one stays at
        // 600.
        QCOMPARE(store->extend(grows.id, -30, true), 0);
        QCOMPARE(store->blocks().last().start, 600);
        // Without rippling nothing moves.
        QCOMPARE(store->extend(grows.id, 90, false), 0);
        // The first block now runs from 540 to 660 and overlaps this one, which the store accepts.
        QCOMPARE(store->blocks().last().start, 600);
    }

    void updateBlock()
    {
        auto store = makeStore();
        const TimeBlock b = block(540, 60);
        const TimeBlock next = block(600, 30);
        store->addBlock(b);
        store->addBlock(next);
        QSignalSpy changes(store.get(), &DayStore::didChange);
        // These three calls change nothing and send no signal: a blank title, a title that is the
        // same once trimmed, and an id the store does not hold.
        QCOMPARE(store->updateBlock(b.id, 540, 60, QStringLiteral("  \n "), false, true), 0);
        QCOMPARE(store->updateBlock(b.id, 540, 60, QStringLiteral(" Task "), false, true), 0);
        QCOMPARE(store->updateBlock(QUuid::createUuid(), 540, 90, QStringLiteral("Task"), false, true), 0);
        QCOMPARE(changes.size(), 0);
        // The start is unchanged and the end moves from 600 to 630, so the next block is pushed by
        // 30.
        QCOMPARE(store->updateBlock(b.id, 540, 90, QStringLiteral("Longer"), true, true), 1);
        QCOMPARE(store->blocks().last().start, 630);
        // A moved start pushes nothing.
        QCOMPARE(store->updateBlock(b.id, 500, 200, QStringLiteral("Longer"), true, true), 0);
        QCOMPARE(store->blocks().last().start, 630);
        // Start and duration are clamped separately, -5 to 0 and 2000 to 600.
        QCOMPARE(store->updateBlock(b.id, -5, 2000, QStringLiteral("Longer"), true, false), 0);
        QCOMPARE(store->blocks().first().start, 0);
        QCOMPARE(store->blocks().first().duration, 600);
        QCOMPARE(changes.size(), 3);
    }

    void moveStartFocusAndRemove()
    {
        auto store = makeStore();
        const TimeBlock b = block(540, 60);
        store->addBlock(b);
        store->markInterstitialHandled(b.id);
        QSignalSpy changes(store.get(), &DayStore::didChange);
        // moveStart() takes an absolute minute, not a step, and clamps it to the range 0 to 1439.
        // The two clamped moves, setting focus and the removal give the 4 signals. Repeating 1439,
        // clearing a focus that was not set and removing an unknown id add none.
        store->moveStart(b.id, -15);
        QCOMPARE(store->blocks().first().start, 0);
        store->moveStart(b.id, 2000);
        QCOMPARE(store->blocks().first().start, 1439);
        store->moveStart(b.id, 1439);
        store->setFocus(b.id, false);
        store->setFocus(b.id, true);
        QVERIFY(store->blocks().first().isFocus);
        store->removeBlock(QUuid::createUuid());
        store->removeBlock(b.id);
        QVERIFY(store->blocks().isEmpty());
        QVERIFY(!store->isInterstitialHandled(b.id));
        QCOMPARE(changes.size(), 4);
    }

    void replaceBlocks()
    {
        auto store = makeStore();
        const TimeBlock kept = block(540, 30);
        const TimeBlock dropped = block(600, 30);
        const TimeBlock other = block(600, 30, TimeBlock::Mark::unmarked, QStringLiteral("2024-07-02"));
        store->addBlock(kept);
        store->addBlock(dropped);
        store->addBlock(other);
        store->markInterstitialHandled(kept.id);
        store->markInterstitialHandled(dropped.id);
        QSignalSpy changes(store.get(), &DayStore::didChange);
        // An equal list is no change and sends no signal.
        store->replaceBlocks(day, {kept, dropped});
        QCOMPARE(changes.size(), 0);
        store->replaceBlocks(day, {kept});
        QCOMPARE(changes.size(), 1);
        // Blocks of other days come first and the replaced day's list is appended, so other moves
        // ahead of kept. The dropped block takes its handled mark with it, while the kept one
        // retains its own.
        QCOMPARE(store->blocks(), (QList<TimeBlock> {other, kept}));
        QVERIFY(store->isInterstitialHandled(kept.id));
        QVERIFY(!store->isInterstitialHandled(dropped.id));
    }

    void journal()
    {
        auto store = makeStore();
        QSignalSpy changes(store.get(), &DayStore::didChange);
        const auto entryAt = [&](int minute, const QString& text, int secondsLater = 0) {
            return JournalEntry::make(day, minute, JournalEntry::Kind::note, text, JournalEntry::Source::typed,
                m_clock->now().addSecs(secondsLater));
        };
        QCOMPARE(store->addJournalEntry(entryAt(600, QStringLiteral(" \n \t"))), std::nullopt);
        QCOMPARE(changes.size(), 0);
        const auto late = store->addJournalEntry(entryAt(1410, QStringLiteral("23:30")));
        store->addJournalEntry(entryAt(75, QStringLiteral("01:15")));
        store->addJournalEntry(entryAt(480, QStringLiteral("08:00 second"), 5));
        store->addJournalEntry(entryAt(480, QStringLiteral("08:00 first"), 1));
        QStringList order;
        for (const JournalEntry& e : store->journal(day))
            order.append(e.text);
        // 01:15 lies before the 4 o'clock start of the day and so comes last. The two entries at
        // 08:00 are ordered by creation time, 1 second before 5, although they were added the
        // other way round.
        QCOMPARE(order, (QStringList {"08:00 first", "08:00 second", "23:30", "01:15"}));

        QVERIFY(late);
        // Updated text is cut to 500 characters. The later update with the same 500 and trailing
        // spaces trims to what is stored, so it sends no signal.
        store->updateJournalEntry(late->id, QString(600, QLatin1Char('y')));
        QCOMPARE(store->journal(day)[2].text.size(), 500);
        const int before = int(changes.size());
        store->updateJournalEntry(late->id, QString(500, QLatin1Char('y')) + QStringLiteral("  "));
        store->setJournalKind(late->id, JournalEntry::Kind::note);
        QCOMPARE(changes.size(), before);
        store->setJournalKind(late->id, JournalEntry::Kind::idea);
        QCOMPARE(store->journal(day)[2].kind, JournalEntry::Kind::idea);
        store->updateJournalEntry(late->id, QStringLiteral("   "));
        QCOMPARE(store->journal(day).size(), 3);
        store->removeJournalEntry(late->id);
        // The two signals are the change to idea and the removal. The update with blank text was
        // ignored and did not delete the entry.
        QCOMPARE(changes.size(), before + 2);
    }

    void reviewsAndPrompts()
    {
        auto store = makeStore();
        QSignalSpy changes(store.get(), &DayStore::didChange);
        QCOMPARE(store->review(day), DayReview::empty(day));
        const DayReview review {day, QStringLiteral("shipped"), {}, {}, {}, 0};
        store->setReview(review);
        store->setReview(review);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(store->review(day), review);
        // Blank texts with a focus of 0 make the day read back as empty. A focus value alone, as
        // in the next call, is enough to keep a review.
        store->setReview({day, QStringLiteral("  "), {}, {}, {}, 0});
        QCOMPARE(store->review(day), DayReview::empty(day));
        store->setReview({day, {}, {}, {}, {}, 3});
        QCOMPARE(store->review(day).focus, 3);
        QCOMPARE(changes.size(), 3);
        // A blank review of a day without one still signals.
        store->setReview(DayReview::empty(QStringLiteral("2024-06-01")));
        QCOMPARE(changes.size(), 4);
        const QUuid prompt = QUuid::createUuid();
        store->markInterstitialHandled(prompt);
        store->markInterstitialHandled(prompt);
        QCOMPARE(changes.size(), 5);
    }

    void signalComesBeforeTheSave()
    {
        auto store = makeStore();
        int pendingAtSignal = -1;
        // The lambda counts the queued saves while the signal is being emitted. Zero there and one
        // after addBlock() returns show that listeners run before the save is scheduled.
        connect(store.get(), &DayStore::didChange, this, [&] { pendingAtSignal = m_queue->delayedCount(); });
        store->addBlock(block(540, 30));
        QCOMPARE(pendingAtSignal, 0);
        QCOMPARE(m_queue->delayedCount(), 1);
    }

private:
    std::unique_ptr<DayStore> makeStore()
    {
        // The hour goes in as a lambda, so a call to it reads the current m_hour and not a copy
        // taken here. Constructing a store loads the folder's file, so a second call to
        // makeStore() serves as a reload.
        return std::make_unique<DayStore>([this] { return m_hour; }, *m_clock, *m_queue, m_folder->path());
    }
    QString path() const { return m_folder->storeFile(); }
    // QVERIFY leaves the enclosing function with a plain return when it fails, so this helper has
    // to return void.
    void writeFile(const QByteArray& bytes) { QVERIFY(m_folder->write(bytes)); }
    QJsonObject readFile() const { return QJsonDocument::fromJson(m_folder->read()).object(); }
    // The extra 0.1 seconds carry the queue clearly past the delay, so a pending save has run when
    // this returns.
    void settle() { m_queue->advance(DayStore::saveDelay + 0.1); }

    std::unique_ptr<StoreFolder> m_folder;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ManualMainQueue> m_queue;
    int m_hour = 4;
};

QTEST_GUILESS_MAIN(TestDayStore)
#include "TestDayStore.moc"
