// The day planner's two costly paths: reading a spoken plan into block drafts (µs per phrase,
// over typical plans of one utterance) and one save of a full day store (180 days of blocks,
// 400 days of journal lines and reviews).

#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/DayStore.h"
#include "Engine/Day/GoalDay.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/QtMainQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Sorts its own copy and takes the element at size / 2, the upper of the two middle values when
// the count is even: for 20 saves that is index 10, the eleventh smallest. The list must not be
// empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times each phrase on its own rather than a whole round, so that the maximum shows the slowest
// single call. 200 rounds over 8 phrases give 1600 samples.
void benchPhrases()
{
    // The phrases mix clock times, ranges, durations, filler words and times spelled out in words;
    // the last one names no time at all.
    const QStringList phrases {
        QStringLiteral("standup at 9:30 for 15 minutes, then deep work until noon"),
        QStringLiteral("9 to 10 standup 10 to 11 email"),
        QStringLiteral("breakfast at 8, standup at 9, lunch at 12, gym at 5"),
        QStringLiteral("uh so after that call the bank at 3"),
        QStringLiteral("Standup at 9:30. Lunch at 12:30 for an hour. Gym at 6pm for 45 minutes."),
        QStringLiteral("write report from 2 to 4 then review PRs at 4:30"),
        QStringLiteral("from nine thirty to eleven design review then half past eleven lunch for an hour and a half "
                       "and then quarter to two email, afterwards deep work at 3 for 2 hours and 15 minutes"),
        QStringLiteral("call mom"),
    };
    constexpr int rounds = 200;
    std::vector<double> micros;
    qsizetype drafts = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& phrase : phrases) {
            const auto started = std::chrono::steady_clock::now();
            // The drafts are added up and printed, so the result of every call is used and a
            // change in what the reader finds shows beside the timings.
            drafts += BlockPhrase::blocks(phrase, 4).size();
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        }
    }
    std::printf("phrase reader: median %.1f µs per phrase, max %.1f µs (%lld phrases, %lld drafts)\n", median(micros),
        *std::max_element(micros.begin(), micros.end()), static_cast<long long>(micros.size()),
        static_cast<long long>(drafts));
}

// Writes a full store file, opens a DayStore on its folder and times the flush after one added
// block.
void benchSave()
{
    QTemporaryDir folder;
    const QDateTime now = Clock::system().now();
    // Worked out once, so that the generated days and the extra block count from the same day even
    // if the date changes during the run.
    const QString today = GoalDay::logicalToday(now, 4);
    QJsonArray blocks, journal, reviews;
    for (int back = 0; back < 400; ++back) {
        // Steps back from today, which is back = 0. The result is dereferenced unchecked, so key()
        // has to give a value for each of these offsets.
        const QString day = *GoalDay::key(today, -back);
        if (back < 180) {
            // Eight blocks on each of 180 days make 1440. The start values run from 480 in steps
            // of 75 up to 1005, and the mark cycles through 0, 1 and 2.
            for (int i = 0; i < 8; ++i)
                blocks.append(TimeBlock::make(day, 480 + i * 75, 60, QStringLiteral("Block %1 of the day").arg(i),
                    std::nullopt, TimeBlock::Mark(i % 3))
                                  .toJson());
        }
        // Five lines on each of 400 days make 2000. The kind runs through 0 to 3 and then returns
        // to 0 for the fifth line.
        for (int i = 0; i < 5; ++i)
            journal.append(JournalEntry::make(day, 540 + i * 120, JournalEntry::Kind(i % 4),
                QStringLiteral("A journal line about how the work went, number %1").arg(i),
                JournalEntry::Source::spoken, now)
                               .toJson());
        reviews.append(DayReview {day, QStringLiteral("Shipped the thing"), QStringLiteral("Focus held"),
            QStringLiteral("Too many meetings"), QStringLiteral("Start earlier"), 4}
                           .toJson());
    }
    // The file has to be in place before the store is built on the same folder. The block and
    // journal counts printed at the end come from the store, so they show whether it took this
    // data in.
    const QString path = folder.filePath(QStringLiteral("day.json"));
    JsonFile::writeAtomically(path,
        JsonCoding::compact(
            QJsonDocument(QJsonObject {{"blocks", blocks}, {"journal", journal}, {"reviews", reviews}})));

    QtMainQueue mainQueue;
    DayStore store([] { return 4; }, Clock::system(), mainQueue, folder.path());
    constexpr int rounds = 20;
    std::vector<double> millis;
    for (int round = 0; round < rounds; ++round) {
        // A new block in each round gives the flush a change to write. It is made and added before
        // the clock starts, so only the save is timed.
        const TimeBlock extra = TimeBlock::make(today, 1380, 30, QStringLiteral("Extra"));
        store.addBlock(extra);
        const auto started = std::chrono::steady_clock::now();
        store.flushPendingSave();
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        // Takes the block out again and flushes untimed, so that every round starts from the same
        // size and with no save left over from the last one.
        store.removeBlock(extra.id);
        store.flushPendingSave();
    }
    // The counts and the file size are read after the last removal, so the extra block is not in
    // them. The size in KB is rounded down.
    std::printf("day store save (%lld blocks, %lld journal lines, %lld reviews, %lld KB): median %.2f ms, max %.2f ms "
                "over %d saves\n",
        static_cast<long long>(store.blocks().size()), static_cast<long long>(store.journal().size()),
        static_cast<long long>(reviews.size()), static_cast<long long>(QFileInfo(path).size() / 1024), median(millis),
        *std::max_element(millis.begin(), millis.end()), rounds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchPhrases();
    benchSave();
    return 0;
}
