#pragma once

#include "Platform/Foundation/RuntimeSettings.h"

#include <QString>

#include <functional>
#include <memory>

class MLXFormatter;
class QTextStream;
class SpeechEngine;
class TaskScope;
class UserDefaults;

// The "run" subcommand: every case through the dictation's own recognition pass, each stage's
// text (raw, boosted, final and, on request, the language-model cleanup) scored by word error
// rate against the reference, one table with a micro-averaged total per stage.
namespace EvalRun {

struct Services
{
    QTextStream& out;
    UserDefaults& defaults;
    SpeechEngine& engine;
    TaskScope& tasks;
    RuntimeSettings settings;
    // Made only when the cleanup stage is asked for.
    std::function<std::unique_ptr<MLXFormatter>()> makeFormatter;
};

// Blocking, on a worker. 1 when the folder cannot be listed, holds no case, or no case could
// be scored; else 0.
int run(const QString& dir, bool formatting, const Services& services);

} // namespace EvalRun
