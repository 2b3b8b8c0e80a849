#pragma once

#include "Engine/Day/DailyGoal.h"
#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DaySnapshot.h"
#include "Engine/Day/DayStore.h"
#include "Engine/Day/GoalDay.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/JsonCoding.h"
#include "UI/Day/BubbleDayView.h"
#include "support/StartupEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

// The zone and the 24-hour en_GB clock the day views are checked in: times read "21:00" and days
// fall where the tests say.
inline const StartupEnvironment dayViewEnvironment = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_GB.UTF-8");

// A day store and a goals store in a temporary folder, a manual clock at 11:00 on Monday
// 1 July 2024 (Berlin) and a manual main queue.
struct DayViewFixture
{
    static inline const QString today = QStringLiteral("2024-07-01");

    QTemporaryDir folder;
    ManualClock clock {at(11, 0)};
    ManualMainQueue queue;
    std::unique_ptr<DailyGoalsStore> goals;
    std::unique_ptr<DayStore> store;

    static QDateTime at(int hour, int minute, const QDate& date = QDate(2024, 7, 1))
    {
        return QDateTime(date, QTime(hour, minute), Qt::LocalTime);
    }

    // Goals written before the stores load: one every-day goal per title, created a month ago.
    explicit DayViewFixture(const QStringList& goalTitles = {}, int dayStartHour = 4)
    {
        QJsonArray stored;
        for (const QString& title : goalTitles) {
            DailyGoal goal;
            goal.id = QUuid::createUuid();
            goal.title = title;
            goal.weekdays = DailyGoal::everyDay();
            goal.createdOn = QStringLiteral("2024-06-01");
            stored.append(goal.toJson());
        }
        QFile file(folder.filePath(QStringLiteral("goals.json")));
        file.open(QIODevice::WriteOnly);
        file.write(
            QJsonDocument(QJsonObject {{"goals", stored}, {"entries", QJsonArray {}}, {"dayStartHour", dayStartHour}})
                .toJson());
        file.close();
        goals = std::make_unique<DailyGoalsStore>(clock, folder.path());
        store = std::make_unique<DayStore>([this] { return goals->dayStartHour(); }, clock, queue, folder.path());
    }

    TimeBlock add(int start, int duration, const QString& title = QStringLiteral("Task"),
        TimeBlock::Mark mark = TimeBlock::Mark::unmarked, const QString& day = today, bool isFocus = false)
    {
        const TimeBlock block = TimeBlock::make(day, start, duration, title, isFocus, mark);
        store->addBlock(block);
        return block;
    }

    std::optional<TimeBlock> find(const QUuid& id) const
    {
        for (const TimeBlock& block : store->blocks())
            if (block.id == id)
                return block;
        return std::nullopt;
    }

    DaySnapshot snapshot(const QString& day = today) const
    {
        return DaySnapshot(day, GoalDay::logicalToday(clock.now(), goals->dayStartHour()), store->blocks(day),
            clock.now(), goals->dayStartHour());
    }

    std::unique_ptr<BubbleDayView> view(int width = 800, int height = 700)
    {
        auto made = std::make_unique<BubbleDayView>(*store, *goals, clock, queue);
        made->resize(width, height);
        return made;
    }
};
