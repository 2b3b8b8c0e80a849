/*
 * Builds the paste path from real desktop services and runs insertions on it. insert() starts the
 * inserter as a task in the stack's own scope and keeps the calling thread's events going until
 * the outcome is there.
 */
#include "support/DesktopPasteStack.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Task.h"

#include <QTest>

DesktopPasteStack::DesktopPasteStack(MainQueue& mainQueue)
    : accessibility(atspi.worker())
    , primarySelection(PasteboardQt::Selection::primary)
    , keys(injector)
    , focus(accessibility, workspace, mainQueue, Clock::system(), ledgers)
    , verifier(accessibility, Clock::system())
    , probe(accessibility, Clock::system(), tasks, false)
    , inserter(focus, verifier, probe, pasteboard, primarySelection, keys, mainQueue, tasks, Clock::system(), terminals)
{
}

DesktopPasteStack::~DesktopPasteStack()
{
    // Must come before the members go: tasks is declared first, so it is destroyed last, after
    // everything its tasks use.
    tasks.shutdown();
}

bool DesktopPasteStack::isAvailable() const
{
    return atspi.isAvailable() && workspace.isAvailable() && injector.isAvailable();
}

InsertionOutcome DesktopPasteStack::insert(const QString& text, const TextInserter::Hints& hints)
{
    Task<InsertionOutcome> task
        = Task<InsertionOutcome>::start(tasks, [this, text, hints] { return inserter.insert(text, hints); });
    // The clipboard is served from this thread while the paste runs.
    while (!task.isFinished())
        QTest::qWait(5);
    return task.wait();
}
