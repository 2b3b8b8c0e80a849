#pragma once

#include "Platform/Foundation/RuntimeSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

class Clock;
class QTextStream;
class SpeechEngine;
class TaskScope;
class UserDefaults;

// The "models" subcommand: the primary engine's raw and final texts against Whisper
// candidates on the same cases, loaded one model at a time; one table of word error rates with
// micro-averaged totals and each contender's median real-time factor.
namespace EvalModels {

struct Services
{
    QTextStream& out;
    UserDefaults& defaults;
    SpeechEngine& engine;
    TaskScope& tasks;
    // Times the transcriptions on its uptime.
    const Clock& clock;
    RuntimeSettings settings;
};

// The column label of a model id. "parakeet" and "parakeet+" belong to the primary engine's
// columns; a Whisper id that would take one of them gets "w-" in front.
QString shortLabel(const QString& modelId);

// Blocking, on a worker. 1 when the folder holds no case or no contender scored any case;
// else 0.
int run(const QString& dir, const QStringList& models, const std::optional<QString>& language,
    const std::optional<QString>& prompt, const Services& services);

} // namespace EvalModels
