#pragma once

#include "Engine/Formatting/MergeRefiner.h"

#include <QString>

#include <functional>
#include <vector>

class QTextStream;

// The "merge-selftest" run: the merge gate against a table of 18 sentences (no model needed),
// then the model twice over the same sentences, and, with an idle-unload time of at most 60 s,
// the unload, reload and release checks. Without a model it says what it could not check and
// fails.
namespace MergeSelfTest {

struct Case
{
    QString input;
    QString expected;
    bool reachesModel = false;
};

struct Environment
{
    MergeRefiner::Dependencies merge;
    // Keeps the main thread's events turning until `done` returns true.
    std::function<void(const std::function<bool()>& done)> turnMainLoopUntil;
    // Sleeps on the monotonic clock; false when interrupted.
    std::function<bool(double seconds)> sleep;
};

const std::vector<Case>& cases();

// With the process's runtime, settings and user defaults; prints to standard output. Needs a
// QCoreApplication (one is created when there is none). 0 when everything passed, else 1.
int run();
int run(QTextStream& out, const Environment& environment);

} // namespace MergeSelfTest
