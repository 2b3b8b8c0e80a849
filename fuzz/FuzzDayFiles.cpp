// The day planner and daily goals files: the first byte picks the file, the rest is its
// content. The stores read it and answer what the day view asks of them.
#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DayStore.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LogCapture quiet;
    const QString folder = FuzzInput::emptyFolder();
    const bool goalsFile = data[0] & 1;
    FuzzInput::writeFile(folder + (goalsFile ? QStringLiteral("/goals.json") : QStringLiteral("/day.json")),
        FuzzInput::bytes(data + 1, size - 1));

    static ManualMainQueue queue;
    ManualClock clock;
    DailyGoalsStore goals(clock, folder);
    DayStore day([&goals] { return goals.dayStartHour(); }, clock, queue, folder);
    const QString today = goals.today();
    for (const DailyGoal& goal : goals.goals()) {
        goals.streak(goal, today);
        goals.cellState(goal, today);
    }
    goals.habitRows(today, 14);
    goals.pendingCheckInDay();
    for (const TimeBlock& block : day.blocks()) {
        day.blocks(block.day);
        day.journal(block.day);
        day.review(block.day);
        day.blocksPushed(block.id, 30);
    }
    day.flushPendingSave();
    queue.runPending();
    return 0;
}
