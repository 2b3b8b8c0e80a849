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
    , inserter(focus, verifier, probe, pasteboard, primarySelection, keys, mainQueue, tasks, Clock::system())
{
}

DesktopPasteStack::~DesktopPasteStack()
{
    tasks.shutdown();
}

bool DesktopPasteStack::isAvailable() const
{
    return atspi.isAvailable() && workspace.isAvailable() && injector.isAvailable();
}

InsertionOutcome DesktopPasteStack::insert(const QString& text)
{
    Task<InsertionOutcome> task = Task<InsertionOutcome>::start(tasks, [this, text] { return inserter.insert(text); });
    // The clipboard is served from this thread while the paste runs.
    while (!task.isFinished())
        QTest::qWait(5);
    return task.wait();
}
